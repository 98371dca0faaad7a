// One studio per home: the first launch holds the lock, a second one is told so and asks the
// first to show its window, and a lock left by a studio that is gone is taken over.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/shell/SingleInstance.h"

namespace kelmora {
namespace {

TEST(SingleInstance, ASecondLaunchAsksTheFirstToShowItsWindow) {
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath("support");
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_TRUE(first->isFirst());
    QSignalSpy asked(first.get(), &SingleInstance::showAsked);
    {
        SingleInstance second(folder);
        EXPECT_FALSE(second.isFirst());
        second.askFirstToShow();
    }
    ASSERT_TRUE(asked.wait(5000));
    // The request is read once: nothing is left to ask again.
    EXPECT_TRUE(QDir(QDir(folder).filePath("show-window")).entryList(QDir::Files).isEmpty());

    // Once the first has ended, the next launch is the studio.
    first.reset();
    EXPECT_TRUE(SingleInstance(folder).isFirst());
}

TEST(SingleInstance, ALockLeftByAStudioThatIsGoneIsTakenOver) {
    QTemporaryDir home;
    QFile lock(QDir(home.path()).filePath("studio.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // A process id no process has, on this host.
    lock.write("2147483646\nkelmora-studio\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    EXPECT_TRUE(SingleInstance(home.path()).isFirst());
}

}  // namespace
}  // namespace kelmora
