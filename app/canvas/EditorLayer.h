#pragma once
// A full-window layer that shows one editor (the sketch or the inpaint editor), fading in and
// out. The subclass makes the editor and says where the keyboard goes when it shows; the layer
// keeps it for the window's life or, for an editor that starts afresh each time, discards it
// once it has faded out.
//
//     class SketchLayer : public EditorLayer { ... QWidget* makeEditor() override; ... };
//     present(overlays.showSketch());   // on every change of the flag

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kelmora {

class EditorLayer : public QWidget {
    Q_OBJECT
public:
    enum class Keep { forWindowLife, whileShown };

    // The fade's progress: 0 away, 1 fully shown.
    qreal opacity() const { return m_opacity; }
    // Ends the fade at once.
    void settle();

protected:
    EditorLayer(const QString& name, int fadeInMs, int fadeOutMs, Keep keep, QWidget* parent);

    // Shows the layer with its editor (making it when there is none) or hides it, fading.
    void present(bool show);
    bool shown() const { return m_shown; }
    QWidget* editorWidget() const { return m_editor; }

    // A new editor, a child of this layer.
    virtual QWidget* makeEditor() = 0;
    // The field that takes the keyboard when the layer shows.
    virtual QWidget* focusTarget() const = 0;
    // The layer has faded out (and dropped a discarded editor).
    virtual void hidden() {}

private:
    void frame(qreal opacity);
    void finish();

    const int m_fadeInMs;
    const int m_fadeOutMs;
    const Keep m_keep;
    QPointer<QWidget> m_editor;
    QVariantAnimation* m_fade;
    QPointer<QGraphicsOpacityEffect> m_effect;
    qreal m_opacity = 0;
    bool m_shown = false;
};

}  // namespace kelmora
