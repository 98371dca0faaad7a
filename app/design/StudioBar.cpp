/*
 * Base of the studio generation bars: it holds the injected file picker and reruns the subclass's
 * placeControls() through place() on each resize, folding resizes made during a placing into
 * further passes.
 */
#include "StudioBar.h"

#include <QPointer>
#include <QResizeEvent>

#include "GlassTabs.h"

namespace kelmora {

StudioBar::StudioBar(FilePicker picker, QWidget* parent)
    : QWidget(parent), m_pickFile(std::move(picker)) {}

void StudioBar::settle() {
    for (GlassTabs* tabs : findChildren<GlassTabs*>()) tabs->settle();
}

void StudioBar::pickFile(std::function<void(QString)> use) {
    // The bar is captured as a QPointer, which is null once the bar is destroyed, so a late answer
    // from the picker drops the path.
    const QPointer<StudioBar> self(this);
    m_pickFile(this, [self, use = std::move(use)](const QString& path) {
        if (self) use(path);
    });
}

void StudioBar::place() {
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    // Each further pass follows a width change the one before made; a layout settles in two.
    for (int pass = 0; pass < 4; ++pass) {
        m_placeAgain = false;
        placeControls();
        if (!m_placeAgain) break;
    }
    m_placing = false;
}

void StudioBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace kelmora
