#pragma once
// The area on the right of the inpaint editor that shows the latest edit: a card with a
// placeholder ("wand.and.stars", "Your edit appears here") until there is a result, then the
// image fitted with a small margin. While the host's edit runs it is veiled with the busy
// spinner and "Inpainting…"; the earlier result stays beneath. "Open in studio" sits in the
// bottom right corner while there is a result and nothing runs.
//
//     auto* result = new InpaintResultPane(this);
//     result->setResultURL(path);
//     result->setBusy(true);

#include <QString>
#include <QWidget>
#include <optional>

namespace kelmora {

class LocalImage;
class SketchCapsuleButton;

class InpaintResultPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString placeholderText = QStringLiteral("Your edit appears here");
    static inline const QString busyText = QStringLiteral("Inpainting…");
    static inline const QString openText = QStringLiteral("Open in studio");
    static constexpr qreal cornerRadius = 16;

    explicit InpaintResultPane(QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setResultURL(const std::optional<QString>& url);
    bool busy() const { return m_busy; }
    const std::optional<QString>& resultURL() const { return m_result; }

    SketchCapsuleButton* openButton() const { return m_open; }
    LocalImage* image() const { return m_image; }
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
