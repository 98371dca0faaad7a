#pragma once
// Every symbol name the studio shows ("xmark.circle.fill", "waveform", …) mapped to a glyph of
// the Material Icons font, with one way to draw it. Views name icons by these symbol names only
// and never draw ad-hoc icons; a name missing from the table draws nothing (the icon tests scan
// the code for names the table lacks).
//
//     Icons::paint(painter, chipRect, u"camera.aperture"_qs, DT::accent, 13);
//     button->setIcon(Icons::icon(u"trash"_qs, 12, DT::textDim));
//
// Sizes are given like the product's "system font size 13": the glyph is drawn a little larger
// than the number, so an icon sits at the visual weight of text of that size.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

namespace kelmora {

class Icons {
public:
    // The icon font's code point for a symbol name.
    static std::optional<char16_t> codepoint(const QString& symbol);
    static bool contains(const QString& symbol) { return codepoint(symbol).has_value(); }
    // Every symbol name in the table, sorted.
    static QStringList names();

    // The icon font at the pixel size used for a symbol of `size`.
    static QFont font(qreal size);
    static qreal glyphPixels(qreal size);

    // Draws the symbol centred in `box`.
    static void paint(QPainter& painter, const QRectF& box, const QString& symbol,
                      const QColor& color, qreal size);
    // The symbol alone on a transparent square just big enough for it.
    static QPixmap pixmap(const QString& symbol, qreal size, const QColor& color,
                          qreal devicePixelRatio = 2.0);
    // A QIcon for buttons and menus; `active` (hover, checked) defaults to the normal colour and
    // disabled icons are drawn at 35 %.
    static QIcon icon(const QString& symbol, qreal size, const QColor& color,
                      std::optional<QColor> active = std::nullopt);
};

}  // namespace kelmora
