// The icon table: every symbol name the studio shows has a glyph, the glyph exists in the icon
// font, and every name the code asks for is in the table.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>

#include "DesignTestEnv.h"
#include "app/design/Fonts.h"
#include "app/design/Icons.h"
#include "app/design/SymbolView.h"

using namespace kelmora;

namespace {

// Every symbol name the product's screens use, from the rail to the timeline.
const char* const kProductSymbols = R"(
4k.tv touchid app.badge app.gift app.gift.fill arrow.clockwise arrow.down.circle
arrow.down.circle.dotted arrow.down.circle.fill arrow.down.doc arrow.left.and.right.circle.fill
arrow.right arrow.triangle.2.circlepath.circle.fill arrow.up.backward.and.arrow.down.forward
arrow.up.forward.app arrow.up.forward.square arrow.up.left.and.arrow.down.right
arrow.uturn.backward aspectratio backward.end.fill bolt bolt.badge.clock bolt.car bolt.fill bolt.slash
bolt.slash.fill camera camera.aperture captions.bubble cart character.cursor.ibeam checkmark
checkmark.circle checkmark.circle.fill checkmark.seal.fill checkmark.shield.fill chevron.down
chevron.left chevron.right chevron.up chevron.up.chevron.down circle circle.fill
circle.lefthalf.filled clock cloud.fill command cpu crop crown cube cube.fill cube.transparent
cursorarrow dice die.face.5 doc.on.clipboard doc.on.doc doc.text ellipsis ellipsis.circle
ellipsis.circle.fill eraser eraser.fill exclamationmark.shield exclamationmark.shield.fill
exclamationmark.triangle.fill face.smiling film film.fill film.stack folder
folder.badge.gearshape folder.fill gearshape gift globe graduationcap graduationcap.fill hare
hourglass house house.fill icloud.and.arrow.down info.circle internaldrive key.fill keyboard
lasso lasso.and.sparkles leaf lock.fill lock.open lock.open.fill magnifyingglass
minus.magnifyingglass mountain.2.fill music.note paintbrush paintbrush.pointed
paintbrush.pointed.fill paintcan.fill paintpalette paperclip pause.fill pencil
pencil.and.outline pencil.tip person.2.fill person.crop.rectangle.badge.plus
person.crop.rectangle.badge.xmark person.fill photo photo.badge.plus photo.badge.plus.fill
photo.on.rectangle photo.on.rectangle.angled photo.stack play.circle.fill play.fill plus
plus.circle plus.circle.fill plus.rectangle.on.rectangle plus.square plus.square.on.square
questionmark.circle rectangle rectangle.portrait rectangle.righthalf.inset.filled scissors
scope scribble scribble.variable seal shippingbox shippingbox.fill sidebar.right
slider.horizontal.3 sparkles sparkles.rectangle.stack sparkles.tv speaker.wave.2
speaker.wave.2.fill square square.and.arrow.down square.and.arrow.down.on.square
square.and.arrow.up square.grid.2x2 square.grid.2x2.fill square.stack.3d.down.right
square.stack.3d.up star star.fill star.square star.square.on.square stop.circle.fill suitcase
text.cursor textformat theatermasks theatermasks.fill timeline.selection trash video
video.badge.plus viewfinder wand.and.stars wand.and.stars.inverse waveform waveform.and.mic
waveform.badge.magnifyingglass waveform.badge.mic waveform.badge.plus xmark xmark.circle.fill
xmark.octagon.fill
)";

// Splits on every run of whitespace, so the newlines inside the raw string count as separators
// too, and SkipEmptyParts drops the empty pieces left by its leading and trailing newline.
QStringList productSymbols() {
    return QString::fromLatin1(kProductSymbols)
        .split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
}

}  // namespace

// Checks both ways: a product name missing from the table fails the first loop, and a table entry
// the product never names fails the second, so the table and the list must change together.
TEST(Icons, EveryProductSymbolHasAGlyph) {
    const QStringList names = productSymbols();
    // Keeps the first loop from passing with nothing in it. If the split had produced no names,
    // every contains check would be skipped.
    ASSERT_GT(names.size(), 150);
    for (const QString& name : names) EXPECT_TRUE(Icons::contains(name)) << name.toStdString();
    // And nothing in the table that the product never names.
    for (const QString& name : Icons::names())
        EXPECT_TRUE(names.contains(name)) << "unused: " << name.toStdString();
}

TEST(Icons, EveryGlyphExistsInTheIconFont) {
    // The fonts must be registered before QRawFont::fromFont. Otherwise the raw font could resolve
    // to some other family, which the family-name check below would then catch.
    ASSERT_TRUE(Fonts::load()) << "Inter and Material Icons are installed by scripts/setup";
    const QRawFont raw = QRawFont::fromFont(Icons::font(13));
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), Fonts::iconFamily());
    for (const QString& name : Icons::names()) {
        // Every name the table lists is taken to have a code point, so the optional is
        // dereferenced without a check.
        const char16_t cp = *Icons::codepoint(name);
        // supportsCharacter asks the icon font itself. A code point that would only draw through
        // font fallback fails here even if it shows on screen.
        EXPECT_TRUE(raw.supportsCharacter(QChar(cp))) << name.toStdString();
    }
}

// The test reads the application's own source text, so a misspelt literal fails here rather than
// drawing nothing at run time.
TEST(Icons, EveryNameTheCodeAsksForIsInTheTable) {
    // Literal symbol names handed to the icon helpers, symbol views, tool chips and coach
    // banners anywhere in the application's sources.
    const QRegularExpression asks(QString::fromUtf8(
        R"re((?:Icons::\w+\s*\(\s*|SymbolView\s*[({]\s*|ToolChip\s*[({]\s*|setSymbol\s*\(\s*|)re"
        R"re(topIcon\s*\(\s*|quickAction\s*\(\s*|railButton\s*\(\s*|)re"
        R"re(CoachBanner\s*[({]\s*u?"[^"]*"(?:_qs|_s)?\s*,\s*)u?"([^"]+)")re"));
    // Counts every literal the pattern found across all files. The final check needs at least one,
    // so a moved source directory or a broken pattern cannot pass by matching nothing.
    int checked = 0;
    // KELMORA_SOURCE_DIR is pasted in at compile time. The iterator recurses into subfolders and
    // yields only .cpp and .h files.
    QDirIterator it(QStringLiteral(KELMORA_SOURCE_DIR "/app"), {u"*.cpp"_qs, u"*.h"_qs},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Files whose path ends in IconTable.cpp are left out, so their literals are neither
        // counted nor checked.
        if (path.endsWith(u"/IconTable.cpp"_qs)) continue;
        QFile f(path);
        // An unreadable file stops the test instead of being skipped without notice.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        // The pattern needs a call prefix followed directly by an optionally u-prefixed string
        // literal. For CoachBanner, a first literal plus an optional _qs or _s suffix is skipped
        // first. With SymbolView(u"trash"_qs, 12, ...) it captures trash, and with
        // CoachBanner{u"Tip"_qs, u"sparkles"...} it captures sparkles. A call whose symbol
        // argument is a variable, such as Icons::paint(p, box, symbol, ...), is not matched.
        for (auto m = asks.globalMatch(text); m.hasNext();) {
            // Group 1 is the literal's contents, without its quotes, u prefix or suffix.
            const QString name = m.next().captured(1);
            ++checked;
            EXPECT_TRUE(Icons::contains(name))
                << name.toStdString() << " asked for in " << path.toStdString();
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(Icons, DrawsKnownNamesAndNothingForUnknownOnes) {
    test::applyStudioLook();
    // Known and unknown views are built alike, so only the name decides whether anything white is
    // drawn.
    SymbolView known(u"xmark.circle.fill"_qs, 18, Qt::white);
    SymbolView unknown(u"no.such.symbol"_qs, 18, Qt::white);
    // Each view is given its own size hint before the snapshot; an unsized view would have no
    // pixels to count.
    for (SymbolView* v : {&known, &unknown}) v->resize(v->sizeHint());
    // More than 40 near-white pixels, within 10, shows the glyph was drawn. For the unknown name,
    // zero shows that not even a placeholder was drawn.
    EXPECT_GT(test::countNear(test::snapshot(&known), Qt::white, 10), 40);
    EXPECT_EQ(test::countNear(test::snapshot(&unknown), Qt::white, 10), 0);
    // The lookup is case-sensitive: "XMARK" has no code point even though "xmark" has one.
    EXPECT_FALSE(Icons::codepoint(u"XMARK"_qs).has_value());
    // A QIcon made from a symbol draws at whatever size a button asks.
    const QPixmap pm = Icons::icon(u"trash"_qs, 12, Qt::white).pixmap(QSize(24, 24));
    // The pixmap is converted to ARGB32 so the count runs over one known 32-bit pixel format.
    EXPECT_GT(test::countNear(pm.toImage().convertToFormat(QImage::Format_ARGB32), Qt::white, 10),
              20);
}

// A symbol draws the very pixels QPainter::drawText draws for its glyph centred in the box,
// whatever the size, box, colour, painter transform and picture, and again from what it kept of
// an earlier call.
TEST(Icons, DrawTheSamePixelsAsTheGlyphDrawnAsCentredText) {
    // The studio look is applied first so that Icons::font resolves the same way for both drawing
    // paths.
    test::applyStudioLook();
    struct Case {
        const char* symbol;
        qreal size;
        QRectF box;
        QColor color;
        QTransform transform;
        QImage::Format format;
    };
    // Only RGB32 gets this opaque ground, since it has no alpha. The other formats start
    // transparent, so the glyph's alpha shows in the pixels.
    const QColor ground(38, 42, 51);
    const Case cases[] = {
        {"play.circle.fill",
         34,
         {28, 26, 40, 40},
         QColor(255, 255, 255, 217),
         {},
         QImage::Format_RGB32},
        {"play.circle.fill", 34, {28, 28, 40, 40}, QColor(0, 0, 0, 84), {}, QImage::Format_RGB32},
        {"xmark.circle.fill",
         13,
         {10.5, 7.25, 18, 18},
         Qt::white,
         {},
         QImage::Format_ARGB32_Premultiplied},
        {"film.stack",
         16,
         {3, 4, 16, 16},
         QColor(150, 115, 250),
         QTransform::fromTranslate(0.5, 0.25),
         QImage::Format_RGB32},
        // A box smaller than the glyph's line: drawn clipped to the box.
        {"gearshape", 20, {20, 20, 12, 9}, Qt::white, {}, QImage::Format_RGB32},
        {"trash",
         12,
         {5, 5, 24, 24},
         QColor(255, 255, 255, 128),
         QTransform::fromScale(2, 2),
         QImage::Format_ARGB32_Premultiplied},
        {"chevron.down",
         9,
         {30, 30, 14, 14},
         Qt::white,
         QTransform().rotate(30),
         QImage::Format_RGB32},
        {"circle", 14, {0, 0, 24, 24}, QColor(255, 255, 255, 204), {}, QImage::Format_ARGB32},
    };
    // The cases cover fractional boxes, translucent colours, a translated, scaled and rotated
    // painter, a box smaller than the glyph, and three picture formats.
    for (const Case& c : cases) {
        const QString symbol = QString::fromLatin1(c.symbol);
        // The draw lambda dereferences the code point, so a missing symbol stops the test here.
        ASSERT_TRUE(Icons::codepoint(symbol)) << c.symbol;
        // Both paths share the image, fill, antialiasing hint and transform, so only the drawing
        // call differs between them.
        const auto draw = [&](bool asText) {
            QImage image(96, 96, c.format);
            image.fill(c.format == QImage::Format_RGB32 ? ground : QColor(Qt::transparent));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.transform);
            if (asText) {
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setFont(Icons::font(c.size));
                p.setPen(c.color);
                // The reference is the glyph alone as a one-character string, centred in the same
                // box with the same colour and font size.
                p.drawText(c.box, Qt::AlignCenter, QString(QChar(*Icons::codepoint(symbol))));
            } else {
                Icons::paint(p, c.box, symbol, c.color, c.size);
            }
            return image;
        };
        // The text image is the reference that the symbol path must equal pixel for pixel.
        const QImage text = draw(true);
        QImage blank(text.size(), c.format);
        blank.fill(c.format == QImage::Format_RGB32 ? ground : QColor(Qt::transparent));
        // Without this, a font that draws nothing would make both images blank and equal, and the
        // test would pass.
        ASSERT_NE(text, blank) << c.symbol << ": the glyph draws something";
        EXPECT_EQ(draw(false), text) << c.symbol << " " << c.size;
        // The second call draws again from what Icons kept of the first call, and must still give
        // identical pixels.
        EXPECT_EQ(draw(false), text) << c.symbol << " " << c.size << " (drawn again)";
    }
}
