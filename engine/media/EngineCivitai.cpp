/*
 * Carries each Civitai operation to the engine through the engine client and turns the replies
 * into this object's observable state. Each search takes a number from m_searchRound, so only the
 * newest one writes results and clears the searching flag. Setting the key, and starting or
 * cancelling a download, each end with one read-back (refreshCivitaiToken or
 * refreshCivitaiDownload), so the state shows what the engine holds whether or not the request
 * succeeded. Every coroutine keeps a QPointer to itself and returns without writing once the
 * object is gone.
 */
#include "engine/media/EngineCivitai.h"

#include <QPointer>

#include "kit/Observable.h"

namespace kelmora {

namespace {

// The engine's answer to "/api/civitai/download/status".
struct DownloadStatusReply {
    // Every field is read with opt, so a status reply that lacks any key still decodes;
    // refreshCivitaiDownload fills the gaps.
    std::optional<QString> status;
    std::optional<int> doneMB;
    std::optional<int> totalMB;
    std::optional<QString> file;
    std::optional<QString> log;
    std::optional<QString> producedCkpt;
    std::optional<QString> base;
    std::optional<QString> kind;

    static DownloadStatusReply fromJson(const json::Object& o) {
        return {o.opt<QString>("status"), o.opt<int>("done_mb"), o.opt<int>("total_mb"),
                o.opt<QString>("file"),   o.opt<QString>("log"), o.opt<QString>("produced_ckpt"),
                o.opt<QString>("base"),   o.opt<QString>("kind")};
    }
};

struct TokenReply {
    bool set = false;
    // The key itself never comes back, only whether one is set.
    static TokenReply fromJson(const json::Object& o) { return {o.req<bool>("set")}; }
};

// Encodes everything outside the unreserved set except "+", which is passed as excluded; e.g. "a
// b&c" becomes "a%20b%26c".
QString queryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("+")));
}

}  // namespace

EngineCivitai::EngineCivitai(EngineClient& client, QObject* parent)
    : QObject(parent), m_client(client) {}

QUrl EngineCivitai::searchUrl(const QString& query, const QString& type, bool nsfw) const {
    QUrl target = m_client.url(QStringLiteral("/api/civitai/search"));
    // In StrictMode a malformed query leaves the URL invalid; civitaiSearch then sends nothing and
    // shows an empty list.
    target.setQuery(QStringLiteral("query=%1&type=%2&nsfw=%3")
                        .arg(queryValue(query), queryValue(type),
                             nsfw ? QStringLiteral("true") : QStringLiteral("false")),
                    QUrl::StrictMode);
    return target;
}

QCoro::Task<> EngineCivitai::civitaiSearch(QString query, QString type, bool nsfw) {
    // Civitai's state may be dropped while a call is out (the client outlives it); every call
    // checks it is still there before writing its results.
    const QPointer<EngineCivitai> self(this);
    // The number is taken before the first await, so each later call holds a higher one. For
    // example, with searches 1 and 2 both out, if 1 answers last it finds m_searchRound == 2 and
    // drops its list.
    const quint64 round = ++m_searchRound;
    setSearching(true);
    const QUrl target = searchUrl(query, type, nsfw);
    QList<CivitaiModel> found;
    if (target.isValid()) {
        try {
            // Civitai can be slow to answer a search; the engine passes it on when it has it.
            const EngineReply reply = co_await m_client.longSession().get(target);
            EngineClient::check(reply);
            found = json::decode<QList<CivitaiModel>>(reply.body);
        } catch (const std::exception&) {
            // A failed search shows no results rather than stale ones.
            found.clear();
        }
    }
    // A search started since is the one the list shows, whichever answers first.
    if (!self || round != m_searchRound) co_return;
    setResults(std::move(found));
    setSearching(false);
}

QCoro::Task<bool> EngineCivitai::setCivitaiToken(QString token) {
    const QPointer<EngineCivitai> self(this);
    QJsonObject body{{QStringLiteral("token"), token}};
    bool taken = false;
    try {
        co_await m_client.post(QStringLiteral("/api/civitai/token"), body);
        taken = true;
    } catch (const std::exception&) {
        // What the engine holds afterwards is read back below either way.
    }
    if (!self) co_return taken;
    co_await refreshCivitaiToken();
    co_return taken;
}

QCoro::Task<> EngineCivitai::refreshCivitaiToken() {
    const QPointer<EngineCivitai> self(this);
    try {
        const auto reply =
            co_await m_client.getOptional<TokenReply>(QStringLiteral("/api/civitai/token"));
        // No reply, or a failed read, leaves civitaiHasToken as it was.
        if (reply && self) setHasToken(reply->set);
    } catch (const std::exception&) {
    }
}

QCoro::Task<OptionalText> EngineCivitai::startCivitaiDownload(QString url, QString filename,
                                                              OptionalText sha256,
                                                              OptionalText base, QString kind,
                                                              bool nsfw) {
    // The previous download's checkpoint and base are cleared before the request, so they cannot
    // be taken for this one's; the kind given here stands until a finished status names its own.
    setProducedCkpt(std::nullopt);
    setResultBase(std::nullopt);
    setResultKind(kind);
    // base and sha256 go as empty strings when not given, so the body always carries all six keys.
    QJsonObject body{{QStringLiteral("download_url"), url},
                     {QStringLiteral("filename"), filename},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("nsfw"), nsfw},
                     {QStringLiteral("base"), base.value_or(QString())},
                     {QStringLiteral("sha256"), sha256.value_or(QString())}};
    const QPointer<EngineCivitai> self(this);
    const OptionalText error =
        co_await m_client.postError(QStringLiteral("/api/civitai/download"), body);
    // The status is read once whether the engine accepted or refused; the refusal text is returned
    // after it.
    if (self) co_await refreshCivitaiDownload();
    co_return error;
}

QCoro::Task<> EngineCivitai::cancelCivitaiDownload() {
    const QPointer<EngineCivitai> self(this);
    const QJsonObject body;
    try {
        co_await m_client.post(QStringLiteral("/api/civitai/download/cancel"), body);
    } catch (const std::exception&) {
        // The status read below shows where the download stands.
    }
    if (!self) co_return;
    co_await refreshCivitaiDownload();
}

QCoro::Task<> EngineCivitai::refreshCivitaiDownload() {
    const QPointer<EngineCivitai> self(this);
    std::optional<DownloadStatusReply> reply;
    try {
        reply = co_await m_client.getOptional<DownloadStatusReply>(
            QStringLiteral("/api/civitai/download/status"));
    } catch (const std::exception&) {
        co_return;
    }
    if (!reply || !self) co_return;

    // A reported total wins over the log line. For example, done 120 and total 2034 give "120/2034
    // MB"; a missing done counts as 0.
    std::optional<QString> progress = reply->log;
    if (reply->totalMB)
        progress = QStringLiteral("%1/%2 MB").arg(reply->doneMB.value_or(0)).arg(*reply->totalMB);
    // A missing status reads as "idle"; the second field is left empty on every read.
    setDownload(TrainStatus{reply->status.value_or(QStringLiteral("idle")), std::nullopt,
                            reply->file, progress});

    // Results are taken only from a "done" status. While the download runs they keep the values
    // startCivitaiDownload cleared them to.
    if (reply->status == QStringLiteral("done")) {
        setProducedCkpt(reply->producedCkpt);
        setResultBase(reply->base);
        // A done status without a kind keeps the kind given at the start.
        if (reply->kind) setResultKind(reply->kind);
    }
}

// ---- setters ---------------------------------------------------------------------------------

void EngineCivitai::setResults(QList<CivitaiModel> v) {
    setIfChanged(this, m_results, std::move(v), &EngineCivitai::civitaiResultsChanged);
}

void EngineCivitai::setSearching(bool v) {
    setIfChanged(this, m_searching, v, &EngineCivitai::civitaiSearchingChanged);
}

void EngineCivitai::setDownload(OptionalTrainStatus v) {
    m_download = std::move(v);
    emit civitaiDownloadChanged();
}

void EngineCivitai::setProducedCkpt(OptionalText v) {
    setIfChanged(this, m_producedCkpt, std::move(v), &EngineCivitai::civitaiProducedCkptChanged);
}

void EngineCivitai::setResultBase(OptionalText v) {
    setIfChanged(this, m_resultBase, std::move(v), &EngineCivitai::civitaiResultBaseChanged);
}

void EngineCivitai::setResultKind(OptionalText v) {
    setIfChanged(this, m_resultKind, std::move(v), &EngineCivitai::civitaiResultKindChanged);
}

void EngineCivitai::setHasToken(bool v) {
    setIfChanged(this, m_hasToken, v, &EngineCivitai::civitaiHasTokenChanged);
}

}  // namespace kelmora
