// The start-up benchmark's baseline: a bare QMainWindow filling the screen, in a program that
// links Qt Widgets and nothing else, so it loads what any Qt Widgets program loads.
#include <QMainWindow>
#include <QScreen>

#include "FirstPaintProbe.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.setGeometry(qt.primaryScreen()->availableGeometry());
    kelmora::bench::FirstPaintProbe probe(&window);
    window.showMaximized();
    return qt.exec();
}
