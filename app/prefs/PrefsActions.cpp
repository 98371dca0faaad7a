#include "PrefsActions.h"

#include <QInputDialog>
#include <QLineEdit>
#include <memory>

#include "app/window/WindowContext.h"

namespace kelmora {

PrefsActions::PrefsActions(WindowContext& context, QWidget* window,
                           SystemAuthenticator::Options authOptions, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_window(window),
      m_lock(context.state.settings(), context.state.privacy()) {
    m_auth = new SystemAuthenticator(
        [this](const QString& message, bool echo, SystemAuthenticator::Reply reply) {
            askPassword(message, echo, std::move(reply));
        },
        [this](const QString& line) { m_context.showToast(line); }, std::move(authOptions),
        this);
}

void PrefsActions::askPassword(const QString& message, bool echo,
                               SystemAuthenticator::Reply reply) {
    auto* dialog = new QInputDialog(m_window);
    dialog->setObjectName(QStringLiteral("systemPasswordDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Unlock private projects"));
    dialog->setLabelText(message.trimmed().isEmpty() ? QStringLiteral("Password:") : message);
    dialog->setTextEchoMode(echo ? QLineEdit::Normal : QLineEdit::Password);
    dialog->setOkButtonText(QStringLiteral("Unlock"));
    auto answered = std::make_shared<bool>(false);
    connect(dialog, &QInputDialog::finished, dialog, [dialog, reply, answered](int result) {
        if (*answered) return;
        *answered = true;
        if (result == QDialog::Accepted)
            reply(dialog->textValue());
        else
            reply(std::nullopt);
        dialog->setTextValue(QString());
    });
    connect(dialog, &QObject::destroyed, this, [reply, answered] {
        if (!*answered) reply(std::nullopt);
    });
    dialog->open();
}

QCoro::Task<> PrefsActions::authenticate() {
    QPointer<PrefsActions> self(this);
    const SystemAuthenticator::Outcome outcome = co_await m_auth->authenticate();
    if (!self) co_return;
    switch (outcome) {
        case SystemAuthenticator::Outcome::authenticated:
            m_context.state.privacy().setPassError(std::nullopt);
            m_lock.unlockAuthenticated();
            break;
        case SystemAuthenticator::Outcome::unavailable:
            m_context.state.privacy().setPassError(SystemAuthenticator::unavailableText);
            break;
        case SystemAuthenticator::Outcome::refused:
            break;
    }
}

QCoro::Task<bool> PrefsActions::storeKey(std::optional<QString> key, QString provider) {
    // The store itself is asked (not the studio model) so that a refusal is known here: the
    // old key and the typed text then stay.
    const std::shared_ptr<StudioModel> model = m_context.app.model();
    const std::shared_ptr<KeyStore> store = model->keyStore();
    QPointer<PrefsActions> self(this);
    bool saved = false;
    if (store) saved = co_await store->setKey(std::move(key), provider);
    if (!self) co_return saved;
    if (!saved) {
        model->setLastError(keySaveFailedText);
        m_context.showToast(keySaveFailedText);
    }
    emit keysChanged();
    co_return saved;
}

QCoro::Task<> PrefsActions::saveKey(QString provider) {
    std::optional<QString> draft;
    if (m_state.hasKeyDraft(provider)) draft = m_state.keyDraft(provider);
    QPointer<PrefsActions> self(this);
    const bool saved = co_await storeKey(draft, provider);
    if (self && saved) m_state.setKeyDraft(provider, QString());
}

QCoro::Task<> PrefsActions::deleteKey(QString provider) {
    co_await storeKey(std::nullopt, provider);
}

}  // namespace kelmora
