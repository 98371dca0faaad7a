#include "StartPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <memory>

#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "kit/PoolsAtEnd.h"
#include "kit/WorkPool.h"

namespace kelmora::StartPictures {

namespace {

// Notes of a few hundred pictures take a few kilobytes; a larger file is no notes of ours.
constexpr qint64 kLargestNotes = 1 << 20;

// One thread, lowered as the work pool's are: it gives way to the window's thread while that
// makes the content, and has a core to itself once a paint waits for one of its pictures.
QThreadPool& startPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        PoolsAtEnd::add(*p);
        return p;
    }();
    return *pool;
}

struct Progress {
    bool begun = false;
    bool ended = false;
    // The notes read at the start, compared with this start's on the pool's one thread.
    std::shared_ptr<QByteArray> last = std::make_shared<QByteArray>();
    std::shared_ptr<QByteArray> lastGlyphs = std::make_shared<QByteArray>();
};

Progress& progress() {
    static Progress p;
    return p;
}

QByteArray readNotes(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > kLargestNotes)
        return {};
    return file.readAll();
}

// Writes `notes` unless they are those read at the start.
void keepNotes(const QString& path, const QByteArray& notes, const QByteArray& last) {
    if (notes == last) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(notes);
    // A file not written whole is left as it was: the next start reads the old notes.
    file.commit();
}

}  // namespace

QString notesPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("first-screen-pictures"));
}

QString glyphNotesPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("first-screen-symbols"));
}

// A start after the last one ended (another window of the process) starts its notes afresh.
Progress& freshProgress() {
    Progress& p = progress();
    if (p.ended) p = Progress{};
    return p;
}

void begin() {
    Progress& p = freshProgress();
    if (p.begun) return;
    p.begun = true;
    Glass::recordPictures(true);
    Icons::recordGlyphs(true);
    // The symbols first: the content's first paint shows them all, and its glass partly.
    startPool().start([glyphsPath = glyphNotesPath(), lastGlyphs = p.lastGlyphs] {
        giveWayToTheWindow();
        *lastGlyphs = readNotes(glyphsPath);
        if (!lastGlyphs->isEmpty()) Icons::drawGlyphsAhead(*lastGlyphs);
    });
    startPool().start([path = notesPath(), last = p.last] {
        giveWayToTheWindow();
        *last = readNotes(path);
        if (!last->isEmpty()) Glass::makePicturesAhead(*last);
    });
}

void end() {
    Progress& p = progress();
    if (!p.begun || p.ended) return;
    p.ended = true;
    Glass::recordPictures(false);
    Icons::recordGlyphs(false);
    const QByteArray notes = Glass::picturesRecorded();
    const QByteArray glyphs = Icons::glyphsRecorded();
    // After the reading above, on the same thread.
    startPool().start([path = notesPath(), last = p.last, notes, glyphsPath = glyphNotesPath(),
                       lastGlyphs = p.lastGlyphs, glyphs] {
        keepNotes(path, notes, *last);
        keepNotes(glyphsPath, glyphs, *lastGlyphs);
    });
}

void waitForDone() {
    startPool().waitForDone();
}

}  // namespace kelmora::StartPictures
