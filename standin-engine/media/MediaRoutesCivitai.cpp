// Civitai without the internet: the search answers from a small built-in catalogue with a
// picture of each model served by the engine itself, and a download of one of the catalogue's
// files writes a placeholder model file into the engine's models folder over a few status
// reads. No address is ever fetched, and nothing outside the catalogue is downloaded.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>
#include <QUrl>
#include <mutex>

#include "core/PlaceholderImage.h"
#include "kit/FileNaming.h"
#include "media/MediaRoutes.h"

namespace standin {

namespace {

// sizeMB sets both the size_mb in the replies and the length of the simulated download. fp and
// precision are empty for the LoRAs and are then left out of the JSON.
struct CatalogueFile {
    QString name;
    int sizeMB;
    QString fp;
    QString precision;
    QString format;
    bool primary;
};

// The version id is the number that appears in each of its files' download addresses.
struct CatalogueVersion {
    qint64 id;
    QString name;
    QString base;
    QList<CatalogueFile> files;
};

// The id is used in the thumbnail path and is what findById looks up.
struct CatalogueModel {
    qint64 id;
    QString name;
    QString type;  // "Checkpoint" or "LORA", as Civitai names them
    bool nsfw;
    QList<CatalogueVersion> versions;  // newest first; the first file of the first is the default
};

// The file name is percent-encoded, so a space becomes %20. findByUrl compares request addresses
// with this exact string, so any other spelling of the same address is not found.
QString downloadUrl(qint64 versionId, const QString& file) {
    return QStringLiteral("https://civitai.com/api/download/models/%1?file=%2")
        .arg(versionId)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(file)));
}

// Built once on first use and never changed, so pointers into it stay valid for the whole run.
// Every model in the table has at least one version and every version at least one file, which
// modelJson and matches rely on when they call first().
const QList<CatalogueModel>& catalogue() {
    static const QList<CatalogueModel> models = {
        {4201,
         "Juggernaut XL",
         "Checkpoint",
         false,
         {{42011,
           "Ragnarok",
           "SDXL 1.0",
           {{"juggernautXL_ragnarok.safetensors", 6776, "fp16", "pruned", "SafeTensor", true},
            {"juggernautXL_ragnarok_fp32.safetensors", 13552, "fp32", "full", "SafeTensor",
             false}}},
          {42010,
           "v9 Lightning",
           "SDXL Lightning",
           {{"juggernautXL_v9Lightning.safetensors", 6776, "fp16", "pruned", "SafeTensor",
             true}}}}},
        {4202,
         "DreamShaper 8",
         "Checkpoint",
         false,
         {{42021,
           "8",
           "SD 1.5",
           {{"dreamshaper_8.safetensors", 2034, "fp16", "pruned", "SafeTensor", true},
            {"dreamshaper_8_inpainting.safetensors", 2034, "fp16", "pruned", "SafeTensor",
             false}}}}},
        {4203,
         "Flux Realism Base",
         "Checkpoint",
         false,
         {{42031,
           "v1.0",
           "Flux.1 D",
           {{"fluxRealism_v10.safetensors", 11623, "fp8", "pruned", "SafeTensor", true}}}}},
        {4204,
         "Velvet Nights XL",
         "Checkpoint",
         true,
         {{42041,
           "v2",
           "SDXL 1.0",
           {{"velvetNightsXL_v2.safetensors", 6938, "fp16", "pruned", "SafeTensor", true}}}}},
        {4301,
         "Film Grain Style",
         "LORA",
         false,
         {{43011,
           "v1.2",
           "SDXL 1.0",
           {{"film_grain_style_v12.safetensors", 218, "", "", "SafeTensor", true}}},
          {43010,
           "v1.0",
           "SD 1.5",
           {{"film_grain_style_v10.safetensors", 144, "", "", "SafeTensor", true}}}}},
        {4302,
         "Watercolor Dreams",
         "LORA",
         false,
         {{43021,
           "v1",
           "Flux.1 D",
           {{"watercolor_dreams_flux.safetensors", 164, "", "", "SafeTensor", true}}}}},
        {4303,
         "Detail Tweaker XL",
         "LORA",
         false,
         {{43031,
           "v1.0",
           "SDXL 1.0",
           {{"detail_tweaker_xl.safetensors", 223, "", "", "SafeTensor", true}}}}},
        {4304,
         "Boudoir Lighting",
         "LORA",
         true,
         {{43041,
           "v1",
           "SDXL 1.0",
           {{"boudoir_lighting_xl.safetensors", 218, "", "", "SafeTensor", true}}}}},
    };
    return models;
}

// The type is always "Model"; fp and precision are added only when set.
QJsonObject fileJson(const CatalogueVersion& v, const CatalogueFile& f) {
    QJsonObject o{{"name", f.name},
                  {"size_mb", f.sizeMB},
                  {"type", "Model"},
                  {"format", f.format},
                  {"download_url", downloadUrl(v.id, f.name)},
                  {"primary", f.primary}};
    if (!f.fp.isEmpty()) o.insert("fp", f.fp);
    if (!f.precision.isEmpty()) o.insert("precision", f.precision);
    return o;
}

// Where the engine serves a model's picture: a path on its own address.
QString thumbPath(qint64 modelId) {
    // The thumbnail route below matches this shape, digits then ".png".
    return QStringLiteral("/api/civitai/thumb/%1.png").arg(modelId);
}

// A linear search over the catalogue; null when no model has that id.
const CatalogueModel* findById(qint64 id) {
    for (const CatalogueModel& m : catalogue())
        if (m.id == id) return &m;
    return nullptr;
}

// The top-level base, size, address and file name all describe the default, the first file of the
// first version. The versions array then lists every version and file.
QJsonObject modelJson(const CatalogueModel& m) {
    const CatalogueVersion& latest = m.versions.first();
    const CatalogueFile& file = latest.files.first();
    QJsonArray versions;
    for (const CatalogueVersion& v : m.versions) {
        QJsonArray files;
        for (const CatalogueFile& f : v.files) files.append(fileJson(v, f));
        versions.append(
            QJsonObject{{"id", v.id}, {"name", v.name}, {"base", v.base}, {"files", files}});
    }
    return QJsonObject{{"id", m.id},
                       {"name", m.name},
                       {"type", m.type},
                       {"base", latest.base},
                       {"size_mb", file.sizeMB},
                       {"download_url", downloadUrl(latest.id, file.name)},
                       {"filename", file.name},
                       {"thumb", thumbPath(m.id)},
                       {"nsfw", m.nsfw},
                       {"versions", versions}};
}

// Every space-separated word of the query must occur somewhere in the lower-cased name plus the
// first version's base, and an empty query matches every model. For example, "sd 1.5" fails for
// Film Grain Style: its haystack "film grain style sdxl 1.0" contains "sd" but not "1.5".
bool matches(const CatalogueModel& m, const QString& query) {
    const QString haystack = (m.name + QLatin1Char(' ') + m.versions.first().base).toLower();
    for (const QString& word : query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!haystack.contains(word)) return false;
    return true;
}

// The catalogue entry behind a download address, if it is one of ours.
struct Found {
    const CatalogueModel* model = nullptr;
    const CatalogueVersion* version = nullptr;
    const CatalogueFile* file = nullptr;
};
// Each catalogue address is rebuilt and compared in full; when none matches, all three pointers
// stay null.
Found findByUrl(const QString& url) {
    for (const CatalogueModel& m : catalogue())
        for (const CatalogueVersion& v : m.versions)
            for (const CatalogueFile& f : v.files)
                if (downloadUrl(v.id, f.name) == url) return {&m, &v, &f};
    return {};
}

// The suffix check ignores case, so "MODEL.SafeTensors" passes.
bool isModelFileName(const QString& name) {
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".safetensors")) ||
           lower.endsWith(QLatin1String(".ckpt")) || lower.endsWith(QLatin1String(".pt"));
}

// The key and the one download, shared by the request threads.
class CivitaiState {
public:
    // ctx is held by reference, so the context must outlive this object.
    explicit CivitaiState(const EngineContext& ctx)
        : m_ctx(ctx), m_tokenPath(QDir(ctx.dataDir()).filePath("civitai-token")) {}

    // The file is read on each call; a key that is only whitespace counts as not set.
    bool hasToken() const {
        std::lock_guard lock(m_mutex);
        QFile f(m_tokenPath);
        return f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty();
    }

    // The key lives in a file only the user can read and is never echoed back.
    bool setToken(const QString& token) {
        // An empty or blank key removes the file and reports success even when there was no file.
        // A real key is stored trimmed.
        std::lock_guard lock(m_mutex);
        if (token.trimmed().isEmpty()) {
            QFile::remove(m_tokenPath);
            return true;
        }
        QSaveFile f(m_tokenPath);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(token.trimmed().toUtf8());
        return f.commit();
    }

    // Only a job still downloading blocks a new one; a finished, failed or cancelled job is simply
    // replaced. totalMB is raised to at least 1, so every download takes at least one status read.
    std::optional<QString> start(const QString& url, const QString& filename, const QString& kind,
                                 const QString& base, int totalMB) {
        std::lock_guard lock(m_mutex);
        if (m_job && m_job->status == QLatin1String("downloading"))
            return QStringLiteral("A Civitai download is already running.");
        m_job = Job{};
        m_job->url = url;
        m_job->file = filename;
        m_job->kind = kind;
        m_job->base = base;
        m_job->totalMB = std::max(1, totalMB);
        return std::nullopt;
    }

    // Each read moves a running download on by a quarter.
    QJsonValue status() {
        std::lock_guard lock(m_mutex);
        if (!m_job) return QJsonValue::Null;
        Job& job = *m_job;
        if (job.status == QLatin1String("downloading")) {
            // Each read adds a quarter of the total, rounded up. For 6776 MB the step is 1694, so
            // reads reach 1694, 3388, 5082 and then 6776, and that fourth read writes the file and
            // reports done. A 1 MB job finishes on its first read.
            job.doneMB = std::min(job.totalMB, job.doneMB + (job.totalMB + 3) / 4);
            if (job.doneMB >= job.totalMB) finish(job);
        }
        // done_mb and total_mb appear only while downloading. produced_ckpt appears only for a
        // finished checkpoint, and base only when one is known.
        QJsonObject o{{"status", job.status}, {"file", job.file}, {"kind", job.kind}};
        if (job.status == QLatin1String("downloading")) {
            o.insert("done_mb", job.doneMB);
            o.insert("total_mb", job.totalMB);
        }
        o.insert("log", job.log);
        if (job.status == QLatin1String("done")) {
            if (job.kind == QLatin1String("checkpoint")) o.insert("produced_ckpt", job.file);
            if (!job.base.isEmpty()) o.insert("base", job.base);
        }
        return o;
    }

    // False when nothing is running. A cancelled job stays in the status replies until the next
    // start replaces it.
    bool cancel() {
        std::lock_guard lock(m_mutex);
        if (!m_job || m_job->status != QLatin1String("downloading")) return false;
        m_job->status = QStringLiteral("cancelled");
        m_job->log = QStringLiteral("Download cancelled.");
        return true;
    }

private:
    // The status moves from "downloading" to "done", "error" or "cancelled" and never back.
    struct Job {
        QString url, file, kind, base;
        int totalMB = 1;
        int doneMB = 0;
        QString status = QStringLiteral("downloading");
        QString log = QStringLiteral("Starting download…");
    };

    // Runs from status() with the mutex already held. Any kind other than "lora" goes to
    // checkpoints.
    void finish(Job& job) {
        // Saved where the model library lists checkpoints and LoRAs, so the download is in the
        // engine's model list at once.
        const QString dir =
            QDir(m_ctx.modelsDir())
                .filePath(job.kind == QLatin1String("lora") ? QStringLiteral("loras")
                                                            : QStringLiteral("checkpoints"));
        QDir().mkpath(dir);
        // A stand-in for the weights: small, and says where it would have come from.
        QSaveFile f(QDir(dir).filePath(job.file));
        // The placeholder lists the source, the download address and the kind, one per line, after
        // a fixed first line.
        const QByteArray bytes =
            "KELMORA-STANDIN-MODEL\nsource: civitai\nurl: " + job.url.toUtf8() +
            "\nkind: " + job.kind.toUtf8() + "\n";
        // QSaveFile leaves no half-written model behind; on failure the job ends as an error and
        // nothing is saved.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
            job.status = QStringLiteral("error");
            job.log = QStringLiteral("Cannot save %1 in the models folder.").arg(job.file);
            return;
        }
        job.status = QStringLiteral("done");
        job.log = QStringLiteral("Saved %1.").arg(job.file);
    }

    // mutable so that the const hasToken can still lock it.
    mutable std::mutex m_mutex;
    const EngineContext& m_ctx;
    QString m_tokenPath;
    std::optional<Job> m_job;
};

// An absent parameter and an empty one both give an empty string.
QString param(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? QString::fromStdString(req.get_param_value(key)) : QString();
}

}  // namespace

void registerCivitaiRoutes(httplib::Server& server, EngineContext& ctx) {
    // Created once and never deleted, so it outlives every request. A later call would reuse the
    // state built with the first context.
    static CivitaiState* state = new CivitaiState(ctx);

    // The type filter ignores case, NSFW models are listed only when nsfw is exactly "true", and
    // results keep catalogue order.
    server.Get("/api/civitai/search", [](const httplib::Request& req, httplib::Response& res) {
        const QString query = param(req, "query");
        const QString type = param(req, "type");
        const bool nsfw = param(req, "nsfw") == QLatin1String("true");
        QJsonArray out;
        for (const CatalogueModel& m : catalogue()) {
            if (!type.isEmpty() && m.type.compare(type, Qt::CaseInsensitive) != 0) continue;
            if (m.nsfw && !nsfw) continue;
            if (!matches(m, query)) continue;
            out.append(modelJson(m));
        }
        replyJson(res, QJsonDocument(out).toJson(QJsonDocument::Compact));
    });

    // The models' pictures: drawn from the name, square, the same every time.
    server.Get(R"(/api/civitai/thumb/(\d+)\.png)", [](const httplib::Request& req,
                                                      httplib::Response& res) {
        // The route only passes digits. A number too big for toLongLong gives 0, which matches no
        // model and so answers 404.
        const CatalogueModel* m = findById(QString::fromStdString(req.matches[1]).toLongLong());
        if (!m) return replyDetail(res, 404, QStringLiteral("No such picture."));
        // The placeholder's caption band sits in its lowest fifth: cut it off.
        const QImage full = PlaceholderImage::draw(m->name, m->id, 160, 206);
        // The top 160×160 square of the 160×206 drawing is kept, which drops the caption band.
        const QByteArray png = PlaceholderImage::encodePng(full.copy(0, 0, 160, 160));
        res.set_content(png.constData(), size_t(png.size()), "image/png");
    });

    server.Get("/api/civitai/token", [](const httplib::Request&, httplib::Response& res) {
        // Only whether a key exists is reported, never the key.
        replyJson(res, QJsonObject{{"set", state->hasToken()}});
    });
    server.Post("/api/civitai/token", [](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        if (!state->setToken(body->req<QString>("token")))
            return replyDetail(res, 500, QStringLiteral("Cannot save the Civitai key."));
        // The answer is read back from the file, so it reflects what was actually stored.
        replyJson(res, QJsonObject{{"set", state->hasToken()}});
    });

    server.Post("/api/civitai/download", [](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString url = body->req<QString>("download_url");
        const QString filename = body->req<QString>("filename");
        const QString kind = body->req<QString>("kind");
        const bool nsfw = body->get<bool>("nsfw", false);
        QString base = body->get<QString>("base", QString());
        (void)body->opt<QString>("sha256");

        // Only http and https addresses get past here. Every catalogue address is https, so an
        // http one always ends in the 404 below.
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() ||
            (parsed.scheme() != QLatin1String("https") && parsed.scheme() != QLatin1String("http")))
            return replyDetail(res, 422, QStringLiteral("Invalid download address."));
        // The name must be bare and end in a model suffix. This request name, not the catalogue's,
        // is the file that finish writes.
        if (!kelmora::FileNaming::isBareName(filename) || !isModelFileName(filename))
            return replyDetail(res, 422,
                               QStringLiteral("Invalid model file name: %1").arg(filename));
        // The kind must be spelled exactly in lower case; it picks the loras or checkpoints
        // folder.
        if (kind != QLatin1String("checkpoint") && kind != QLatin1String("lora"))
            return replyDetail(res, 422,
                               QStringLiteral("Kind must be \"checkpoint\" or \"lora\"."));

        // Only the catalogue's own files: the stand-in fetches nothing, so an address it does
        // not know has nothing behind it.
        const Found found = findByUrl(url);
        if (!found.model)
            return replyDetail(res, 404, QStringLiteral("Not in the stand-in's catalogue."));
        // Refused with 403 unless the request itself sets nsfw to true.
        if (found.model->nsfw && !nsfw)
            return replyDetail(res, 403,
                               QStringLiteral("This model is marked NSFW. Allow NSFW models "
                                              "in the settings to download it."));
        // The size always comes from the catalogue. The base comes from the request when given,
        // else from the catalogue version.
        const int totalMB = found.file->sizeMB;
        if (base.isEmpty()) base = found.version->base;
        // 409 while another download is still running; nothing about that download is changed.
        if (auto error = state->start(url, filename, kind, base, totalMB))
            return replyDetail(res, 409, *error);
        replyJson(res, QJsonObject{{"status", "downloading"}, {"file", filename}});
    });

    server.Get("/api/civitai/download/status", [](const httplib::Request&, httplib::Response& res) {
        const QJsonValue status = state->status();
        // With no job yet, the reply body is the JSON literal null.
        replyJson(res, status.isNull()
                           ? QByteArray("null")
                           : QJsonDocument(status.toObject()).toJson(QJsonDocument::Compact));
    });

    server.Post("/api/civitai/download/cancel",
                [](const httplib::Request&, httplib::Response& res) {
                    // Reports whether a running download was stopped; false when none was running.
                    replyJson(res, QJsonObject{{"cancelled", state->cancel()}});
                });
}

}  // namespace standin
