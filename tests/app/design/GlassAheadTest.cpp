// The glass's pictures (a shape's slices, sheens, shadows) made ahead from the notes of an earlier
// paint: a paint afterwards makes none of them and looks the same, whichever thread made them and
// even while they are still being made; damaged notes make what they can and nothing unlikely.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <thread>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"

using namespace kelmora;

namespace {

// A screenful of the surfaces the studio paints: a panel with its sheen and hairline, cards with
// shadows, a capsule button, a shadow of a free path, at the given pixel ratio.
QImage paintScene(qreal dpr) {
    QImage img(QSize(640, 480) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(DT::bg);
    QPainter p(&img);
    Glass::paintBG(p, QRectF(10, 10, 300, 440), Shape::rounded(22));
    Glass::paintInnerBorder(p, QRectF(10, 10, 300, 440), Shape::rounded(22), DT::white(0.08), 1);
    for (int i = 0; i < 3; ++i) {
        const QRectF card(340 + i * 90, 40, 80, 200);
        Glass::paintShadow(p, card, Shape::rounded(14), QColor(0, 0, 0, 120), 12, {0, 6});
        Glass::fillShape(p, card, Shape::rounded(14), QColor(40, 36, 52));
    }
    Glass::fillShape(p, QRectF(340, 300, 200, 36), Shape::capsule(), QColor(124, 92, 250));
    QPainterPath leaf;
    leaf.moveTo(400, 360);
    leaf.cubicTo(460, 340, 520, 400, 480, 460);
    leaf.closeSubpath();
    Glass::paintShadow(p, leaf, QColor(0, 0, 0, 90), 10, {0, 4});
    return img;
}

// The notes of one paint of the scene at each pixel ratio, made from nothing.
QByteArray notesOfScene() {
    Glass::dropPictures();
    Glass::recordPictures(true);
    paintScene(1);
    paintScene(2);
    Glass::recordPictures(false);
    return Glass::picturesRecorded();
}

quint32 noteCount(const QByteArray& notes) {
    QDataStream in(notes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    return count;
}

TEST(GlassAhead, APaintAfterThePicturesWereMadeAheadMakesNoneAndLooksTheSame) {
    Glass::dropPictures();
    const QImage one = paintScene(1), two = paintScene(2);
    const QByteArray notes = notesOfScene();
    const quint32 count = noteCount(notes);
    ASSERT_GT(count, 8u) << "the scene's slices, sheens and shadows were not all noted";

    // Made on another thread, as at start-up, then painted.
    Glass::dropPictures();
    int read = 0;
    std::thread ahead([&] { read = Glass::makePicturesAhead(notes); });
    ahead.join();
    EXPECT_EQ(read, int(count));
    const quint64 made = Glass::picturesMade();
    EXPECT_EQ(paintScene(1), one);
    EXPECT_EQ(paintScene(2), two);
    EXPECT_EQ(Glass::picturesMade(), made) << "the paint made pictures the notes had made";

    // Painted while they are being made: each is made once, by one thread or the other.
    Glass::dropPictures();
    const quint64 before = Glass::picturesMade();
    std::thread meanwhile([&] { Glass::makePicturesAhead(notes); });
    const QImage oneMeanwhile = paintScene(1), twoMeanwhile = paintScene(2);
    meanwhile.join();
    EXPECT_EQ(oneMeanwhile, one);
    EXPECT_EQ(twoMeanwhile, two);
    EXPECT_EQ(Glass::picturesMade() - before, quint64(count))
        << "a picture was made twice while the paint and the notes went side by side";
}

TEST(GlassAhead, NotesHoldEachPictureOnceWhetherMadeThenOrBefore) {
    const QByteArray fresh = notesOfScene();
    // Painted twice while recording, with every picture made before the recording began: the
    // same notes, so a start whose pictures were all made ahead keeps them for the next start.
    Glass::recordPictures(true);
    paintScene(1);
    paintScene(2);
    paintScene(1);
    Glass::recordPictures(false);
    EXPECT_EQ(Glass::picturesRecorded(), fresh);
    // A new recording starts from nothing.
    Glass::recordPictures(true);
    Glass::recordPictures(false);
    EXPECT_EQ(noteCount(Glass::picturesRecorded()), 0u);
}

TEST(GlassAhead, DamagedOrForeignNotesMakeOnlyWhatTheyCan) {
    const QByteArray notes = notesOfScene();
    const quint32 count = noteCount(notes);

    QByteArray foreignMagic = notes;
    foreignMagic[0] = char(foreignMagic[0] ^ 0x55);
    QByteArray newerVersion = notes;
    newerVersion[7] = char(newerVersion[7] + 1);
    // A slice of an unlikely size between two good ones.
    QByteArray unlikely;
    {
        QDataStream out(&unlikely, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x4b475041) << quint32(1) << quint32(3);
        for (const qint32 side : {40, 1'000'000, 60})
            out << quint8(1) << qint32(Shape::Kind::rounded) << qreal(8) << QColor(Qt::red)
                << qreal(0) << side << qint32(30);
    }
    // Wide sheens, each 1.76 million pixels: notes asking for more than a first screen ever
    // paints make what fits in 16 million pixels and stop asking for more.
    QByteArray tooMuch;
    {
        QDataStream out(&tooMuch, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x4b475041) << quint32(1) << quint32(20);
        for (qint32 i = 0; i < 20; ++i)
            out << quint8(2) << qint32(Shape::Kind::rounded) << qreal(12) << qint32(8000)
                << qint32(400 + i);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        int read;
        quint64 made;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"another magic", foreignMagic, 0, 0},
        {"another version", newerVersion, 0, 0},
        {"unlikely size skipped", unlikely, 2, 2},
        {"more than a screen's worth", tooMuch, 9, 9},
        // Cut inside the notes: what lies before the cut is made.
        {"cut short", notes.left(notes.size() / 2), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glass::dropPictures();
        const quint64 before = Glass::picturesMade();
        const int read = Glass::makePicturesAhead(c.bytes);
        if (c.read >= 0) {
            EXPECT_EQ(read, c.read);
            EXPECT_EQ(Glass::picturesMade() - before, c.made);
        } else {
            EXPECT_GT(read, 0);
            EXPECT_LT(read, int(count));
            EXPECT_EQ(Glass::picturesMade() - before, quint64(read));
        }
    }
}

}  // namespace
