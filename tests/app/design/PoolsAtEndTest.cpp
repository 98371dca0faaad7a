// Pictures still being decoded or scaled on the studio's pools when the application object goes
// are finished first: Qt Gui tears down its own helper threads as that object is destroyed, and
// a picture scaled on them afterwards crashed the studio on quit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cstdlib>

#include "app/design/ImageCache.h"
#include "kit/PoolsAtEnd.h"

using namespace kelmora;

namespace {

std::atomic<bool> decodeEnded{false};
std::atomic<bool> scaleEnded{false};

// Long enough to outlast the application object's teardown, and big enough that Qt's smooth
// scaling hands its rows to Qt Gui's helper threads.
QImage scaledLate(int msecs) {
    QThread::msleep(msecs);
    QImage big(2048, 2048, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    return big.scaled(1000, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage slowDecode(const QString&, int) {
    // Ends well after the global pool's picture: waiting for that one doesn't wait for this.
    QImage picture = scaledLate(900);
    decodeEnded = true;
    return picture;
}

// Destroys the test program's application object, as quitting does, and ends the process with
// 0 only if every picture was finished first.
[[noreturn]] void endTheApplication() {
    qApp->~QApplication();
    std::_Exit(decodeEnded && scaleEnded ? 0 : 3);
}

}  // namespace

TEST(PoolsAtEnd, PicturesStillBeingMadeAreFinishedBeforeTheApplicationGoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            QImage(8, 8, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("a.png")));
            ImageCache cache;
            // Left suspended on purpose: the process ends with the application.
            auto load = cache.load(dir.filePath(QStringLiteral("a.png")), 0, &slowDecode);
            // Qt's own global pool, which the studio uses for its other pictures.
            PoolsAtEnd::addGlobalPool();
            (void)QtConcurrent::run([] {
                (void)scaledLate(300);
                scaleEnded = true;
            });
            endTheApplication();
        },
        ::testing::ExitedWithCode(0), "");
}
