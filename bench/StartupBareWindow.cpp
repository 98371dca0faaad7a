// The start-up benchmark's baseline: a bare QMainWindow filling the screen, in a program that
// links Qt Widgets and nothing else, so it loads what any Qt Widgets program loads.
#include <QMainWindow>
#include <QScreen>

#include "FirstPaintProbe.h"

int main(int argc, char** argv) {
    auto& marks = kelmora::bench::StartMarks::instance();
    marks.mark("main");
    QApplication qt(argc, argv);
    marks.mark("qapp");
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.setGeometry(qt.primaryScreen()->availableGeometry());
    marks.mark("built");
    kelmora::bench::FirstPaintProbe probe(&window);
    window.showMaximized();
    marks.mark("shown");
    return qt.exec();
}
