#include "PersonaFolder.h"

#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include "InfluencerRules.h"
#include "app/design/Typography.h"
#include "kit/AppPaths.h"
#include "kit/FileNaming.h"
#include "kit/ProjectFolder.h"
#include "kit/ProjectName.h"

namespace kelmora::PersonaFolder {

bool writeCaption(const QString& caption, const QString& watermark,
                  const QList<StoredGeneration>& history, const QString& projectsRoot) {
    if (caption.isEmpty() || history.isEmpty()) return false;
    const StoredGeneration& newest = history.first();
    const std::optional<QString> name = InfluencerRules::captionFileName(newest.file);
    if (!name) return false;
    // The project folder as the store names it; never a path the manifest spells out.
    const QString project = ProjectName::sanitize(newest.project);
    QSaveFile out(QDir(QDir(projectsRoot).filePath(project)).filePath(*name));
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(InfluencerRules::postKit(caption, watermark).toUtf8());
    return out.commit();
}

double watermarkFontSize(int height) {
    return std::max(0.03 * height, 14.0);
}

bool writeWatermarked(const QString& src, const QString& dest, const QString& text) {
    QImageReader reader(src);
    reader.setAutoTransform(true);
    QImage source = reader.read();
    if (source.isNull()) return false;
    QImage canvas(source.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawImage(canvas.rect(), source);
        const double f = watermarkFontSize(canvas.height());
        QFont font = Typography::system(f, QFont::Bold);
        // f pixels on the picture itself, whatever its resolution says.
        font.setPointSizeF(f * 72.0 / canvas.logicalDpiY());
        const double m = 0.6 * f;
        const QFontMetricsF metrics(font, &canvas);
        const double w = metrics.horizontalAdvance(text);
        QPainterPath path;
        // Baseline m above the bottom edge, the text's end m from the right edge.
        path.addText(QPointF(canvas.width() - w - m, canvas.height() - m - metrics.descent()), font,
                     text);
        p.setPen(QPen(QColor(0, 0, 0, 128), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.fillPath(path, QColor(255, 255, 255, 191));
    }
    const QFileInfo info(dest);
    QSaveFile out(info.dir().filePath(info.completeBaseName() + QStringLiteral(".png")));
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (!canvas.save(&out, "PNG")) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

namespace {

bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isImage(const QString& ext) {
    return ext == QLatin1String("png") || ext == QLatin1String("jpg") ||
           ext == QLatin1String("jpeg");
}

// A name in `dir` not yet taken by this export: "<stem>.png", else "<stem> 2.png", …
QString freePngName(const QString& stem, const QSet<QString>& taken) {
    QString name = stem + QStringLiteral(".png");
    for (int n = 2; taken.contains(name); ++n) name = QStringLiteral("%1 %2.png").arg(stem).arg(n);
    return name;
}

// Copies `from` to `to` through a temporary file beside it: `to` is replaced only once the
// whole copy is written, and is left as it was when the copy fails.
bool copyReplacing(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

bool destinationInsideSource(const QString& source, const QString& destination) {
    const QString from = ProjectFolder::canonicalOrPlanned(source);
    const QString to = ProjectFolder::canonicalOrPlanned(destination);
    return to == from || to.startsWith(from + QLatin1Char('/'));
}

ExportResult exportSet(const QString& source, const QString& destination, const QString& handle,
                       const std::function<void(int, int)>& progress) {
    ExportResult result;
    // Writing into the set itself would replace the very files being copied.
    if (destinationInsideSource(source, destination)) {
        result.refused = true;
        return result;
    }
    if (!QDir().mkpath(destination)) {
        result.noDestination = true;
        return result;
    }
    const QDir dest(destination);
    QList<QFileInfo> items;
    for (const QFileInfo& item :
         QDir(source).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // Regular files only: a pipe or a device named like a picture would never end a copy.
        if (!isRegularFile(item.filePath())) continue;
        const QString ext = item.suffix().toLower();
        if (isImage(ext) || ext == QLatin1String("txt")) items.append(item);
    }
    // A caption kit goes with its picture: one whose picture was deleted is not exported.
    QSet<QString> pictures;
    for (const QFileInfo& item : items)
        if (isImage(item.suffix().toLower())) pictures.insert(item.completeBaseName());
    items.removeIf([&pictures](const QFileInfo& item) {
        return item.suffix().toLower() == QLatin1String("txt") &&
               !pictures.contains(item.completeBaseName());
    });
    // Names the plain copies will take, so a watermarked JPEG never lands on an exported PNG.
    QSet<QString> taken;
    for (const QFileInfo& item : items)
        if (handle.isEmpty() || !isImage(item.suffix().toLower())) taken.insert(item.fileName());
    for (const QFileInfo& item : items)
        if (!handle.isEmpty() && item.suffix().toLower() == QLatin1String("png"))
            taken.insert(item.fileName());

    int index = 0;
    for (const QFileInfo& item : items) {
        const QString ext = item.suffix().toLower();
        bool ok = false;
        // Both ways write a whole new file first and only then replace what the target held.
        if (!handle.isEmpty() && isImage(ext)) {
            QString target = item.fileName();
            if (ext != QLatin1String("png")) {
                target = freePngName(item.completeBaseName(), taken);
                taken.insert(target);
            }
            ok = writeWatermarked(item.filePath(), dest.filePath(target), handle);
        }
        if (!ok) ok = copyReplacing(item.filePath(), dest.filePath(item.fileName()));
        if (ok) {
            ++result.done;
        } else {
            ++result.failed;
            result.failedNames.append(item.fileName());
        }
        if (progress) progress(++index, int(items.size()));
    }
    return result;
}

QCoro::Task<ExportResult> exportSetTask(QString source, QString destination, QString handle,
                                        std::function<void(int, int)> progress) {
    // Named, not a temporary inside co_await: the future must outlive the suspension.
    QFuture<ExportResult> future = QtConcurrent::run([source, destination, handle, progress] {
        return exportSet(source, destination, handle, progress);
    });
    const ExportResult result = co_await future;
    co_return result;
}

std::optional<QString> exportMessage(const ExportResult& result) {
    if (result.refused)
        return QStringLiteral(
            "Export stopped: the chosen folder is this persona's own folder or "
            "lies inside it. Pick a folder outside it; nothing was changed.");
    if (result.noDestination)
        return QStringLiteral("Export failed: couldn't create the destination folder.");
    if (result.failed > 0)
        return QStringLiteral("Exported %1 file(s); %2 failed to copy: %3.")
            .arg(result.done)
            .arg(result.failed)
            .arg(result.failedNames.join(QStringLiteral(", ")));
    if (result.done == 0) return QStringLiteral("Nothing to export");
    return std::nullopt;
}

QString exportDoneText(const ExportResult& result, const QString& destination) {
    return QStringLiteral("Exported %1 file(s) to \u201C%2\u201D")
        .arg(result.done)
        .arg(QDir::toNativeSeparators(destination));
}

}  // namespace kelmora::PersonaFolder
