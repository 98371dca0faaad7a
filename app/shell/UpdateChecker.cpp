/*
 * Reads the update feed address from the settings, fetches the feed with the shared HTTP client,
 * decodes one UpdateFeedEntry and compares its version with the running one. The steps run in a
 * fixed order: setting, address check, GET, status, decode, entry check, version compare. Each
 * failing step ends the coroutine with a Result that carries one sentence for the user, and any
 * exception from the request or the decoding is caught and becomes such a Result. Only a newer
 * version is handed to UpdaterState, together with an install action that opens the release page.
 */
#include "UpdateChecker.h"

#include <QDesktopServices>
#include <QPointer>
#include <QSettings>

#include "UpdaterState.h"
#include "kit/Models.h"
#include "kit/SemVer.h"

namespace kelmora {

namespace {

// Only an address that cannot be read or changed on its way to us is trusted.
bool isSecure(const QUrl& url) {
    // A host is required too, so an https address with an empty host is refused.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// A failed Result carries no version and no notes.
UpdateChecker::Result failure(QString message) {
    return {UpdateChecker::Outcome::failed, {}, std::move(message), std::nullopt};
}

}  // namespace

UpdateChecker::UpdateChecker(UpdaterState& state, std::shared_ptr<HTTPClient> http,
                             QString currentVersion, QObject* parent)
    : QObject(parent),
      openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      m_state(state),
      m_http(std::move(http)),
      m_currentVersion(std::move(currentVersion)) {}

QString UpdateChecker::feedSetting() {
    return QSettings().value(feedKey).toString().trimmed();
}

QCoro::Task<UpdateChecker::Result> UpdateChecker::check() {
    const QString setting = feedSetting();
    // The setting is trimmed, so a blank or whitespace-only value also turns checks off, and no
    // request is made.
    if (setting.isEmpty())
        co_return Result{Outcome::disabled,
                         {},
                         QStringLiteral("Update checks are off: no update feed is set."),
                         std::nullopt};
    // Strict parsing makes a malformed address invalid, so it fails isSecure below.
    const QUrl feed(setting, QUrl::StrictMode);
    if (!isSecure(feed))
        co_return failure(QStringLiteral("The update feed must be an https:// address."));

    // The checker may go away (the studio quitting) while the feed is on its way; the client is
    // kept alive for the request and nothing of the checker is touched once it is gone.
    QPointer<UpdateChecker> self(this);
    // The local copy keeps the client alive across the co_await even if the checker is destroyed
    // meanwhile.
    const std::shared_ptr<HTTPClient> http = m_http;
    HTTPResponse reply;
    try {
        HTTPHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
        reply =
            co_await http->send(QStringLiteral("GET"), feed, headers, std::nullopt, ReplyCap::feed);
    } catch (const std::exception&) {
        co_return failure(QStringLiteral("Couldn't check for updates (connection)."));
    }
    // Every later step reads m_currentVersion and m_state, so a checker destroyed during the
    // request ends here.
    if (!self) co_return failure(QStringLiteral("Couldn't check for updates (connection)."));
    if (!reply.isSuccess())
        co_return failure(
            QStringLiteral("Couldn't check for updates (HTTP %1).").arg(reply.status));

    UpdateFeedEntry entry;
    try {
        entry = json::decode<UpdateFeedEntry>(reply.body);
    } catch (const json::DecodeError&) {
        co_return failure(QStringLiteral("The update feed could not be read."));
    }
    const QUrl page(entry.url, QUrl::StrictMode);
    if (entry.version.trimmed().isEmpty() || !isSecure(page))
        co_return failure(QStringLiteral("The update feed could not be read."));

    // Any version that is not newer than the running one, equal ones included, counts as up to
    // date.
    if (!SemVer::isNewer(entry.version, m_currentVersion))
        co_return Result{Outcome::upToDate, m_currentVersion,
                         QStringLiteral("Kelmora Studio %1 is up to date.").arg(m_currentVersion),
                         std::nullopt};

    std::optional<QString> notes;
    // These cleaned notes are only for the Result; willInstallUpdate receives the raw notes and
    // cleans them itself.
    if (entry.notes) {
        const QString cleaned = UpdaterState::cleanNotes(*entry.notes);
        if (!cleaned.isEmpty()) notes = cleaned;
    }
    // The action holds a QPointer, so clicking install after the checker is gone does nothing; the
    // answer is ignored.
    m_state.willInstallUpdate(entry.version, entry.notes, [self, page] {
        if (self && self->openUrl) self->openUrl(page);
    });
    co_return Result{Outcome::updateAvailable, entry.version,
                     QStringLiteral("Kelmora Studio %1 is available.").arg(entry.version), notes};
}

}  // namespace kelmora
