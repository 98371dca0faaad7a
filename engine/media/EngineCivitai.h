#pragma once
// Civitai through the engine: search, the key, and the download into the engine's library.
// The app never talks to Civitai itself and only learns whether a key is set. The Civitai
// panel shows the results, starts a download and polls refreshCivitaiDownload() every 2 s
// while the status reads "downloading"; this object runs no loop of its own.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "engine/media/EngineCivitaiRecords.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

class EngineCivitai : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<kelmora::CivitaiModel> civitaiResults READ civitaiResults NOTIFY
                   civitaiResultsChanged)
    Q_PROPERTY(bool civitaiSearching READ civitaiSearching NOTIFY civitaiSearchingChanged)
    // A job status: announced on every write, like the other job states.
    Q_PROPERTY(kelmora::OptionalTrainStatus civitaiDownload READ civitaiDownload NOTIFY
                   civitaiDownloadChanged)
    Q_PROPERTY(kelmora::OptionalText civitaiProducedCkpt READ civitaiProducedCkpt NOTIFY
                   civitaiProducedCkptChanged)
    Q_PROPERTY(kelmora::OptionalText civitaiResultBase READ civitaiResultBase NOTIFY
                   civitaiResultBaseChanged)
    Q_PROPERTY(kelmora::OptionalText civitaiResultKind READ civitaiResultKind NOTIFY
                   civitaiResultKindChanged)
    Q_PROPERTY(bool civitaiHasToken READ civitaiHasToken NOTIFY civitaiHasTokenChanged)

public:
    explicit EngineCivitai(EngineClient& client, QObject* parent = nullptr);

    // ---- observable state ----------------------------------------------------------------
    // The last search's results; empty after a failed one.
    const QList<CivitaiModel>& civitaiResults() const { return m_results; }
    bool civitaiSearching() const { return m_searching; }
    // The last download status read; an earlier download's status stays until the next read.
    const OptionalTrainStatus& civitaiDownload() const { return m_download; }
    // What the last finished download produced: the checkpoint to select, and the base model
    // of a new LoRA.
    const OptionalText& civitaiProducedCkpt() const { return m_producedCkpt; }
    const OptionalText& civitaiResultBase() const { return m_resultBase; }
    // "checkpoint" or "lora": the kind given at the start, or the one the engine reported when
    // the download finished.
    const OptionalText& civitaiResultKind() const { return m_resultKind; }
    bool civitaiHasToken() const { return m_hasToken; }

    // ---- operations (none throws) ---------------------------------------------------------
    // The search address: "/api/civitai/search?query=…&type=…&nsfw=true|false". Spaces go as
    // "%20"; "+" is left as it stands; every other character outside the unreserved set is
    // percent-encoded, so "&" or "#" in a query cannot change the request.
    QUrl searchUrl(const QString& query, const QString& type, bool nsfw) const;
    // type: "Checkpoint" or "LORA". Replaces civitaiResults when it ends (empty on failure).
    QCoro::Task<> civitaiSearch(QString query, QString type, bool nsfw);
    // Hands the key to the engine, then asks the engine whether it holds one. True when the
    // engine took the key (answered the hand-over with success).
    QCoro::Task<bool> setCivitaiToken(QString token);
    QCoro::Task<> refreshCivitaiToken();
    // kind: "checkpoint" or "lora". None when the engine took the download, else a message for
    // the user. Reads the status once either way.
    QCoro::Task<OptionalText> startCivitaiDownload(QString url, QString filename,
                                                   OptionalText sha256, OptionalText base,
                                                   QString kind, bool nsfw);
    QCoro::Task<> cancelCivitaiDownload();
    QCoro::Task<> refreshCivitaiDownload();

signals:
    void civitaiResultsChanged();
    void civitaiSearchingChanged();
    void civitaiDownloadChanged();
    void civitaiProducedCkptChanged();
    void civitaiResultBaseChanged();
    void civitaiResultKindChanged();
    void civitaiHasTokenChanged();

private:
    void setResults(QList<CivitaiModel> v);
    void setSearching(bool v);
    void setDownload(OptionalTrainStatus v);
    void setProducedCkpt(OptionalText v);
    void setResultBase(OptionalText v);
    void setResultKind(OptionalText v);
    void setHasToken(bool v);

    EngineClient& m_client;
    QList<CivitaiModel> m_results;
    bool m_searching = false;
    // Numbers the searches as they start: only the newest one's answer is shown.
    quint64 m_searchRound = 0;
    OptionalTrainStatus m_download;
    OptionalText m_producedCkpt;
    OptionalText m_resultBase;
    OptionalText m_resultKind;
    bool m_hasToken = false;
};

}  // namespace kelmora
