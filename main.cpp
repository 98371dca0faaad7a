// Kelmora Studio: builds the application and runs it.
#include <QApplication>

#include "app/design/Fonts.h"
#include "app/design/Theme.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/StudioWindow.h"
#include "app/tools/EngineEditCall.h"
#include "kit/AppPaths.h"
#include "kit/HeapWarmUp.h"

int main(int argc, char** argv) {
    kelmora::HeapWarmUp::keepLargeBlocksApart();
    kelmora::HeapWarmUp::start();
    kelmora::Fonts::warmUp();
    QApplication qt(argc, argv);
    kelmora::AppPaths::setUpApplicationIdentity();
    // One studio per user: a second launch shows the running studio's window instead.
    kelmora::SingleInstance one(kelmora::AppPaths::supportDir());
    if (!one.isFirst()) {
        one.askFirstToShow();
        return 0;
    }
    // Copies handed to the engine by a studio that was killed before its request ended.
    kelmora::EngineEditCall::removeStaleCopies();
    QCoreApplication::setApplicationVersion(QStringLiteral(KELMORA_VERSION));
    kelmora::Theme::apply(qt);
    kelmora::KelmoraApp studio;
    studio.show();
    QObject::connect(&one, &kelmora::SingleInstance::showAsked, &studio, [&studio] {
        QWidget& window = studio.window();
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    return qt.exec();
}
