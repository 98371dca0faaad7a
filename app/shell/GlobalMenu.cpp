/*
 * Runs the session-bus check for a global menu registrar on a background thread, then consumes its
 * answer just before the menu bar is made. askAhead must run first, or applyBeforeMenuBar does
 * nothing.
 */
#include "GlobalMenu.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <future>

namespace kelmora::GlobalMenu {

namespace {

std::future<bool>& answer() {
    static std::future<bool> f;
    return f;
}

}  // namespace

bool registrarOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    return names && names->isServiceRegistered(QStringLiteral("com.canonical.AppMenu.Registrar"));
}

void askAhead() {
    // Skipped when already asked, with no GUI application, off X11, or when native menus are off
    // already.
    if (answer().valid() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("xcb") ||
        QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar))
        return;
    answer() = std::async(std::launch::async, [] { return registrarOnBus(); });
}

void applyBeforeMenuBar() {
    if (!answer().valid()) return;
    // get() blocks until the thread answers and leaves the future invalid, so later calls return
    // at once.
    if (!answer().get()) QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

}  // namespace kelmora::GlobalMenu
