#pragma once
// The square on the right of the sketch editor that shows the render: a card with a placeholder
// ("sparkles", "Your render appears here") until there is a result, then the image fitted with a
// small margin. While a render runs it is dimmed with the busy spinner, "Refining…" and how long
// it takes; the earlier result stays visible beneath. "Open in studio" sits in the bottom right
// corner while there is a result and nothing runs.
//
//     auto* result = new SketchResultPane(this);
//     result->setResultURL(path);
//     result->setBusy(true);
//     connect(result->openButton(), &QAbstractButton::clicked, ...);

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace kelmora {

class LocalImage;
class PhyllotaxisSpinner;
class SketchCapsuleButton;

class SketchResultPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString placeholderText = QStringLiteral("Your render appears here");
    static inline const QString busyTitle = QStringLiteral("Refining…");
    static inline const QString busyDetail =
        QStringLiteral("ControlNet render — this takes a few minutes");
    static inline const QString openText = QStringLiteral("Open in studio");
    static constexpr qreal cornerRadius = 16;

    explicit SketchResultPane(QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setResultURL(const std::optional<QString>& url);
    bool busy() const { return m_busy; }
    const std::optional<QString>& resultURL() const { return m_result; }

    SketchCapsuleButton* openButton() const { return m_open; }
    LocalImage* image() const { return m_image; }
    // The busy layer (spinner and texts) and the placeholder, for tests.
    QWidget* busyLayer() const { return m_busyLayer; }
    QWidget* placeholder() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sync();
    void place();

    bool m_busy = false;
    std::optional<QString> m_result;
    LocalImage* m_image;
    QWidget* m_placeholder;
    QWidget* m_busyLayer;
    SketchCapsuleButton* m_open;
};

}  // namespace kelmora
