#pragma once
// A scroll bar painted a band of rows at a time.
//
// The style sheet's handle is a rounded translucent fill as tall as the handle: past about a
// hundred spans Qt's raster engine hands such a fill to its shared thread pool and the window's
// thread waits for it, behind whatever the pool's threads wait for (the tools column's bar,
// appearing as a big project's history showed, waited 5 ms for a processor). The bar is drawn
// by the style as Qt's own paint draws it, with the same state (the part under the pointer, the
// part pressed), once per band of rows clipped to that band: every pixel is the one the whole
// paint gives it, in the window and in a picture of it alike.
//
// The bar's look is kept as a picture for the state it was painted in (range, position, the
// part under the pointer or pressed, enabled, …): a repaint that changes none of it (the column
// around it repainting as a history shows) copies the picture, in bands too, instead of asking
// the style sheet for every band again.
//
//     scroll->setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, scroll));

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "RowBands.h"

namespace kelmora {

class BandedScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // How many times the bar's look was painted into its picture (tests).
    int lookPaints() const { return m_lookPaints; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        if (m_pressed != QStyle::SC_None) {
            option.activeSubControls = m_pressed;
            if (!m_outsidePressed) option.state |= QStyle::State_Sunken;
        } else {
            option.activeSubControls = m_hovered;
        }
        // One span a row or a few: bands of 64 device rows stay under the hand-over.
        const qreal dpr = devicePixelRatioF();
        const int rows = qMax(1, int(pictureBandHeight / dpr));
        QPainter p(this);
        const QTransform& device = p.deviceTransform();
        if (device.type() > QTransform::TxScale || device.m11() != dpr || device.m22() != dpr) {
            // A picture of the window at another scale: the kept look would blur, painted afresh.
            inRowBands(
                p, QRectF(rect()),
                [&] { style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this); },
                rows);
            return;
        }
        const Look look{option.rect,
                        dpr,
                        option.state,
                        option.activeSubControls,
                        option.minimum,
                        option.maximum,
                        option.sliderPosition,
                        option.sliderValue,
                        option.pageStep,
                        option.singleStep,
                        option.upsideDown,
                        option.direction,
                        option.palette.cacheKey(),
                        style(),
                        qApp->styleSheet()};
        if (m_picture.isNull() || !(m_look == look)) {
            m_picture =
                QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(dpr);
            m_picture.fill(Qt::transparent);
            QPainter q(&m_picture);
            inRowBands(
                q, QRectF(rect()),
                [&] { style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &q, this); },
                rows);
            m_look = look;
            ++m_lookPaints;
        }
        inRowBands(
            p, QRectF(event->rect() & rect()), [&] { p.drawImage(QPointF(0, 0), m_picture); },
            rows);
    }

    bool event(QEvent* event) override {
        const bool done = QScrollBar::event(event);
        switch (event->type()) {
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
                m_hovered = partAt(static_cast<QHoverEvent*>(event)->position().toPoint());
                break;
            case QEvent::HoverLeave:
                m_hovered = QStyle::SC_None;
                break;
            default:
                break;
        }
        return done;
    }

    void mousePressEvent(QMouseEvent* event) override {
        QScrollBar::mousePressEvent(event);
        if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
            m_pressed = partAt(event->position().toPoint());
            m_outsidePressed = false;
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        QScrollBar::mouseMoveEvent(event);
        if (m_pressed != QStyle::SC_None && m_pressed != QStyle::SC_ScrollBarSlider)
            m_outsidePressed = partAt(event->position().toPoint()) != m_pressed;
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        QScrollBar::mouseReleaseEvent(event);
        if (!(event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
            m_pressed = QStyle::SC_None;
            m_outsidePressed = false;
            update();
        }
    }

private:
    QStyle::SubControl partAt(const QPoint& pos) const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, pos, this);
    }

    // Everything the style paints the bar from.
    struct Look {
        QRect rect;
        qreal dpr = 0;
        QStyle::State state;
        QStyle::SubControls active;
        int minimum = 0, maximum = 0, position = 0, value = 0, pageStep = 0, singleStep = 0;
        bool upsideDown = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        QString styleSheet;
        bool operator==(const Look&) const = default;
    };

    QStyle::SubControl m_hovered = QStyle::SC_None;
    QStyle::SubControl m_pressed = QStyle::SC_None;
    bool m_outsidePressed = false;
    QImage m_picture;
    Look m_look;
    int m_lookPaints = 0;
};

}  // namespace kelmora
