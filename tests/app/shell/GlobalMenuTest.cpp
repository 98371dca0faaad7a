// The global menu bar asked about ahead of the window: the session bus's registrar is found only
// while it is there, from any thread, and off X11 nothing is asked and the menu bar is Qt's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <thread>

#include "app/shell/GlobalMenu.h"

using namespace kelmora;

TEST(GlobalMenu, TheRegistrarIsFoundOnTheSessionBusOnlyWhileItIsThere) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    const QString registrar = QStringLiteral("com.canonical.AppMenu.Registrar");
    EXPECT_FALSE(GlobalMenu::registrarOnBus());
    {
        QDBusConnection desktop =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        ASSERT_TRUE(desktop.registerService(registrar));
        bool fromThread = false;
        std::thread asking([&] { fromThread = GlobalMenu::registrarOnBus(); });
        asking.join();
        EXPECT_TRUE(fromThread);
        EXPECT_TRUE(GlobalMenu::registrarOnBus());
        desktop.unregisterService(registrar);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    EXPECT_FALSE(GlobalMenu::registrarOnBus());
}

TEST(GlobalMenu, OffX11NothingIsAskedAndTheMenuBarIsLeftToQt) {
    GlobalMenu::askAhead();
    GlobalMenu::applyBeforeMenuBar();
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
}
