/*
 * Fades an editor layer in and out with one animation driving a QGraphicsOpacityEffect. present()
 * makes the editor when there is none, shows the layer and focuses the subclass's field, then
 * restarts the fade from the current opacity toward 1 or 0. Each animation step goes through
 * frame(), and its end calls finish(), which removes the effect. When the layer is no longer meant
 * to show, finish() also hides it, drops a whileShown editor and calls hidden(). settle() reaches
 * the same end state at once through frame() and finish().
 */
#include "EditorLayer.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kelmora {

EditorLayer::EditorLayer(const QString& name, int fadeInMs, int fadeOutMs, Keep keep,
                         QWidget* parent)
    : QWidget(parent),
      m_fadeInMs(fadeInMs),
      m_fadeOutMs(fadeOutMs),
      m_keep(keep),
      m_fade(new QVariantAnimation(this)) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { frame(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, &EditorLayer::finish);
    // Starts hidden at opacity 0, matching m_shown being false.
    hide();
}

void EditorLayer::present(bool show) {
    // A repeated request is ignored, so a running fade is not restarted.
    if (show == m_shown) return;
    m_shown = show;
    if (show) {
        // An editor that starts afresh replaces one still fading out.
        if (m_editor && m_keep == Keep::whileShown) {
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        if (!m_editor) {
            m_editor = makeEditor();
            layout()->addWidget(m_editor);
        }
        // The window keeps its layers in order (the toast above all); showing keeps the place.
        QWidget::show();
        if (QWidget* field = focusTarget()) field->setFocus(Qt::OtherFocusReason);
    }
    // finish() clears the widget's effect, which Qt deletes and the QPointer then reads as null,
    // so each new fade sets a fresh effect at the current opacity.
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(m_opacity);
        setGraphicsEffect(m_effect);
    }
    m_fade->stop();
    m_fade->setDuration(show ? m_fadeInMs : m_fadeOutMs);
    // Starting from the current opacity lets a reversed fade carry on from where the other one
    // stopped, e.g. from 0.4 back up to 1 rather than from 0.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(show ? 1.0 : 0.0);
    m_fade->start();
}

void EditorLayer::frame(qreal opacity) {
    m_opacity = opacity;
    if (m_effect) m_effect->setOpacity(opacity);
}

void EditorLayer::finish() {
    // Settled: no effect stays behind to draw the whole editor through an offscreen picture.
    setGraphicsEffect(nullptr);
    // A fade-in has ended, or a fade-out was reversed before it ended: the layer stays visible and
    // keeps its editor.
    if (m_shown) return;
    QWidget::hide();
    if (m_editor && m_keep == Keep::whileShown) {
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    hidden();
}

void EditorLayer::settle() {
    m_fade->stop();
    frame(m_shown ? 1.0 : 0.0);
    finish();
}

}  // namespace kelmora
