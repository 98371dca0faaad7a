// Renders every control of the visual kit to PNG files, offscreen:
//     QT_QPA_PLATFORM=offscreen app-gallery [output folder]   (default: ./gallery)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "Boards.h"
#include "app/design/LocalImage.h"
#include "app/design/Theme.h"

using namespace kelmora;

namespace {

// Lets queued work (image decodes, layouts) finish before a board is photographed.
void settle(QWidget* board) {
    // Processes events in 20 ms slices for at most 1500 ms, and stops early once no LocalImage in
    // the board is loading, but never before 150 ms, so even a board with no images gets its
    // queued layouts done.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bool loading = false;
        for (auto* li : board->findChildren<LocalImage*>()) loading |= li->isLoading();
        if (!loading && t.elapsed() > 150) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because the platform plugin is chosen then; a value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setOrganizationName(u"Kelmora"_qs);
    app.setApplicationName(u"KelmoraGallery"_qs);
    Theme::apply(app);

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"gallery"_qs;
    QDir().mkpath(out);
    // Boards that need files get this folder, which is removed when scratch goes out of scope as
    // main returns.
    QTemporaryDir scratch;
    QTextStream log(stdout);

    for (const auto& board : gallery::boards(scratch.path()) + gallery::railBoards()) {
        QWidget* w = board.build();
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->show();
        settle(w);
        // GALLERY_DPR is read as an integer, so an unset, zero or non-numeric value falls back to
        // 2.0; for example GALLERY_DPR=3 gives three pixels per logical unit.
        const qreal dpr = qEnvironmentVariableIntValue("GALLERY_DPR")
                              ? qEnvironmentVariableIntValue("GALLERY_DPR")
                              : 2.0;
        // A 400×300 board at ratio 2 becomes an 800×600 image, and setting the ratio lets render()
        // paint in the board's own logical coordinates.
        QImage img(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        w->render(&img);
        const QString file = QDir(out).filePath(board.name + u".png"_qs);
        // The first file that fails to save ends the run with exit code 1, and no later board is
        // rendered.
        if (!img.save(file)) {
            log << "could not write " << file << Qt::endl;
            return 1;
        }
        log << file << Qt::endl;
        // Deleting the board also deletes everything parented to it, such as the voiceover sheet's
        // tools and engine.
        delete w;
    }
    return 0;
}
