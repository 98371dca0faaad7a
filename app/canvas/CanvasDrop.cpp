/*
 * Sets a dropped image file as the model's init image after checking its extension and that it
 * decodes. A drop on the stage uses the file where it lies. A drop on the rest of the area first
 * copies the file into the selected project's folder on the work pool, and the coroutine resumes
 * once that copy finishes. projectFolder gives no folder when the project's folder would not lie
 * strictly under the store root, and copyInto then keeps the source path; a failed copy also falls
 * back to it.
 */
#include "CanvasDrop.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent>

#include "app/window/ImportFlow.h"
#include "app/window/WindowContext.h"
#include "kit/GenerationStore.h"
#include "kit/WorkPool.h"

namespace kelmora::CanvasDrop {

namespace {

bool hasExtension(const QString& path, std::initializer_list<const char*> extensions) {
    // The suffix is lower-cased, so "Photo.JPG" matches "jpg".
    const QString ext = QFileInfo(path).suffix().toLower();
    for (const char* e : extensions)
        if (ext == QLatin1String(e)) return true;
    return false;
}

}  // namespace

bool accepts(Target target, const QString& path) {
    // The stage also takes heic and tiff; the area takes only png, jpg, jpeg and webp.
    if (target == Target::stage)
        return hasExtension(path, {"png", "jpg", "jpeg", "heic", "webp", "tiff"});
    return hasExtension(path, {"png", "jpg", "jpeg", "webp"});
}

bool areaTakesDrops(const std::optional<ModelInfo>& model) {
    return model && model->kind == ModelKind::local;
}

QString copyName(const QString& extension) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QStringLiteral("drop_") + uuid.left(6) + QLatin1Char('.') + extension.toLower();
}

std::optional<QString> projectFolder(const GenerationStore& store, const QString& project) {
    const QString root = QDir::cleanPath(store.root());
    const QString folder = QDir::cleanPath(store.projectDir(project));
    // With root "/s", "/s/p" passes, while "/sx" fails on the added slash and "/s" itself is
    // refused.
    if (!folder.startsWith(root + QLatin1Char('/')) || folder == root) return std::nullopt;
    return folder;
}

QString copyInto(const std::optional<QString>& folder, const QString& source) {
    if (!folder) return source;
    // A folder that cannot be made shows as a failed copy.
    QDir().mkpath(*folder);
    const QString target = QDir(*folder).filePath(copyName(QFileInfo(source).suffix()));
    // QFile::copy does not overwrite an existing target, so a name clash also falls back to the
    // source.
    return QFile::copy(source, target) ? target : source;
}

namespace {

// A dropped file named like a picture that the studio can't read (empty, cut short, something
// else renamed) is refused as the importer refuses it, rather than set and reported as set.
bool readable(WindowContext& context, const QString& path) {
    if (QImageReader(path).canRead()) return true;
    context.showToast(importflow::notAnImageText(path));
    return false;
}

}  // namespace

void dropOnStage(WindowContext& context, const QString& path) {
    if (!accepts(Target::stage, path)) return;
    if (!readable(context, path)) return;
    context.model().setInitImagePath(path);
    context.showToast(QStringLiteral("✓ Init image set: ") + QFileInfo(path).fileName() +
                      QStringLiteral(" — write a prompt and generate."));
}

QCoro::Task<> dropOnArea(WindowContext& context, QString path) {
    if (!accepts(Target::area, path)) co_return;
    if (!readable(context, path)) co_return;
    // Watches the window state across the await, so a closed window stops the drop.
    QPointer<WindowState> state(&context.state);
    const std::optional<QString> folder =
        projectFolder(context.model().service().store(), context.model().selectedProject());
    QFuture<QString> copy =
        QtConcurrent::run(&workPool(), [folder, path] { return copyInto(folder, path); });
    const QString used = co_await copy;
    // The window may have closed while the file was copied.
    if (!state) co_return;
    context.model().setInitImagePath(used);
    // The toast names the dropped file, not its copy.
    context.showToast(QStringLiteral("Init image set (img2img): ") + QFileInfo(path).fileName());
}

}  // namespace kelmora::CanvasDrop
