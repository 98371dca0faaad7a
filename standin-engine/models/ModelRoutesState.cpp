/*
 * Models a library of checkpoints, starter downloads and accelerator tiers, held in memory, with
 * small placeholder files written to the models folder in place of weights. Downloads, imports and
 * trainings advance only when their status is read, each read moving them one fixed step, so the
 * client's polling drives them. syncWithDisk() matches the catalogue to the checkpoint folders
 * (the current one and those chosen before) and runs before most reads. The chosen and earlier
 * folders are kept in two small files of the data folder, so the choice outlives a restart.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/EngineContext.h"
#include "kit/FileNaming.h"
#include "models/ModelRoutesState.h"

namespace standin {

namespace {

// Decided by the suffix alone, in any case; the file's contents are never looked at.
bool isModelFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "safetensors" || suffix == "ckpt" || suffix == "pt" || suffix == "bin";
}

// The base family a LoRA was trained for, guessed from its name as the real engine would from
// its header.
// A LoRA's family, named as the studio names the families of its models ("FLUX.1", "SD 1.5"),
// so that a LoRA made for the selected model's family reads as made for it.
std::optional<QString> guessBase(const QString& name) {
    // A name holding "flux2" or "flux.2" also holds "flux", so the more specific markers must be
    // tested before the plain one. For example, "flux2_style" gives FLUX.2 and never reaches the
    // FLUX.1 test.
    const QString n = name.toLower();
    if (n.contains("flux_2") || n.contains("flux.2") || n.contains("flux2"))
        return QStringLiteral("FLUX.2");
    if (n.contains("flux")) return QStringLiteral("FLUX.1");
    if (n.contains("sdxl") || n.contains("xl")) return QStringLiteral("SDXL");
    if (n.contains("sd15") || n.contains("sd1")) return QStringLiteral("SD 1.5");
    return std::nullopt;
}

int imageCount(const QString& dir) {
    int count = 0;
    // Counts image files by extension in the folder itself only. Subfolders are not walked.
    QDirIterator it(dir, {"*.png", "*.jpg", "*.jpeg", "*.webp"}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

}  // namespace

// Fills the catalogue, restores the chosen and earlier models folders from their files, and
// creates the folders. It then matches the catalogue to the disk; syncWithDisk must come last,
// once the folders are known.
ModelLibrary::ModelLibrary(EngineContext& ctx)
    : m_ctx(ctx),
      m_modelsDir(QDir(ctx.dataDir()).filePath("models")),
      m_modelsDirFile(QDir(ctx.dataDir()).filePath("models-dir")),
      m_earlierModelsDirsFile(QDir(ctx.dataDir()).filePath("models-dirs-earlier")) {
    // Download sizes agree with the memory estimate the library shows for the same name.
    // Image checkpoints are among the engine's image models once downloaded, so a download the
    // library selects can be generated with; the canny control model is a built-in model already.
    m_checkpoints = {
        {"sdxl_base_1.0.safetensors", "SDXL Base 1.0", "SDXL", 3236, false, {}, {}, {}, false, 1,
         true},
        {"flux_1_schnell_q8p.ckpt", "FLUX.1 schnell", "FLUX", 12000, false, {}, {}, {}, false, 1,
         true},
        {"sd_v1.5_f16.ckpt", "Stable Diffusion 1.5", "SD1.5", 2048, false, {}, {}, {}, false, 1,
         true},
        {"broken_mirror.ckpt", "Broken Mirror", "SD1.5", 1024, false, {}, {}, {}, true, 1, true},
        {"flux_1_canny_dev_q5p.ckpt", "FLUX.1 Canny [dev]", "FLUX", 8200, false, {}, {}, {}, false},
    };
    // What the edit-model set-up, the video models panel and the licence warning need; the big
    // ones arrive in several files.
    auto offered = [](QString ckpt, QString label, QString family, int totalMB, int parts) {
        Checkpoint c;
        c.ckpt = std::move(ckpt);
        c.label = std::move(label);
        c.family = std::move(family);
        c.totalMB = totalMB;
        c.parts = parts;
        return c;
    };
    m_checkpoints += {
        offered("qwen_image_edit_2511_q6p.ckpt", "Qwen-Image-Edit 2511", "Qwen", 15360, 3),
        offered("wan_v2.1_1.3b_480p_q8p.ckpt", "Wan 2.1 T2V 1.3B 480p", "Official", 1450, 1),
        offered("ltx_2_19b_distilled_q6p.ckpt", "LTX-2 19B Distilled", "Official", 21146, 2),
        offered("flux_1_dev_q8p.ckpt", "FLUX.1 [dev]", "FLUX", 12000, 1),
    };
    // The pointer is used unchecked, so every name here must match an entry added above.
    for (const char* image : {"qwen_image_edit_2511_q6p.ckpt", "flux_1_dev_q8p.ckpt"})
        findCheckpoint(QString::fromLatin1(image))->imageModel = true;
    // What the home page's built-in setup kits use; the image ones become engine models once
    // downloaded.
    auto imageModel = [&offered](QString ckpt, QString label, QString family, int totalMB) {
        Checkpoint c = offered(std::move(ckpt), std::move(label), std::move(family), totalMB, 1);
        c.imageModel = true;
        return c;
    };
    m_checkpoints += {
        imageModel("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo 1.0", "Z-Image", 6144),
        imageModel("juggernaut_xl_ragnarok_q6p_q8p.ckpt", "Juggernaut XL Ragnarok", "SDXL", 6656),
        imageModel("animagine_xl_v3.1_q6p_q8p.ckpt", "Animagine XL 3.1", "SDXL", 6656),
        imageModel("disney_pixar_cartoon_type_b_q6p_q8p.ckpt", "Disney Pixar Cartoon Type B",
                   "SD1.5", 2048),
        offered("wan_v2.2_5b_ti2v_q8p.ckpt", "Wan 2.2 TI2V 5B", "Official", 5120, 1),
    };
    // As above, each name must already be in the catalogue before it is marked as a video model.
    for (const char* video : {"wan_v2.1_1.3b_480p_q8p.ckpt", "ltx_2_19b_distilled_q6p.ckpt",
                              "wan_v2.2_5b_ti2v_q8p.ckpt"})
        findCheckpoint(QString::fromLatin1(video))->videoModel = true;
    // Each starter is tied to a catalogue checkpoint through starterCheckpoint(). Its size is in
    // whole gigabytes, its progress in megabytes, and it starts idle.
    m_starters = {
        {"z-image-turbo", "Z-Image Turbo", 6, 0, "idle"},
        {"flux-schnell", "FLUX.1 schnell", 12, 0, "idle"},
    };
    // Both tiers start uninstalled and are set from the disk below, once the LoRA folder is known.
    m_fastInstalled = {{"fast", false}, {"turbo", false}};
    QFile remembered(m_modelsDirFile);
    if (remembered.open(QIODevice::ReadOnly)) {
        const QString dir = QString::fromUtf8(remembered.readAll()).trimmed();
        // A remembered folder is taken only when it is absolute; otherwise the data folder's
        // "models" stays.
        if (QDir::isAbsolutePath(dir)) m_modelsDir = QDir::cleanPath(dir);
    }
    QFile earlier(m_earlierModelsDirsFile);
    if (earlier.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(earlier.readAll()).split(u'\n')) {
            const QString dir = QDir::cleanPath(line.trimmed());
            // Each line is cleaned, and a relative line, an empty line, the current folder or a
            // repeat is dropped. Each earlier folder therefore appears once and never equals the
            // current one.
            if (QDir::isAbsolutePath(dir) && dir != m_modelsDir &&
                !m_earlierModelsDirs.contains(dir))
                m_earlierModelsDirs.append(dir);
        }
    }
    // Both folders exist before any listing, so a later listing finds an empty folder rather than
    // none.
    QDir().mkpath(checkpointsDir());
    QDir().mkpath(lorasDir());
    for (const QString& tier : m_fastInstalled.keys())
        m_fastInstalled[tier] =
            QFileInfo(QDir(lorasDir()).filePath(tier + "_accelerator_lora.safetensors")).isFile();
    syncWithDisk();
}

// An unknown id gives an empty name. No checkpoint has that name, so lookups with it find nothing.
QString ModelLibrary::starterCheckpoint(const QString& starterID) {
    if (starterID == QStringLiteral("z-image-turbo")) return "z_image_turbo_1.0_q6p.ckpt";
    if (starterID == QStringLiteral("flux-schnell")) return "flux_1_schnell_q8p.ckpt";
    return {};
}

// Writes the placeholder only when no checkpoint folder holds the file yet, and then it goes to
// the current folder. It then marks the entry done at full size and clears any past error.
void ModelLibrary::markDownloaded(Checkpoint& c) {
    const QString path = checkpointPath(c.ckpt);
    if (!QFileInfo(path).isFile()) writePlaceholder(path, c.ckpt.toUtf8());
    c.status = QStringLiteral("done");
    c.error.reset();
    c.sizeMB = c.totalMB;
    c.downloaded = true;
}

void ModelLibrary::syncWithDisk() {
    // Walks backwards, so removeAt does not skip the entry that follows a removed one.
    for (qsizetype i = m_checkpoints.size() - 1; i >= 0; --i) {
        Checkpoint& c = m_checkpoints[i];
        // A download in progress is left alone; its file only appears once markDownloaded runs.
        if (c.status == QStringLiteral("downloading")) continue;
        const bool onDisk = QFileInfo(checkpointPath(c.ckpt)).isFile();
        // An imported model is its file: without it, it leaves the list.
        if (!onDisk && c.family == QStringLiteral("Imported")) {
            m_checkpoints.removeAt(i);
            continue;
        }
        // Only a change in presence touches the entry. An error status therefore survives a sync
        // while nothing changes on disk.
        if (onDisk == c.downloaded) continue;
        c.downloaded = onDisk;
        if (onDisk) {
            c.sizeMB = c.totalMB;
        } else {
            // The file is gone, so the entry loses its status and size along with its downloaded
            // mark.
            c.status.reset();
            c.sizeMB.reset();
        }
    }
    QFileInfoList files;
    // The current folder comes first and earlier folders follow, with files in name order within
    // each folder.
    for (const QString& folder : checkpointFolders())
        files += QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        // A file name the catalogue already holds is not added again. The same name in two folders
        // therefore gives one entry.
        if (!isModelFile(f.filePath()) || findCheckpoint(f.fileName())) continue;
        Checkpoint c;
        c.ckpt = f.fileName();
        c.label = f.completeBaseName();
        c.family = QStringLiteral("Imported");
        // Whole megabytes with a floor of 1: a 300 KB file gives 0 and is shown as 1, and a 2.5 MB
        // file gives 2.
        c.totalMB = int(qMax<qint64>(1, f.size() / (1024 * 1024)));
        c.sizeMB = c.totalMB;
        c.downloaded = true;
        c.imageModel = true;
        m_checkpoints.append(c);
    }
}

QString ModelLibrary::modelsDir() const {
    std::lock_guard lock(m_mutex);
    return m_modelsDir;
}

// Refuses a relative path or one that cannot be created, before taking the lock. It then records
// the choice on disk and syncs the catalogue at once.
bool ModelLibrary::setModelsDir(const QString& path) {
    if (!QDir::isAbsolutePath(path) || !QDir().mkpath(path)) return false;
    std::lock_guard lock(m_mutex);
    const QString chosen = QDir::cleanPath(path);
    // The folder left keeps its downloaded models: they stay listed as downloaded from there.
    if (chosen != m_modelsDir) {
        // The folder being left moves to the front of the earlier list, exactly once, so its
        // copies are found first among the earlier folders.
        m_earlierModelsDirs.removeAll(m_modelsDir);
        m_earlierModelsDirs.prepend(m_modelsDir);
    }
    // A folder cannot be both current and earlier, so choosing a folder used before takes it back
    // out of the earlier list.
    m_earlierModelsDirs.removeAll(chosen);
    m_modelsDir = chosen;
    QDir().mkpath(checkpointsDir());
    QDir().mkpath(lorasDir());
    // Both files are written through save files, so a reader sees the old text or the new, never a
    // part.
    QSaveFile remembered(m_modelsDirFile);
    if (remembered.open(QIODevice::WriteOnly)) {
        remembered.write(m_modelsDir.toUtf8());
        remembered.commit();
    }
    QSaveFile earlier(m_earlierModelsDirsFile);
    if (earlier.open(QIODevice::WriteOnly)) {
        earlier.write(m_earlierModelsDirs.join(u'\n').toUtf8());
        earlier.commit();
    }
    syncWithDisk();
    return true;
}

QString ModelLibrary::checkpointsDir() const {
    std::lock_guard lock(m_mutex);
    return QDir(m_modelsDir).filePath("checkpoints");
}

QStringList ModelLibrary::checkpointFolders() const {
    std::lock_guard lock(m_mutex);
    // The current folder is always first, and checkpointPath falls back to it.
    QStringList out{checkpointsDir()};
    for (const QString& dir : m_earlierModelsDirs) out.append(QDir(dir).filePath("checkpoints"));
    return out;
}

// Gives the first folder that holds the file. Otherwise it gives the path in the current folder,
// so new files land there.
QString ModelLibrary::checkpointPath(const QString& ckpt) const {
    const QStringList folders = checkpointFolders();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(ckpt);
        if (QFileInfo(path).isFile()) return path;
    }
    return QDir(folders.first()).filePath(ckpt);
}

QString ModelLibrary::lorasDir() const {
    std::lock_guard lock(m_mutex);
    return QDir(m_modelsDir).filePath("loras");
}

void ModelLibrary::writePlaceholder(const QString& path, const QByteArray& tag) const {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("kelmora-standin " + tag + "\n");
}

// The pointer leads into m_checkpoints and holds only until the list changes, for example through
// syncWithDisk's append or removeAt.
ModelLibrary::Checkpoint* ModelLibrary::findCheckpoint(const QString& ckpt) {
    for (Checkpoint& c : m_checkpoints)
        if (c.ckpt == ckpt) return &c;
    return nullptr;
}

// ---- checkpoints -----------------------------------------------------------------------------

QJsonValue ModelLibrary::listCheckpoints() {
    std::lock_guard lock(m_mutex);
    // Syncing first means a file added or removed outside the engine shows up before the rows are
    // built.
    syncWithDisk();
    QJsonArray rows;
    for (Checkpoint& c : m_checkpoints) {
        if (c.status == QStringLiteral("downloading")) {
            // A quarter of the file arrives between two list reads.
            const int next = c.sizeMB.value_or(0) + c.totalMB / 4;
            // A failing entry turns to error once half is reached. With 1024 MB that happens on
            // the second read, at 512, and the entry advances no further.
            if (c.failsMidway && next >= c.totalMB / 2) {
                c.status = QStringLiteral("error");
                c.error = QStringLiteral("Checksum mismatch: the download was corrupted.");
            } else if (next >= c.totalMB) {
                markDownloaded(c);
            } else {
                c.sizeMB = next;
            }
        }
        QJsonObject row{{"ckpt", c.ckpt},
                        {"label", c.label},
                        {"family", c.family},
                        {"downloaded", c.downloaded},
                        {"total_mb", c.totalMB}};
        if (c.status) row.insert("status", *c.status);
        if (c.error) row.insert("error", *c.error);
        if (c.sizeMB) row.insert("size_mb", *c.sizeMB);
        if (c.downloaded) row.insert("file", c.ckpt);
        if (c.status == QStringLiteral("downloading") && c.parts > 1) {
            const int done = c.sizeMB.value_or(0);
            // The part is the share done times the part count, plus 1, capped at the count. For
            // 15360 MB in 3 parts with 7680 done, 7680*3/15360+1 gives part 2 and pct 50.
            const int part = qMin(c.parts, done * c.parts / c.totalMB + 1);
            row.insert("file", QStringLiteral("%1/%2").arg(part).arg(c.parts));
            row.insert("pct", done * 100 / c.totalMB);
        }
        rows.append(row);
    }
    return rows;
}

QJsonArray ModelLibrary::checkpointModels() {
    std::lock_guard lock(m_mutex);
    syncWithDisk();
    QJsonArray rows;
    // Only downloaded image models are offered, each with the same fixed "negative" and
    // "use_guidance" flags set true.
    for (const Checkpoint& c : m_checkpoints)
        if (c.imageModel && c.downloaded)
            rows.append(QJsonObject{
                {"id", c.ckpt}, {"label", c.label}, {"negative", true}, {"use_guidance", true}});
    return rows;
}

std::optional<QString> ModelLibrary::startCheckpointDownload(const QString& ckpt) {
    std::lock_guard lock(m_mutex);
    Checkpoint* c = findCheckpoint(ckpt);
    if (!c) return QStringLiteral("Unknown model: %1").arg(ckpt);
    // Asking to download a model that is already downloaded changes nothing and succeeds.
    if (c->downloaded) return std::nullopt;
    // Marked before the reply, so the list read that follows already shows it.
    c->status = QStringLiteral("downloading");
    c->error.reset();
    c->sizeMB = 0;
    return std::nullopt;
}

std::optional<QString> ModelLibrary::cancelCheckpointDownload(const QString& ckpt) {
    std::lock_guard lock(m_mutex);
    Checkpoint* c = findCheckpoint(ckpt);
    if (!c) return QStringLiteral("Unknown model: %1").arg(ckpt);
    if (c->status != QStringLiteral("downloading"))
        return QStringLiteral("No download is running for %1.").arg(ckpt);
    // Cancelling drops the progress; no file is written before completion, so there is nothing to
    // remove.
    c->status.reset();
    c->sizeMB.reset();
    return std::nullopt;
}

std::optional<QString> ModelLibrary::deleteCheckpoint(const QString& ckpt) {
    std::lock_guard lock(m_mutex);
    Checkpoint* c = findCheckpoint(ckpt);
    if (!c) return QStringLiteral("Unknown model: %1").arg(ckpt);
    if (!c->downloaded) return QStringLiteral("%1 is not downloaded.").arg(ckpt);
    // Every copy goes, in the chosen folder and in the folders chosen before.
    for (const QString& folder : checkpointFolders()) QFile::remove(QDir(folder).filePath(c->ckpt));
    c->downloaded = false;
    c->status.reset();
    c->sizeMB.reset();
    syncWithDisk();  // an imported model leaves the list with its file
    return std::nullopt;
}

// ---- LoRAs -----------------------------------------------------------------------------------

QJsonValue ModelLibrary::listLoras() const {
    std::lock_guard lock(m_mutex);
    QJsonArray rows;
    // Lists only the current LoRA folder, not the LoRA folders of earlier models folders.
    const QFileInfoList files = QDir(lorasDir()).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        QJsonObject row{{"file", f.fileName()},
                        {"size_mb", int(qMax<qint64>(1, f.size() / (1024 * 1024)))}};
        if (auto base = guessBase(f.fileName())) row.insert("base", *base);
        rows.append(row);
    }
    return rows;
}

std::variant<QJsonObject, QString> ModelLibrary::importLora(const QString& path) {
    const QFileInfo info(path);
    // The path is checked before the lock is taken. A relative path is answered as not found even
    // if it names a file.
    if (!info.isAbsolute() || !info.isFile()) return QStringLiteral("File not found: %1").arg(path);
    if (!isModelFile(path)) return QStringLiteral("Not a LoRA file: %1").arg(info.fileName());
    std::lock_guard lock(m_mutex);
    const QString target = QDir(lorasDir()).filePath(info.fileName());
    // A file already in the LoRA folder is imported as it is: removing the target first would
    // delete the very file being imported. Otherwise the copy is made whole beside the target
    // before it replaces anything, so a failed copy leaves an earlier import in place.
    if (info.canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        const QString partial = target + QStringLiteral(".importing");
        // A leftover partial copy is cleared first, because QFile::copy does not overwrite an
        // existing file.
        QFile::remove(partial);
        if (!QFile::copy(path, partial)) {
            QFile::remove(partial);
            return QStringLiteral("Cannot copy %1.").arg(info.fileName());
        }
        // The target is removed just before the rename, because QFile::rename does not replace an
        // existing file.
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            return QStringLiteral("Cannot copy %1.").arg(info.fileName());
        }
    }
    QJsonObject reply{{"file", info.fileName()}};
    if (auto base = guessBase(info.fileName())) reply.insert("base", *base);
    return reply;
}

std::optional<QString> ModelLibrary::deleteLora(const QString& file) {
    // Anything but a bare name is refused before a path is built from it.
    if (!kelmora::FileNaming::isBareName(file)) return QStringLiteral("Invalid file name.");
    std::lock_guard lock(m_mutex);
    const QString path = QDir(lorasDir()).filePath(file);
    if (!QFileInfo(path).isFile()) return QStringLiteral("LoRA not found: %1").arg(file);
    if (!QFile::remove(path)) return QStringLiteral("Cannot delete %1.").arg(file);
    return std::nullopt;
}

// ---- long jobs -------------------------------------------------------------------------------

void ModelLibrary::finishJob(Job& job) {
    // A failing job ends in error with code 1. It logs no finish and does not run onDone, so it
    // produces no file.
    if (job.willFail) {
        job.status = QStringLiteral("error");
        job.returncode = 1;
        return;
    }
    job.status = QStringLiteral("done");
    job.returncode = 0;
    job.log += QStringLiteral("Finished: %1\n").arg(job.produced);
    if (job.onDone) job.onDone();
}

QJsonValue ModelLibrary::advanceJob(std::optional<Job>& job) {
    if (!job) return QJsonValue(QJsonValue::Null);
    if (job->status == QStringLiteral("running")) {
        // The logged step is 4 minus the reads left: with 3 left it logs step 1. The read that
        // brings the count to 0 finishes the job.
        job->log += QStringLiteral("step %1\n").arg(4 - job->readsLeft);
        if (--job->readsLeft <= 0) finishJob(*job);
    }
    // A job that is done, failed or cancelled is reported unchanged on every later read.
    QJsonObject out{{"status", job->status}, {"log", job->log}};
    if (job->returncode) out.insert("returncode", *job->returncode);
    if (job->status == QStringLiteral("done") && !job->produced.isEmpty())
        out.insert("produced", job->produced);
    return out;
}

std::optional<QString> ModelLibrary::startImport(const QString& path, const QString& name) {
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile()) return QStringLiteral("File not found: %1").arg(path);
    if (!isModelFile(path))
        return QStringLiteral("Unsupported model format: %1").arg(info.suffix());
    std::lock_guard lock(m_mutex);
    // Only a running import blocks a new one; a finished or failed import is replaced.
    if (m_import && m_import->status == QStringLiteral("running"))
        return QStringLiteral("An import is already running.");
    const QString label = name.isEmpty() ? info.completeBaseName() : name;
    // The label is lowered, and each run of other characters becomes one "_". "My Model v2" gives
    // "my_model_v2.ckpt".
    const QString ckpt = label.toLower().replace(QRegularExpression("[^a-z0-9]+"), "_") + ".ckpt";
    Job job;
    job.produced = ckpt;
    job.log = QStringLiteral("Converting %1\n").arg(info.fileName());
    // An empty file cannot be converted: the job starts and then fails, as a bad file would.
    if (info.size() == 0) {
        job.willFail = true;
        job.log += QStringLiteral("Error: the file holds no weights.\n");
    }
    // onDone runs inside a later status read, under the lock that read already holds, so it may
    // change m_checkpoints directly.
    job.onDone = [this, ckpt, label] {
        writePlaceholder(QDir(checkpointsDir()).filePath(ckpt), ckpt.toUtf8());
        // A name already in the catalogue keeps its entry; only its placeholder file is rewritten.
        if (findCheckpoint(ckpt)) return;
        // An imported checkpoint is an image model like any downloaded one.
        Checkpoint c;
        c.ckpt = ckpt;
        c.label = label;
        c.family = QStringLiteral("Imported");
        // Sized at 1 MB, the same floor the disk scan gives a small file.
        c.totalMB = 1;
        c.sizeMB = 1;
        c.downloaded = true;
        c.imageModel = true;
        m_checkpoints.append(c);
    };
    m_import = job;
    return std::nullopt;
}

QJsonValue ModelLibrary::importStatus() {
    std::lock_guard lock(m_mutex);
    return advanceJob(m_import);
}

std::optional<QString> ModelLibrary::startTraining(const QJsonObject& body) {
    const QString base = body.value("base").toString();
    const QString dataset = body.value("dataset").toString();
    const QString name = body.value("name").toString();
    const int steps = body.value("steps").toInt();
    const bool dryRun = body.value("dry_run").toBool();
    // The name becomes the LoRA's file name: letters, digits, "_" and "-" only.
    static const QRegularExpression allowedName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The name, dataset and step checks all run before the lock and before the base model is
    // looked up.
    if (!allowedName.match(name).hasMatch())
        return QStringLiteral("Name the LoRA with 1–64 letters, digits, _ or -.");
    if (!QDir::isAbsolutePath(dataset) || !QFileInfo(dataset).isDir())
        return QStringLiteral("Dataset folder not found: %1").arg(dataset);
    if (steps < 1) return QStringLiteral("Steps must be at least 1.");
    std::lock_guard lock(m_mutex);
    if (m_train && m_train->status == QStringLiteral("running"))
        return QStringLiteral("A training run is already in progress.");
    const Checkpoint* c = findCheckpoint(base);
    // The base is found by its checkpoint file name and must be downloaded.
    if (!c || !c->downloaded) return QStringLiteral("Base model not downloaded: %1").arg(base);
    Job job;
    // The images are counted once, when the run starts. A folder with none gives a job that runs
    // its steps and then fails.
    const int images = imageCount(dataset);
    job.log = QStringLiteral("Training %1 on %2 images\n").arg(name).arg(images);
    if (images == 0) {
        job.willFail = true;
        job.log += QStringLiteral("Error: no images found in the dataset folder.\n");
    }
    // A dry run still logs its steps but produces no file and has no onDone.
    if (!dryRun) {
        job.produced = name + ".safetensors";
        const QString target = QDir(lorasDir()).filePath(job.produced);
        // Finishing writes the LoRA placeholder, replacing any LoRA of the same name in the
        // current folder.
        job.onDone = [this, target, name] { writePlaceholder(target, name.toUtf8()); };
    }
    m_train = job;
    return std::nullopt;
}

QJsonValue ModelLibrary::trainStatus() {
    std::lock_guard lock(m_mutex);
    return advanceJob(m_train);
}

void ModelLibrary::cancelTraining() {
    std::lock_guard lock(m_mutex);
    // Only a running job is cancelled. Once cancelled it no longer runs, so status reads leave it
    // unchanged and a new training may start.
    if (m_train && m_train->status == QStringLiteral("running")) {
        m_train->status = QStringLiteral("cancelled");
        m_train->log += QStringLiteral("Cancelled.\n");
    }
}

// ---- starter catalogue and speed tiers ---------------------------------------------------------

QJsonObject ModelLibrary::starterCatalog() {
    std::lock_guard lock(m_mutex);
    syncWithDisk();
    QJsonArray models;
    for (const Starter& s : m_starters) {
        // A starter counts as downloaded exactly when its catalogue checkpoint does.
        const Checkpoint* c = findCheckpoint(starterCheckpoint(s.id));
        models.append(QJsonObject{{"id", s.id},
                                  {"label", s.label},
                                  {"gb", s.gb},
                                  {"downloaded", c && c->downloaded}});
    }
    return {{"models", models}};
}

std::optional<QString> ModelLibrary::startStarterDownload(const QString& id) {
    std::lock_guard lock(m_mutex);
    syncWithDisk();
    for (Starter& s : m_starters)
        if (s.id == id) {
            const Checkpoint* c = findCheckpoint(starterCheckpoint(s.id));
            // A starter whose checkpoint is already downloaded is done at once, at full size, with
            // no reads needed.
            if (c && c->downloaded) {
                s.status = QStringLiteral("done");
                s.mb = s.gb * 1024;
            } else {
                s.status = QStringLiteral("downloading");
                s.mb = 0;
            }
            return std::nullopt;
        }
    return QStringLiteral("Unknown model: %1").arg(id);
}

std::optional<QJsonObject> ModelLibrary::starterStatus(const QString& id) {
    std::lock_guard lock(m_mutex);
    syncWithDisk();
    for (Starter& s : m_starters) {
        if (s.id != id) continue;
        const Checkpoint* onDisk = findCheckpoint(starterCheckpoint(s.id));
        // A checkpoint that reached the disk another way, through the catalogue download or by
        // hand, marks a starter that is not downloading as done.
        if (s.status != QStringLiteral("downloading") && onDisk && onDisk->downloaded) {
            s.status = QStringLiteral("done");
            s.mb = s.gb * 1024;
        }
        if (s.status == QStringLiteral("downloading")) {
            // Each read adds a third of the size. 6 GB is 6144 MB, so it goes 2048, 4096, and then
            // 6144 on the third read, which completes it.
            s.mb += s.gb * 1024 / 3;
            if (s.mb >= s.gb * 1024) {
                s.mb = s.gb * 1024;
                s.status = QStringLiteral("done");
                // The starter is the catalogue's checkpoint: its file lands with the others.
                if (Checkpoint* c = findCheckpoint(starterCheckpoint(s.id))) markDownloaded(*c);
            }
        }
        QJsonObject out{{"status", s.status}};
        // An idle starter has made no progress, so its reply carries no "mb".
        if (s.status != QStringLiteral("idle")) out.insert("mb", s.mb);
        return out;
    }
    return std::nullopt;
}

QJsonObject ModelLibrary::fastStatus() const {
    std::lock_guard lock(m_mutex);
    auto tier = [&](const QString& name, int size, int steps, double cfg) {
        return QJsonObject{{"installed", m_fastInstalled.value(name)},
                           {"size_mb", size},
                           {"file", name + "_accelerator_lora.safetensors"},
                           {"steps", steps},
                           {"cfg", cfg},
                           {"weight", 1.0}};
    };
    // Both tiers have fixed file names, sizes, steps and cfg values; only "installed" comes from
    // state.
    return {{"fast", tier("fast", 380, 8, 2.0)}, {"turbo", tier("turbo", 390, 4, 1.0)}};
}

std::optional<QString> ModelLibrary::ensureFast(const QString& tier) {
    std::lock_guard lock(m_mutex);
    if (!m_fastInstalled.contains(tier)) return QStringLiteral("Unknown accelerator: %1").arg(tier);
    // Writes the accelerator file whether or not it exists, so the tier reads installed from now
    // on and after a restart.
    writePlaceholder(QDir(lorasDir()).filePath(tier + "_accelerator_lora.safetensors"),
                     tier.toUtf8());
    m_fastInstalled[tier] = true;
    return std::nullopt;
}

// ---- storage ---------------------------------------------------------------------------------

QJsonObject ModelLibrary::storage() const {
    std::lock_guard lock(m_mutex);
    QJsonArray items;
    qint64 total = 0;
    QStringList listed;
    // Links are never listed: what the list names is a file of the engine's own folders.
    // A file is filed under what its model is: a video model of the catalogue under video, any
    // other checkpoint (an imported one too) under image.
    struct Group {
        QString category, usage;
    };
    auto add = [&](const QString& dirPath, const std::function<Group(const QString&)>& group,
                   const std::function<bool(const QString&)>& inUse) {
        // Only files are listed, and links are left out by QDir::NoSymLinks.
        const QFileInfoList files =
            QDir(dirPath).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& f : files) {
            const Group g = group(f.fileName());
            items.append(QJsonObject{{"label", f.fileName()},
                                     {"bytes", f.size()},
                                     {"path", f.absoluteFilePath()},
                                     {"category", g.category},
                                     {"usage", g.usage},
                                     {"in_use", inUse(f.fileName())}});
            total += f.size();
            listed.append(f.absoluteFilePath());
        }
    };
    // A file named as a catalogue video model is filed under video. Every other file, including
    // names the catalogue does not know, goes under image.
    const auto checkpointGroup = [this](const QString& file) {
        for (const Checkpoint& c : m_checkpoints)
            if (c.ckpt == file && c.videoModel) return Group{"video", "Video generation"};
        return Group{"image", "Image generation"};
    };
    for (const QString& folder : checkpointFolders())
        add(folder, checkpointGroup, [](const QString&) { return true; });
    // A LoRA is in use once a render has applied it.
    add(
        lorasDir(),
        [](const QString&) {
            return Group{"image", "LoRA"};
        },
        [&](const QString& file) { return m_ctx.loraUsed(file); });
    // The paths are remembered, so deleteStorageItem accepts only a path that the latest listing
    // showed.
    m_listedStorage = listed;
    return {{"total_bytes", total}, {"items", items}};
}

std::optional<QString> ModelLibrary::deleteStorageItem(const QString& path) {
    std::lock_guard lock(m_mutex);
    // Only what the storage list showed may go: a path from anywhere else is refused, so a
    // request cannot delete files outside the engine's own folders.
    const QString clean = QFileInfo(path).absoluteFilePath();
    if (!QDir::isAbsolutePath(path) || !m_listedStorage.contains(clean))
        return QStringLiteral("Not a storage item: %1").arg(path);
    // The file may have been swapped for a link, or its folder for a link elsewhere, since the
    // list was read; then it is no longer the engine's own file.
    const QFileInfo info(clean);
    // The containing folder is resolved through links and compared with the LoRA folder and each
    // checkpoint folder, each resolved the same way.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    bool ownFolder = folder == QFileInfo(lorasDir()).canonicalFilePath();
    for (const QString& checkpoints : checkpointFolders())
        ownFolder = ownFolder || folder == QFileInfo(checkpoints).canonicalFilePath();
    if (info.isSymLink() || !info.isFile() || !ownFolder)
        return QStringLiteral("Not a storage item: %1").arg(path);
    if (!QFile::remove(clean)) return QStringLiteral("Cannot delete %1.").arg(path);
    // Dropped from the remembered list, so the same path is refused until a new listing shows it
    // again.
    m_listedStorage.removeAll(clean);
    // A checkpoint whose file went is no longer downloaded (unless another folder holds a copy).
    syncWithDisk();
    return std::nullopt;
}

}  // namespace standin
