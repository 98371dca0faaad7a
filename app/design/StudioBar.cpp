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
    const QPointer<StudioBar> self(this);
    m_pickFile(this, [self, use = std::move(use)](const QString& path) {
        if (self) use(path);
    });
}

void StudioBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

}  // namespace kelmora
