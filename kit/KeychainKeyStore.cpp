#include "KeychainKeyStore.h"

#include <QStringDecoder>
#include <memory>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace kelmora {

namespace {

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts a keychain job and waits for it at most `limit`. The job stays ours until the wait
// ends: the wait resumes through a queued call bound to the job, and a job deleting itself on
// finishing could be gone first wherever deferred deletes are sent ahead of queued calls (as
// QTest::qWait does), taking the resume and the time limit with it. A job still waiting on the
// keyring when we give up deletes itself once it finishes; its late answer is ignored.
QCoro::Task<JobOutcome> runJob(QKeychain::Job* job, std::chrono::milliseconds limit) {
    auto outcome = std::make_shared<JobOutcome>();
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Read the result inside the signal, while the job is certainly alive.
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* j) {
        outcome->finished = true;
        outcome->error = j->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->data = read->binaryData();
    });
    job->start();
    if (!outcome->finished) co_await qCoro(job, &QKeychain::Job::finished, limit);
    if (outcome->finished)
        job->deleteLater();
    else
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    co_return *outcome;
}

}  // namespace

KeychainKeyStore::KeychainKeyStore(QString service, std::chrono::milliseconds jobTimeout,
                                   KeyringState keyring)
    : m_service(std::move(service)), m_jobTimeout(jobTimeout), m_keyring(std::move(keyring)) {}

QCoro::Task<std::optional<QString>> KeychainKeyStore::key(QString provider) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(provider);
    const JobOutcome outcome = co_await runJob(job, m_jobTimeout);
    if (!outcome.finished || outcome.error != QKeychain::NoError) co_return std::nullopt;

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(outcome.data);
    if (decoder.hasError() || text.isEmpty()) co_return std::nullopt;
    co_return text;
}

QCoro::Task<KeyStore::Presence> KeychainKeyStore::presence(QString provider) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(provider);
    const JobOutcome outcome = co_await runJob(job, m_jobTimeout);
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound) {
        const KeyringState::State state = co_await m_keyring.state();
        co_return state == KeyringState::State::open ? Presence::missing : Presence::unreadable;
    }
    if (!outcome.finished || outcome.error != QKeychain::NoError) co_return Presence::unreadable;
    co_return outcome.data.isEmpty() ? Presence::missing : Presence::stored;
}

QCoro::Task<bool> KeychainKeyStore::setKey(std::optional<QString> key, QString provider) {
    const QString trimmed = key ? key->trimmed() : QString();
    if (trimmed.isEmpty()) {
        auto* job = new QKeychain::DeletePasswordJob(m_service);
        job->setKey(provider);
        const JobOutcome outcome = co_await runJob(job, m_jobTimeout);
        co_return outcome.finished &&
            (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
    }

    // Writing replaces the provider's item in place, so a failed write keeps the old key.
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(provider);
    job->setBinaryData(trimmed.toUtf8());
    const JobOutcome outcome = co_await runJob(job, m_jobTimeout);
    co_return outcome.finished&& outcome.error == QKeychain::NoError;
}

}  // namespace kelmora
