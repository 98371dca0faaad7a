#pragma once
// The pane on the right of a full-window editor (sketch, inpaint) that shows its latest result:
// a card with a placeholder symbol and text until there is a result, then the image fitted with
// a small margin. While the editor's work runs it is dimmed with the busy spinner and its texts;
// the earlier result stays visible beneath. "Open in studio" sits in the bottom right corner
// while there is a result and nothing runs. Each editor names its own words (SketchResultPane,
// InpaintResultPane).
//
//     result->setResultURL(path);
//     result->setBusy(true);
//     connect(result->openButton(), &QAbstractButton::clicked, ...);

#include <QString>
#include <QWidget>
#include <optional>

namespace kelmora {

class LocalImage;
class SketchCapsuleButton;

class EditorResultPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString openText = QStringLiteral("Open in studio");
    static constexpr qreal cornerRadius = 16;

    struct Texts {
        QString objectName;
        QString placeholderSymbol;
        QString placeholder;
        QString busyTitle;
        // A second, smaller busy line; none for a single line.
        std::optional<QString> busyDetail;
    };

    EditorResultPane(const Texts& texts, QWidget* parent);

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
