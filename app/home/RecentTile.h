#pragma once
// One tile of the recent creations: the image cropped to fill a 4:3 box with rounded corners
// (14) and a white 8 % hairline. Decoded off the main thread by LocalImage. Shrinks to 94 %
// while pressed.

#include <QAbstractButton>

#include "kit/GenerationStore.h"

namespace kelmora {

class LocalImage;

class RecentTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 14;

    RecentTile(const StoredGeneration& item, const QString& imagePath, QWidget* parent = nullptr);

    const StoredGeneration& item() const { return m_item; }
    LocalImage* image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    StoredGeneration m_item;
    LocalImage* m_image;
    QWidget* m_border;
};

}  // namespace kelmora
