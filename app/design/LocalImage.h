#pragma once
// Shows an image file from disk, stretched to the widget (or fitted or filled, with rounded
// corners when asked). While the file is being decoded, and whenever it cannot be read, a faint
// white 6 % placeholder stands in its place. Decoding runs off the main thread through the
// shared ImageCache, at about the size the widget shows, so a history of hundreds of thumbnails
// stays smooth. One told to wait until shown (setWaitsUntilShown), when hidden in a window on
// screen (a panel of a studio not showing), decodes only once it is shown again, so a studio at
// work elsewhere costs it nothing.
//
//     auto* thumb = new LocalImage(generation.filePath, this);
//     thumb->setAspectMode(Qt::KeepAspectRatioByExpanding);
//     thumb->setCornerRadius(10);

#include <QImage>
#include <QWidget>

class QPainter;

namespace kelmora {

class ImageCache;

class LocalImage : public QWidget {
    Q_OBJECT
public:
    explicit LocalImage(QWidget* parent = nullptr);
    explicit LocalImage(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Shows another file (or the same one afresh).
    void setPath(const QString& path);
    // Reads the file again: a file that changed or disappeared since shows its new state.
    void reload();

    // Stretch (the default), fit inside, or fill and crop.
    void setAspectMode(Qt::AspectRatioMode mode);
    void setCornerRadius(qreal radius);
    // Hidden in a window on screen, decode nothing until shown. Not for a picture that is shown
    // only once it has loaded.
    void setWaitsUntilShown(bool waits) { m_waitsUntilShown = waits; }
    // Another cache than the shared one (tests).
    void setCache(ImageCache* cache);

    // What is shown now: a null image means the placeholder.
    QImage image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override;

signals:
    // A load has finished (with the image or the placeholder).
    void loaded();

protected:
    void paintEvent(QPaintEvent*) override;
    // What paintEvent draws (the picture, or the placeholder), with `painter` on the widget's
    // rectangle.
    void drawPicture(QPainter& painter) const;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void start();
    int wantedSide() const;

    QString m_path;
    QImage m_image;
    Qt::AspectRatioMode m_mode = Qt::IgnoreAspectRatio;
    qreal m_radius = 0;
    ImageCache* m_cache = nullptr;
    int m_decodedSide = 0;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_waitsUntilShown = false;
    bool m_deferred = false;  // a load waits for the widget to show
};

}  // namespace kelmora
