/*
 * Shows one recent generation as a button whose face is made entirely of child widgets: a rounded,
 * cropped image with a hairline border above it. The button itself paints nothing. resizeEvent
 * keeps both children covering the button, and hitButton limits clicks to the rounded shape.
 */
#include "RecentTile.h"

#include <QPainter>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LiftEffect.h"
#include "app/design/LocalImage.h"
#include "app/design/Shape.h"

namespace kelmora {

namespace {

// The hairline drawn over the picture.
class TileBorder : public QWidget {
public:
    explicit TileBorder(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Glass::paintInnerBorder(p, QRectF(rect()), Shape::rounded(RecentTile::cornerRadius),
                                DT::white(0.08), 1);
    }
};

}  // namespace

RecentTile::RecentTile(const StoredGeneration& item, const QString& imagePath, QWidget* parent)
    : QAbstractButton(parent), m_item(item) {
    setObjectName(QStringLiteral("recentTile"));
    setProperty("itemID", item.id);
    setCursor(Qt::PointingHandCursor);
    // Falls back to the file name when the prompt is empty.
    setAccessibleName(item.prompt.isEmpty() ? item.file : item.prompt);
    m_image = new LocalImage(this);
    // Mouse events pass through the image and the border to the button.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setAspectMode(Qt::KeepAspectRatioByExpanding);
    m_image->setCornerRadius(cornerRadius);
    m_image->setPath(imagePath);
    // Created after the image, so it stacks above it.
    m_border = new TileBorder(this);
    PressableStyle(0.94).apply(this);
}

void RecentTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_image->setGeometry(rect());
    m_border->setGeometry(rect());
}

bool RecentTile::hitButton(const QPoint& pos) const {
    // A press in the cut-away corners outside the rounded path does not count as a click.
    return Shape::rounded(cornerRadius).path(QRectF(rect())).contains(QPointF(pos));
}

void RecentTile::paintEvent(QPaintEvent*) {}

}  // namespace kelmora
