#include "PrefsActions.h"

#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <memory>

#include "ProjectActions.h"
#include "app/window/WindowContext.h"
#include "kit/ProjectName.h"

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
    GenerationState& generation = context.state.generation();
    connect(&generation, &GenerationState::genQueueChanged, this, [this] {
        // New jobs belong to the project selected as they are added; gone ones are forgotten.
        QHash<QUuid, QString> projects;
        for (const GenJob& job : m_context.state.generation().genQueue())
            projects.insert(job.id, m_jobProjects.value(job.id, m_context.model().selectedProject()));
        m_jobProjects = std::move(projects);
    });
    connect(&m_lock, &PrivateProjectsLock::changed, this, [this] {
        if (m_lock.hidePrivate())
            hidePrivateContent();
        else
            showPrivateContent();
        sendHiddenProjects();
    });
    connect(&context.state.privacy(), &PrivacyState::privateProjectsChanged, this,
            [this] { sendHiddenProjects(); });
    connect(&context.engine(), &EngineClient::onlineChanged, this, [this] {
        if (m_context.engine().online()) {
            sendHiddenProjects();
            return;
        }
        // The storage report is the engine's: with the engine gone it can no longer be read,
        // and sizes read earlier would stand there as if they were current. A read still under
        // way is not waited for.
        if (!m_state.storageInfo()) return;
        ++m_storageReads;
        m_state.setStorageFailed(true);
        m_state.setStorageInfo(std::nullopt);
    });
    // A window starts locked: a private project selected then (the default one, say) gives way
    // as soon as the projects are known.
    auto watchModel = [this] {
        StudioModel* model = &m_context.model();
        auto check = [this, model] {
            if (model == &m_context.model() && m_lock.hidePrivate() &&
                m_context.state.privacy().privateProjects().contains(model->selectedProject()))
                hidePrivateContent();
        };
        connect(model, &StudioModel::selectedProjectChanged, this, [this, model] {
            if (model == &m_context.model()) projectSelected(*model);
        });
        for (auto signal : {&StudioModel::projectsChanged, &StudioModel::selectedProjectChanged})
            connect(model, signal, this, check);
        check();
    };
    watchModel();
    connect(&context.app, &AppContext::modelChanged, this, watchModel);
}

QCoro::Task<> PrefsActions::sendHiddenProjects() {
    m_hiddenChanged = true;
    if (m_sendingHidden) co_return;
    m_sendingHidden = true;
    QPointer<PrefsActions> self(this);
    while (self && m_hiddenChanged) {
        m_hiddenChanged = false;
        const QStringList names = m_lock.hasPassword()
                                      ? m_context.state.privacy().privateProjects()
                                      : QStringList();
        // Named locals: GCC 12 mishandles temporaries inside a co_await expression.
        const QString path = QStringLiteral("/api/config/hidden-projects");
        QJsonObject body;
        body.insert(QStringLiteral("projects"), QJsonArray::fromStringList(names));
        co_await m_context.engine().postError(path, body);
    }
    if (self) m_sendingHidden = false;
}

PrefsActions::Draft PrefsActions::Draft::of(const StudioModel& model) {
    return {model.prompt(), model.negativePrompt()};
}

void PrefsActions::Draft::apply(StudioModel& model) const {
    model.setPrompt(prompt);
    model.setNegativePrompt(negative);
}

PrefsActions::Draft PrefsActions::usersWords(const StudioModel& model) const {
    // During a boosted run the composer holds the boost's words; the user's own are these.
    if (const auto& words = m_context.state.generation().wordsUnderBoost())
        return {words->prompt, words->negativePrompt};
    return Draft::of(model);
}

void PrefsActions::projectSelected(StudioModel& model) {
    const QString project = model.selectedProject();
    const bool isPrivate = m_context.state.privacy().privateProjects().contains(project);
    if (!isPrivate) {
        m_beforePrivate.reset();
        return;
    }
    if (!m_beforePrivate) m_beforePrivate = usersWords(model);
    if (!m_taken || m_lock.hidePrivate() || m_taken->project != project) return;
    // Back in the private project the lock left: its prompts come back, unless the composer
    // holds something typed since (that is never overwritten).
    const TakenDraft taken = *m_taken;
    m_taken.reset();
    if (Draft::of(model) == taken.left) taken.taken.apply(model);
}

void PrefsActions::hidePrivateContent() {
    const QStringList& marked = m_context.state.privacy().privateProjects();
    StudioModel& model = m_context.model();
    // Before the projects are read (a window starting up) there is nothing to choose from yet;
    // their arrival asks again.
    if (marked.contains(model.selectedProject()) && !model.projects().isEmpty()) {
        // The composer's prompts may have been typed in the private project: they go back to
        // what they were before it (nothing when that is not known) and are kept for its return.
        const Draft now = usersWords(model);
        const Draft before = m_beforePrivate.value_or(Draft{});
        if (now != before) {
            m_taken = TakenDraft{model.selectedProject(), now, before};
            before.apply(model);
        }
        const QStringList visible = m_lock.visibleProjects(model.projects());
        QString next = visible.value(0);
        if (next.isEmpty()) {
            // No project to show: the default one, or a fresh name when even that is private.
            next = ProjectName::defaultName;
            for (int n = 2; marked.contains(next); ++n)
                next = ProjectName::defaultName + QStringLiteral(" %1").arg(n);
        }
        ProjectActions::choose(m_context, next);
    }
    GenerationState& generation = m_context.state.generation();
    QList<GenJob> queue = generation.genQueue();
    for (GenJob& job : queue) {
        if (!marked.contains(m_jobProjects.value(job.id)) || job.label == privateJobLabel) continue;
        m_hiddenLabels.insert(job.id, job.label);
        job.label = privateJobLabel;
    }
    generation.setGenQueue(queue);
}

void PrefsActions::showPrivateContent() {
    if (m_hiddenLabels.isEmpty()) return;
    GenerationState& generation = m_context.state.generation();
    QList<GenJob> queue = generation.genQueue();
    for (GenJob& job : queue)
        if (job.label == privateJobLabel && m_hiddenLabels.contains(job.id))
            job.label = m_hiddenLabels.value(job.id);
    m_hiddenLabels.clear();
    generation.setGenQueue(queue);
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
    QPointer<PrefsActions> self(this);
    const bool saved = co_await model->storeKey(std::move(key), std::move(provider));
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
    // The keyring may take its time (it can wait for the user to unlock it): text typed into the
    // field meanwhile is not what was stored, and stays for the next Save.
    if (self && saved && m_state.keyDraft(provider) == draft.value_or(QString()))
        m_state.setKeyDraft(provider, QString());
}

QCoro::Task<> PrefsActions::deleteKey(QString provider) {
    co_await storeKey(std::nullopt, provider);
}

}  // namespace kelmora
