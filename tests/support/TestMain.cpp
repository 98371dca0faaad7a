// Shared main of every test program: isolated home folder, the studio's application identity,
// then GoogleTest.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "kit/AppPaths.h"

#ifdef KELMORA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
// Core tests still get a QGuiApplication so that image painting works on the offscreen
// platform; no widget is ever made.
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    kelmora::test::isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    kelmora::AppPaths::setUpApplicationIdentity();
    kelmora::test::isolateTestsFromEachOther();
    const int failed = RUN_ALL_TESTS();
    kelmora::test::stopProcessesStartedFromHome();
    return failed;
}
