// Symbols drawn ahead from the notes of an earlier paint: a paint afterwards lays the very pixels
// the glyph drawn as text gives, wherever within a pixel it falls, in any colour, clipped or not,
// scaled alike both ways or not, and lays out no glyph on the window's thread; a symbol a painter
// turns, scales unlike both ways or scales and clips is drawn as text and never noted; damaged
// notes draw what comes before the damage.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <bit>
#include <future>

#include "DesignTestEnv.h"
#include "app/design/Icons.h"

using namespace kelmora;

namespace {

struct Case {
    const char* symbol;
    qreal size;
    QRectF box;
    QColor color;
    QTransform transform;
    QImage::Format format;
    bool antialiased;
    // Whether it may come from a picture drawn ahead: a painter that moves it, or scales it alike
    // both ways unclipped.
    bool ahead;
};

// A painter scaled about a point, as a rail chip at rest is.
QTransform scaledAbout(qreal scale, QPointF centre) {
    return QTransform::fromTranslate(centre.x(), centre.y())
        .scale(scale, scale)
        .translate(-centre.x(), -centre.y());
}

// clang-format off
const Case kCases[] = {
    {"house", 20, {30, 30, 23, 23}, QColor(255, 255, 255, 230), {}, QImage::Format_RGB32, true, true},
    {"house", 20, {30.3, 29.6, 23, 23}, QColor(255, 255, 255, 230), {}, QImage::Format_RGB32, true,
     true},
    {"sparkles", 13, {10.5, 7.25, 18, 18}, QColor(150, 115, 250), {}, QImage::Format_RGB32, false,
     true},
    {"bolt", 11, {4, 4, 14, 14}, QColor(0, 0, 0, 84), QTransform::fromTranslate(37.77, 12.125),
     QImage::Format_ARGB32_Premultiplied, true, true},
    {"chevron.down", 7, {50, 50, 9, 9}, Qt::white, QTransform::fromTranslate(-3.1, 0.4),
     QImage::Format_RGB32, true, true},
    // A box smaller than the glyph's line: clipped to the box.
    {"gearshape", 20, {20, 20, 12, 9}, Qt::white, {}, QImage::Format_RGB32, true, true},
    // Scaled alike both ways about a point.
    {"trash", 12, {5, 5, 24, 24}, QColor(255, 255, 255, 128), scaledAbout(0.96, {38.5, 31.5}),
     QImage::Format_RGB32, true, true},
    {"photo.on.rectangle", 20, {27.5, 10.25, 23, 23}, QColor(255, 255, 255, 140),
     scaledAbout(0.96, {40.3, 37.7}), QImage::Format_RGB32, true, true},
    {"sparkles", 20, {12, 40, 26, 26}, QColor(150, 115, 250), scaledAbout(0.82, {23.5, 51.5}),
     QImage::Format_ARGB32_Premultiplied, true, true},
    // Scaled unlike both ways, turned, or scaled and clipped: drawn as text.
    {"trash", 12, {5, 5, 24, 24}, Qt::white, QTransform::fromScale(0.96, 1.0), QImage::Format_RGB32,
     true, false},
    {"chevron.down", 9, {30, 30, 14, 14}, Qt::white, QTransform().rotate(30), QImage::Format_RGB32,
     true, false},
    {"gearshape", 20, {20, 20, 12, 9}, Qt::white, QTransform::fromScale(1.05, 1.05),
     QImage::Format_RGB32, true, false},
};
// clang-format on

QImage draw(const Case& c) {
    QImage image(96, 96, c.format);
    image.fill(c.format == QImage::Format_RGB32 ? QColor(38, 42, 51) : QColor(20, 10, 40, 150));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, c.antialiased);
    p.setTransform(c.transform);
    Icons::paint(p, c.box, QString::fromLatin1(c.symbol), c.color, c.size);
    return image;
}

// The notes of the cases drawn as text, and those pictures.
QByteArray noteCases(std::vector<QImage>* asText) {
    Icons::dropGlyphs();
    Icons::recordGlyphs(true);
    for (const Case& c : kCases) asText->push_back(draw(c));
    Icons::recordGlyphs(false);
    return Icons::glyphsRecorded();
}

// Draws the notes on a thread of its own, as the start-up does.
int drawAheadElsewhere(const QByteArray& notes) {
    return std::async(std::launch::async, [&notes] { return Icons::drawGlyphsAhead(notes); }).get();
}

}  // namespace

TEST(IconsAhead, ASymbolDrawnAheadLaysTheGlyphsOwnPixelsAndLaysOutNothing) {
    test::applyStudioLook();
    std::vector<QImage> asText;
    const QByteArray notes = noteCases(&asText);
    Icons::dropGlyphs();
    int ahead = 0;
    for (const Case& c : kCases) ahead += c.ahead ? 1 : 0;
    EXPECT_EQ(drawAheadElsewhere(notes), ahead) << "a symbol a painter only moves is noted once";

    const quint64 laidOut = Icons::glyphsLaidOut();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.symbol);
        const quint64 before = Icons::glyphsLaidOut();
        EXPECT_EQ(draw(c), asText[i]);
        EXPECT_EQ(Icons::glyphsLaidOut() > before, !c.ahead);
    }
    EXPECT_LT(Icons::glyphsLaidOut(), laidOut + std::size(kCases));
    Icons::dropGlyphs();
}

TEST(IconsAhead, OtherNotesDrawWhatTheyCanAndNothingUnlikely) {
    test::applyStudioLook();
    std::vector<QImage> asText;
    const QByteArray notes = noteCases(&asText);
    Icons::dropGlyphs();
    // Cut inside the third note: the two before it are drawn.
    constexpr int kHeader = 12, kNote = 38;
    EXPECT_EQ(drawAheadElsewhere(notes.left(kHeader + 2 * kNote + 5)), 2);
    Icons::dropGlyphs();
    // Another version, or no notes of ours.
    QByteArray otherVersion = notes;
    otherVersion[7] = char(otherVersion[7] + 1);
    EXPECT_EQ(drawAheadElsewhere(otherVersion), 0);
    EXPECT_EQ(drawAheadElsewhere(QByteArray("first-screen")), 0);
    // A glyph the icon font does not hold, a size no screen shows, places beyond a pixel.
    const quint16 house = *Icons::codepoint(QStringLiteral("house"));
    QByteArray unlikely = notes.left(8);
    {
        QDataStream out(&unlikely, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(4);
        const quint64 one = std::bit_cast<quint64>(1.0), white = ~0ull;
        out << quint16('A') << qint32(20) << white << one << quint64(0) << quint64(0);
        out << house << qint32(100000) << white << one << quint64(0) << quint64(0);
        out << house << qint32(20) << white << one << quint64(64) << quint64(0);
        out << house << qint32(20) << white << std::bit_cast<quint64>(0.96)
            << std::bit_cast<quint64>(1.5) << quint64(0);
    }
    EXPECT_EQ(drawAheadElsewhere(unlikely), 0);
    // Nothing drawn ahead: every symbol is drawn as text, as before.
    for (size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(draw(kCases[i]), asText[i]);
}
