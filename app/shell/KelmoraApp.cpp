#include "KelmoraApp.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "AppContext.h"
#include "GlobalMenu.h"
#include "StartPictures.h"
#include "StudioWindow.h"
#include "TextFieldShortcutGuard.h"
#include "UpdateChecker.h"
#include "app/generate/BusyGate.h"
#include "app/root/ContentView.h"
#include "app/video/VideoFrames.h"
#include "kit/AppPaths.h"
#include "kit/GenerationService.h"
#include "kit/GenerationStore.h"
#include "kit/HeapWarmUp.h"
#include "kit/KeychainKeyStore.h"
#include "kit/PoolsAtEnd.h"
#include "kit/WaitOnce.h"
#include "kit/http/NetworkHTTPClient.h"
#include "kit/http/ThreadedHTTPClient.h"
#include "kit/providers/Providers.h"

namespace kelmora {

namespace {

// How long after the window's start-up calls FFmpeg's libraries are loaded ahead.
constexpr int kLoadVideoLibrariesAfterMs = 3000;

// The update feed is one small document; a server that dawdles is not worth waiting for.
std::shared_ptr<HTTPClient> makeUpdateHTTP() {
    NetworkHTTPClient::Limits limits;
    limits.idle = std::chrono::seconds(20);
    limits.whole = std::chrono::seconds(60);
    return std::make_shared<NetworkHTTPClient>(limits);
}

// Ends at the next moment no edit holds the output folder. It resumes once however often the
// signal comes before it does (a waited-on signal that fires twice in one turn must not resume
// it twice).
QCoro::Task<> nextFolderRelease(AppContext* context) {
    return waitOnce([context](QObject* receiver, std::function<void()> done) {
        QObject::connect(context, &AppContext::outputFolderReleased, receiver, std::move(done));
    });
}

}  // namespace

KelmoraApp::KelmoraApp() : KelmoraApp(Options{}) {}

KelmoraApp::KelmoraApp(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    // Whether the desktop has a menu bar of its own is asked meanwhile (see GlobalMenu).
    GlobalMenu::askAhead();
    // A big project's history read and then dropped (another project chosen, a search typed)
    // goes back to the system rather than staying resident. The program's main() says so first
    // thing; a studio made elsewhere (a benchmark's) says it here.
    HeapWarmUp::keepLargeBlocksApart();
    if (!m_options.clock) m_options.clock = Clock::system();
    if (m_options.version.isEmpty()) m_options.version = QCoreApplication::applicationVersion();
    // Pictures scaled on Qt's global pool when the user quits end before Qt Gui's helpers go.
    PoolsAtEnd::addGlobalPool();

    auto engine = std::make_unique<EngineClient>(m_options.engineBase, m_options.clock);
    m_context =
        new AppContext(std::move(engine), buildModel(m_options.engineBase), m_options.clock, this);
    m_updates = new UpdateChecker(m_context->updater(),
                                  m_options.updateHTTP ? m_options.updateHTTP : makeUpdateHTTP(),
                                  m_options.version, this);
    m_window = std::make_unique<StudioWindow>(*m_context, [this] { checkForUpdates(); });

    // The window makes its content when first asked for it, or right after its first frame.
    connect(m_window.get(), &StudioWindow::contentMade, this, [this](ContentView& content) {
        connect(&content, &ContentView::firstShown, this, [this] { runFirstShow(); });
    });
    connect(m_context, &AppContext::outputRootChanged, this, [this] { applyOutputRoot(); });
    // An engine that comes up after the start-up refresh (or comes back after a restart) must
    // still learn where the projects are, or it writes where the studio does not look.
    connect(&m_context->engine(), &EngineClient::onlineChanged, this, [this] {
        if (m_context->engine().online()) tellEngineOutputRoot();
    });
}

KelmoraApp::~KelmoraApp() = default;

std::shared_ptr<StudioModel> KelmoraApp::buildModel(const QUrl& engineBase) {
    auto keyStore = std::make_shared<KeychainKeyStore>(KeychainKeyStore::defaultService);
    // The providers' calls run off the window's thread: a generation's request leaves, and its
    // image is read, while the window paints.
    std::shared_ptr<HTTPClient> http = ThreadedHTTPClient::makeDefault();
    Providers::Options providerOptions;
    providerOptions.engineBaseURL = engineBase;
    auto registry = Providers::makeRegistry(keyStore, http, providerOptions);
    GenerationStore store(AppPaths::projectsRoot());
    GenerationService service(std::move(registry), std::move(store));
    // A replaced model may still be emitting or finishing a run when its last holder lets go;
    // it is deleted from the event loop, never from inside its own call.
    return std::shared_ptr<StudioModel>(new StudioModel(std::move(service), keyStore),
                                        [](StudioModel* model) { model->deleteLater(); });
}

void KelmoraApp::show() {
    QApplication::setQuitOnLastWindowClosed(true);
    static bool guardInstalled = false;
    if (!guardInstalled) {
        guardInstalled = true;
        qApp->installEventFilter(new TextFieldShortcutGuard(qApp));
    }
    m_window->present();
}

QCoro::Task<> KelmoraApp::runFirstShow() {
    QPointer<KelmoraApp> self(this);
    // The content has painted: what its glass was painted from is noted for the next start.
    StartPictures::end();
    co_await startUp();
    if (!self) co_return;
    // Once the window has been at rest a while, FFmpeg's libraries are loaded on a worker, so
    // that the first clip, poster or timeline read does not wait for them (the video studio's
    // page, made sooner, starts the same load itself). Not with the start: showing the window
    // loads none of the libraries a feature loads on first use.
    QTimer::singleShot(kLoadVideoLibrariesAfterMs, this, [] { VideoFrames::loadAhead(); });
    // The quiet check at launch; it says nothing unless a newer version is found.
    co_await m_updates->check();
}

QCoro::Task<> KelmoraApp::startUp() {
    QPointer<KelmoraApp> self(this);
    co_await tellEngineOutputRoot();
    if (!self) co_return;

    {
        // The history is read on a worker; the window keeps answering meanwhile.
        std::shared_ptr<StudioModel> model = m_context->model();
        co_await model->refresh();
        if (!self) co_return;
        const QList<ModelInfo> models = co_await m_context->engine().localModels();
        if (!self) co_return;
        // A failed fetch answers an empty list; it never clears the engine's models.
        if (!models.isEmpty()) model->setEngineModels(models);
    }

    co_await m_context->engine().refreshDTModels();
    if (!self) co_return;
    co_await m_context->engine().refreshLoras();
}

QCoro::Task<> KelmoraApp::applyOutputRoot() {
    QPointer<KelmoraApp> self(this);
    const quint64 round = ++m_modelRound;
    // An image being made lands where its run started: the engine writes into the folder it was
    // last told, and the window keeps the folder the run reads its image from, until it is in.
    // A run of several images (a batch, a persona's shots, product scenes) stops after that
    // image and says where it went; what the image takes after its generation (a finishing
    // pass, a composite, an ad kit) is done in that folder too. So the move waits until no run
    // holds the window's busy gate (a generation of the studio model closes it too): the run's
    // settings are back by then, and only the user's own carry over to the new folder. The
    // gate is asked again at each of its changes: a run's next image may start in the same
    // turn as the last one ends. An edit holding the folder (the editors' and a region's) is
    // waited for the same way.
    for (;;) {
        const QPointer<ContentView> content = m_window->contentIfMade();
        if (content && BusyGate::forWindow(content->windowContext()).busy())
            co_await BusyGate::nextChange(content->windowContext());
        else if (m_context->outputFolderHeld())
            co_await nextFolderRelease(m_context);
        else
            break;
        if (!self) co_return;
    }
    // A later change of folder goes on from here itself.
    if (round != m_modelRound) co_return;
    co_await tellEngineOutputRoot();
    if (!self) co_return;

    std::shared_ptr<StudioModel> model = buildModel(m_options.engineBase);
    co_await model->refresh();
    // A later change of folder has built its own model meanwhile; this one is out of date.
    if (!self || round != m_modelRound) co_return;
    // The settings on screen, the prompt being written among them, carry over to the new
    // folder's model: only the projects and their history change.
    model->takeSettings(*m_context->model());
    m_context->setModel(model);

    const QList<ModelInfo> models = co_await m_context->engine().localModels();
    if (!self) co_return;
    if (!models.isEmpty()) model->setEngineModels(models);
}

QCoro::Task<> KelmoraApp::tellEngineOutputRoot() {
    m_rootDirty = true;
    if (m_sendingRoot) {
        // The round on its way sends once more for this call before it ends.
        co_await qCoro(this, &KelmoraApp::engineOutputRootSent);
        co_return;
    }
    m_sendingRoot = true;
    QPointer<KelmoraApp> self(this);
    while (self && m_rootDirty) {
        m_rootDirty = false;
        const QString root = AppPaths::projectsRoot();
        // The engine's answer changes nothing here: an engine that is down now is told again
        // when it connects.
        co_await m_context->engine().setOutputRoot(root);
    }
    if (!self) co_return;
    m_sendingRoot = false;
    emit engineOutputRootSent();
}

void KelmoraApp::checkForUpdates() {
    if (m_checkingUpdates) return;
    runUserUpdateCheck();
}

QCoro::Task<> KelmoraApp::runUserUpdateCheck() {
    QPointer<KelmoraApp> self(this);
    m_checkingUpdates = true;
    const UpdateChecker::Result result = co_await m_updates->check();
    if (!self) co_return;
    m_checkingUpdates = false;

    auto* box = new QMessageBox(m_window.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Check for Updates"));
    // The version and the notes come from the feed: shown as the text they are, never as
    // markup that could style the dialog or point at other addresses.
    box->setTextFormat(Qt::PlainText);
    box->setText(result.message);
    if (result.notes) {
        box->setInformativeText(*result.notes);
        if (auto* notes = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            notes->setTextFormat(Qt::PlainText);
    }
    if (result.outcome == UpdateChecker::Outcome::updateAvailable) {
        box->setIcon(QMessageBox::Information);
        QPushButton* open =
            box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        UpdaterState* state = &m_context->updater();
        connect(open, &QPushButton::clicked, state, [state] { state->install(); });
    } else {
        box->setIcon(result.outcome == UpdateChecker::Outcome::failed ? QMessageBox::Warning
                                                                      : QMessageBox::Information);
        box->addButton(QMessageBox::Ok);
    }
    box->open();
}

}  // namespace kelmora
