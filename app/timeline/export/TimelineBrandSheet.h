#pragma once
// The content of the timeline's "Brand kit" sheet (the editor frames it: 380 pixels wide on the
// window's background): what the kit does, the accent colour as typed (stored on every
// keystroke that leaves a colour or nothing; other text is refused under the field with its
// reason) with a swatch of the stored colour (the accent when there is none), the logo button
// (its file name once chosen) with a clear button, the logo corner, and Done (Return).

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelmora {

class TimelineExportState;
class TimelineLabelButton;

class TimelineBrandSheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Brand kit");
    static inline const QString aboutText =
        QStringLiteral("Tints your titles and stamps a logo watermark on export.");

    TimelineBrandSheet(TimelineExportState& state, QWidget* parent = nullptr);

    QLineEdit* colorField() const { return m_color; }
    QWidget* swatch() const { return m_swatch; }
    // Why the accent typed is not taken; hidden while it is a colour, or still on its way to one.
    QLabel* colorRefusal() const { return m_colorRefusal; }
    // The colour the swatch shows now.
    QColor swatchColor() const;
    TimelineLabelButton* logoButton() const { return m_logo; }
    TimelineLabelButton* clearLogoButton() const { return m_clearLogo; }
    QPushButton* cornerButton(const QString& corner) const;
    QPushButton* doneButton() const { return m_done; }

private:
    void sync();
    void showRefusal();

    TimelineExportState& m_state;
    QLineEdit* m_color;
    QWidget* m_swatch;
    QLabel* m_colorRefusal;
    // The stored accent the field was last given, and whether the user has finished typing.
    QString m_shownColor;
    bool m_typingDone = true;
    TimelineLabelButton* m_logo;
    TimelineLabelButton* m_clearLogo;
    QButtonGroup* m_corners;
    QPushButton* m_done;
};

}  // namespace kelmora
