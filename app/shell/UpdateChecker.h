#pragma once
// Looks for a newer version of the studio. The feed is one small JSON document at an HTTPS
// address kept in the "updateFeedURL" setting (empty: no checks):
//
//     {"version": "0.2.0", "notes": "<p>Faster export</p>", "url": "https://…/releases/0.2.0"}
//
// A newer version is reported to UpdaterState with its notes; its install action opens the
// release page ("url", HTTPS only) in the browser. Nothing is ever downloaded or run: the user
// installs the new version from the release page.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/Json.h"
#include "kit/http/HTTPClient.h"

namespace kelmora {

class UpdaterState;

// One entry of the update feed.
struct UpdateFeedEntry {
    QString version;
    std::optional<QString> notes;
    QString url;

    bool operator==(const UpdateFeedEntry&) const = default;
    static UpdateFeedEntry fromJson(const json::Object& o) {
        return {o.req<QString>("version"), o.opt<QString>("notes"), o.req<QString>("url")};
    }
};

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static inline const QString feedKey = QStringLiteral("updateFeedURL");

    enum class Outcome { disabled, upToDate, updateAvailable, failed };
    struct Result {
        Outcome outcome = Outcome::failed;
        // The version found (updateAvailable) or the running one (upToDate).
        QString version;
        // One sentence for the user.
        QString message;
        // The cleaned release notes of a newer version, when it has any.
        std::optional<QString> notes;
    };

    // `currentVersion` is the running studio's version ("0.1.0"); `http` fetches the feed.
    UpdateChecker(UpdaterState& state, std::shared_ptr<HTTPClient> http, QString currentVersion,
                  QObject* parent = nullptr);

    // The feed address from the setting: nothing when the setting is empty.
    static QString feedSetting();

    // Reads the feed once and reports a newer version to the update state. Never throws.
    QCoro::Task<Result> check();

    // How the install action opens a page; the desktop's browser unless a test replaces it.
    std::function<void(const QUrl&)> openUrl;

    const QString& currentVersion() const { return m_currentVersion; }

private:
    UpdaterState& m_state;
    std::shared_ptr<HTTPClient> m_http;
    QString m_currentVersion;
};

}  // namespace kelmora
