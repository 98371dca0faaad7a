#pragma once
// The timeline's brand kit: an accent colour, a logo and the logo's corner, kept in the user's
// settings ("brand_color", "brand_logo", "brand_corner") for every project and every opening
// of the editor, and the brand part of an export. The sheet stores the colour as typed once it
// is a colour (or nothing): the renderer takes six hexadecimal digits only and would leave any
// other text out of the export without a word. The export sends the text trimmed.
// No widgets.

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

namespace kelmora {

namespace TimelineBrand {

inline const QString colorKey = QStringLiteral("brand_color");
inline const QString logoKey = QStringLiteral("brand_logo");
inline const QString cornerKey = QStringLiteral("brand_corner");
inline const QString defaultColor = QStringLiteral("#845CF6");
inline const QString defaultCorner = QStringLiteral("tr");

// Spaces and tabs off both ends; newlines and other white space stay.
QString trimSpacesTabs(const QString& text);

// "#RRGGBB" or "RRGGBB" (either case, spaces and tabs around it allowed) as an opaque sRGB
// colour; none for anything else (short forms, names, other lengths).
std::optional<QColor> color(const QString& text);

// Why an accent as typed is not taken, naming `stored` (the accent kept instead); none for a
// colour, and for nothing but spaces and tabs (an export without an accent).
std::optional<QString> colorRefusal(const QString& typed, const QString& stored);
// True while more typing can still make the text a colour: "#" and at most six hexadecimal
// digits, spaces and tabs around them.
bool colorUnderway(const QString& text);

// The brand of an export: none when the trimmed colour and the logo are both empty; else
// "logo_corner", plus "color" (trimmed) when there is one, plus "logo" (as stored) when there
// is one.
std::optional<QJsonObject> brandMap(const QString& color, const QString& logo,
                                    const QString& corner);

// The Brand button shows the accent while either setting holds any text at all (spaces too).
bool isSet(const QString& color, const QString& logo);

}  // namespace TimelineBrand

// The three settings, read from and written to QSettings on every access, with a signal so the
// header's Brand button and the brand sheet follow each other.
class TimelineBrandSettings : public QObject {
    Q_OBJECT
public:
    explicit TimelineBrandSettings(QObject* parent = nullptr);

    QString color() const;
    QString logo() const;
    QString corner() const;
    void setColor(const QString& v);
    void setLogo(const QString& v);
    // "tl", "tr", "bl" or "br"; anything else is ignored.
    void setCorner(const QString& v);

    std::optional<QJsonObject> brandMap() const;

signals:
    void changed();
};

}  // namespace kelmora
