// Whether the engine answers, its image models, the cloud keys it keeps, its folders and its
// disk use.
#include "engine/core/EngineClient.h"
#include "engine/core/EngineStatusReply.h"

#include "kit/FileNaming.h"

namespace kelmora {

namespace {

struct ConfigModelRow {
    QString id;
    QString label;
    std::optional<bool> negative;
    std::optional<bool> useGuidance;
    static ConfigModelRow fromJson(const json::Object& o) {
        return {o.req<QString>("id"), o.req<QString>("label"), o.opt<bool>("negative"),
                o.opt<bool>("use_guidance")};
    }
};

struct ConfigReply {
    QList<ConfigModelRow> models;
    static ConfigReply fromJson(const json::Object& o) {
        return {o.req<QList<ConfigModelRow>>("models")};
    }
};

struct PathReply {
    QString path;
    static PathReply fromJson(const json::Object& o) { return {o.req<QString>("path")}; }
};

ModelInfo toModelInfo(const ConfigModelRow& row) {
    ModelInfo m;
    m.id = row.id;
    m.providerID = QStringLiteral("local");
    m.displayName = row.label;
    m.kind = ModelKind::local;
    m.capabilities.supportsNegativePrompt = row.negative.value_or(false);
    m.capabilities.supportsGuidance = row.useGuidance.value_or(true);
    m.capabilities.supportsSeed = true;
    m.capabilities.sizes = EngineClient::localSizes();
    return m;
}

}  // namespace

QCoro::Task<bool> EngineClient::ping() {
    const auto sentAt = std::chrono::steady_clock::now();
    bool alive = false;
    try {
        co_await get<EngineStatusReply>(QStringLiteral("/api/status"));
        alive = true;
    } catch (const std::exception&) {
        alive = false;
    }
    if (alive)
        engineAnswered(sentAt);
    else
        setOnline(false);
    co_return m_online;
}

QCoro::Task<QList<ModelInfo>> EngineClient::localModels() {
    const quint64 read = m_localModelReads.ask();
    QList<ModelInfo> out;
    try {
        const auto reply = co_await getOptional<ConfigReply>(QStringLiteral("/api/config"));
        if (reply)
            for (const ConfigModelRow& row : reply->models) out.append(toModelInfo(row));
    } catch (const std::exception&) {
        out.clear();
    }
    // An answer overtaken by a newer one is empty, which every caller reads as "keep what is
    // shown".
    if (out.isEmpty() || !m_localModelReads.show(read)) co_return {};
    co_return out;
}

QCoro::Task<bool> EngineClient::refreshCloudKeys() {
    try {
        const CloudKeys keys = co_await get<CloudKeys>(QStringLiteral("/api/config/keys"));
        setCloudKeyFlags(keys);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> EngineClient::setCloudKeys(OptionalText fal, OptionalText elevenlabs,
                                             OptionalText hf) {
    QJsonObject body;
    if (fal) body.insert(QStringLiteral("fal"), *fal);
    if (elevenlabs) body.insert(QStringLiteral("elevenlabs"), *elevenlabs);
    if (hf) body.insert(QStringLiteral("hf"), *hf);
    QByteArray replyBody;
    try {
        replyBody = co_await post(QStringLiteral("/api/config/keys"), body);
    } catch (const std::exception&) {
        co_return false;
    }
    // The engine may answer with the flags it now holds; an answer without them is still a
    // success.
    try {
        setCloudKeyFlags(json::decode<CloudKeys>(replyBody));
    } catch (const json::DecodeError&) {
    }
    emit cloudKeysSaved();
    co_return true;
}

QCoro::Task<OptionalText> EngineClient::modelsDir() {
    try {
        const PathReply reply = co_await get<PathReply>(QStringLiteral("/api/config/models-dir"));
        co_return reply.path;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<OptionalText> EngineClient::setModelsDir(QString path) {
    QJsonObject body{{QStringLiteral("path"), path}};
    try {
        co_await post(QStringLiteral("/api/config/models-dir"), body);
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const EngineTransportError& e) {
        co_return e.message();
    }
}

QCoro::Task<OptionalText> EngineClient::setOutputRoot(QString path) {
    QJsonObject body{{QStringLiteral("path"), path}};
    try {
        co_await post(QStringLiteral("/api/config/output"), body);
        co_return std::nullopt;
    } catch (const std::exception&) {
        co_return QStringLiteral("Could not set the folder.");
    }
}

QCoro::Task<std::optional<StorageInfo>> EngineClient::storage() {
    try {
        co_return co_await get<StorageInfo>(QStringLiteral("/api/storage"));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> EngineClient::storageDelete(QString path) {
    QJsonObject body{{QStringLiteral("path"), path}};
    try {
        co_await postLong(QStringLiteral("/api/storage/delete"), body);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<OptionalText> EngineClient::deleteGeneration(QString project, QString file) {
    // Only a generation's own file is ever asked for: never the project's manifest, a hidden
    // file beside a clip, or a name outside the folder, whatever a manifest entry says.
    if (!FileNaming::isOutputName(file)) co_return std::nullopt;
    QJsonObject body{{QStringLiteral("project"), project}, {QStringLiteral("file"), file}};
    const bool onlineAtCall = m_online;
    try {
        co_await post(QStringLiteral("/api/delete"), body);
    } catch (const EngineTransportError& e) {
        // Nobody deleted anything: the caller says so rather than showing the image as if the
        // delete had been refused.
        co_return onlineAtCall ? e.message() : offlineText();
    } catch (const std::exception&) {
        // A refusal or an odd answer: the history shows what the project folder holds.
    }
    co_return std::nullopt;
}

QCoro::Task<> EngineClient::cancelGeneration(QString job) {
    try {
        QJsonObject body;
        if (!job.isEmpty()) body.insert(QStringLiteral("job"), job);
        co_await post(QStringLiteral("/api/cancel"), body);
    } catch (const std::exception&) {
        // A run that cannot be cancelled ends on its own and reports there.
    }
}

}  // namespace kelmora
