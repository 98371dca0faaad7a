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

#include <QByteArray>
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

    // The symbols a screen draws, drawn ahead, as the start-up does for its first screen: a
    // symbol's glyph needs a font engine of its size, which Qt makes for each thread apart (half a
    // millisecond of font matching each), and drawn ahead on another thread its pixels come to
    // the window as a picture. While recording (each recording starts afresh), each symbol drawn
    // through a painter that only moves or scales it alike both ways (full opacity, Qt's own
    // raster pictures, not clipped when scaled) is noted once, by glyph, size, colour, scale and
    // its place within a pixel, in the order first drawn
    // (at most `kMaxGlyphsAhead`); `glyphsRecorded` gives the notes as bytes. `drawGlyphsAhead`
    // draws the glyphs of such notes on any thread: a later `paint` of one of them, at that
    // scale and place within a pixel, lays the picture over the painter, the very pixels the glyph
    // drawn as text gives. It answers how many notes it drew. Notes of another version draw
    // nothing, damaged ones those before the damage.
    static constexpr quint32 kMaxGlyphsAhead = 256;
    static void recordGlyphs(bool on);
    static QByteArray glyphsRecorded();
    static int drawGlyphsAhead(const QByteArray& notes);
    // How many glyphs the window's thread has laid out as text so far, and how many pictures of
    // glyphs drawn ahead are kept (tests).
    static quint64 glyphsLaidOut();
    static int glyphsDrawnAhead();
    // Lets every glyph drawn ahead, and on the window's thread every glyph laid out, go (tests).
    static void dropGlyphs();
};

}  // namespace kelmora
