#pragma once
// The column of sections in a resizable scroll area's body (the settings and tools panels).
//
// Showing a control inside a section lays the column out at once, before the scroll area has
// grown the body to fit: a plain column squeezes every section into the body's old height for
// that moment and the scroll area's own pass puts them back, so one section that grows moves all
// the others twice and the whole panel repaints. This column lays its sections out at the height
// they need from the start (what runs past the body's bottom waits out of view until the body
// grows), and the body repaints only the strip a change uncovers, so a section that grows
// repaints itself and what moves below it, nothing else.
//
//     auto* column = new ScrollColumn(body);
//     column->addWidget(card);

#include <QVBoxLayout>
#include <QWidget>

namespace kelmora {

class ScrollColumn : public QVBoxLayout {
public:
    explicit ScrollColumn(QWidget* body) : QVBoxLayout(body) {
        // Growing, the body keeps what it has painted: only the strip it gains is painted.
        body->setAttribute(Qt::WA_StaticContents);
    }

    void setGeometry(const QRect& rect) override {
        // The scroll area gives the body at least the height its sections need; a smaller one
        // is the old height, for the moment before the scroll area catches up with a section
        // that grew.
        const int needed = hasHeightForWidth() ? heightForWidth(rect.width()) : sizeHint().height();
        QVBoxLayout::setGeometry(
            rect.height() >= needed ? rect : QRect(rect.topLeft(), QSize(rect.width(), needed)));
    }
};

}  // namespace kelmora
