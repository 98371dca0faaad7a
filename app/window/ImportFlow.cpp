#include "ImportFlow.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <filesystem>

#include "WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineError.h"
#include "engine/core/LoRAFile.h"

namespace kelmora::importflow {

bool acceptable(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return false;
    std::error_code error;
    // A link to a regular file is fine; devices, pipes and folders are not.
    return std::filesystem::is_regular_file(
        std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

void finish(WindowContext& context, ImportKind kind, const QString& path) {
    if (!acceptable(path)) {
        context.showToast(QStringLiteral("Choose a file to import."));
        return;
    }
    switch (kind) {
        case ImportKind::initImage:
            // A name typed into the file dialog passes its image filter: a file that holds no
            // picture is turned away here, not shown as an empty input image.
            if (!QImageReader(path).canRead()) {
                context.showToast(notAnImageText(path));
                return;
            }
            context.model().setInitImagePath(path);
            break;
        case ImportKind::lora:
            importLoRA(context, path);
            break;
        case ImportKind::model:
            importModel(context, path);
            break;
    }
}

QString notAnImageText(const QString& path) {
    return QStringLiteral(
               "“%1” isn't an image the studio can read — choose a PNG, JPEG or "
               "WebP picture.")
        .arg(QFileInfo(path).fileName());
}

QString loraNameTakenText(const QString& file) {
    return QStringLiteral(
               "“%1” is already in the library — rename the file to import it "
               "alongside, or delete that LoRA in Storage first.")
        .arg(file);
}

QString modelNameTakenText(const QString& label) {
    return QStringLiteral(
               "“%1” is already in the library — rename the file to import it "
               "alongside, or delete that model in Storage first.")
        .arg(label);
}

QCoro::Task<> importLoRA(WindowContext& context, QString path) {
    // The window outlives its imports' state: the context is owned by the root view, whose
    // engine client lives as long as the application.
    EngineClient& engine = context.engine();
    ToastState& toast = context.state.toast();
    toast.showToast(QStringLiteral("Importing LoRA…"));
    // The library as it is now: the import would write over a LoRA of the same file name (one
    // the user trained, say), which is kept instead.
    co_await engine.refreshLoras();
    if (const std::optional<QString> held = LoRAFile::named(engine.loras(), path)) {
        toast.showToast(loraNameTakenText(*held));
        co_return;
    }
    const auto base = co_await engine.importLoRA(path);
    if (base)
        toast.showToast(QStringLiteral("✓ LoRA added (base: %1). Select a DT model and enable it "
                                       "from Settings → LoRA.")
                            .arg(*base));
    else
        toast.showToast(QStringLiteral("LoRA import failed."));
}

QCoro::Task<> importModel(WindowContext& context, QString path) {
    EngineClient& engine = context.engine();
    ToastState& toast = context.state.toast();
    AppContext& app = context.app;
    toast.showToast(QStringLiteral("Importing model… (conversion may take a while)"));
    const QString name = QFileInfo(path).completeBaseName();
    // The library as it is now: the import would write over a model filed under the same name,
    // which is kept instead.
    co_await engine.refreshDTModels();
    if (const std::optional<QString> held = DTModel::named(engine.dtModels(), name)) {
        toast.showToast(modelNameTakenText(*held));
        co_return;
    }
    QJsonObject body{{QStringLiteral("path"), path}, {QStringLiteral("name"), name}};
    try {
        co_await engine.post(QStringLiteral("/api/dt/models/import"), body);
    } catch (const EngineError& e) {
        // The engine refused to start: nothing runs, so there is nothing to follow.
        toast.showToast(QStringLiteral("Could not start the import… %1").arg(e.detail()));
        co_return;
    } catch (const std::exception&) {
        toast.showToast(engine.online()
                            ? QStringLiteral("Could not start the import… (connection).")
                            : EngineClient::offlineText());
        co_return;
    }
    // The engine took the request, so the status it reports from now on is this import's, and a
    // small file may well be converted before the first read: "done" is a success whether or not
    // "running" was ever seen.
    co_await engine.pollImport();
    // Every model list follows: the library's rows and the pickers.
    co_await app.refreshModelLists();
    const bool done =
        engine.importStatus() && engine.importStatus()->status == QStringLiteral("done");
    toast.showToast(done ? QStringLiteral("✓ Model added. Pick it from Settings → Model.")
                         : QStringLiteral("Model import failed (check the log)."));
}

}  // namespace kelmora::importflow
