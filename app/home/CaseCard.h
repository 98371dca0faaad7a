#pragma once
// One card of the cases gallery: a built-in case, "Featured" or "My Cases". A rounded card
// (radius 18) with the icon tile at the top left, the status element at the top right (a
// spinner while one of the case's kits is being applied, else the newest picture made with one
// of them), the title, a two-line description and the count line at the bottom. The whole card
// is one button that shrinks while pressed; built-in and featured cards lift under the pointer.

#include <QAbstractButton>
#include <optional>

namespace kelmora {

class LocalImage;
class PhyllotaxisSpinner;

class CaseCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 215;
    static constexpr int minimumHeight = 158;
    static constexpr int cornerRadius = 18;
    static constexpr int tileSide = 42;
    static constexpr int tileRadius = 11;
    static constexpr int inset = 16;

    // `popoverID` names the card's popover (the case's id, "featured" or "mycases").
    CaseCard(const QString& popoverID, const QString& icon, bool lifts, QWidget* parent = nullptr);

    const QString& popoverID() const { return m_popoverID; }
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    void setCountLine(const QString& line);
    QString title() const { return text(); }
    const QString& description() const { return m_description; }
    const QString& countLine() const { return m_countLine; }

    // The status element: the spinner, a picture, or nothing.
    void showSpinner();
    void showPicture(const QString& path);
    void clearStatus();
    bool showsSpinner() const;
    // The picture shown (none while there is none or the spinner shows).
    std::optional<QString> picturePath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void placeStatus();

    QString m_popoverID;
    QString m_icon;
    QString m_description;
    QString m_countLine;
    PhyllotaxisSpinner* m_spinner = nullptr;
    LocalImage* m_picture = nullptr;
};

}  // namespace kelmora
