/*
 * Turns the home gallery's choices into kit applies or into the "Set up this mode?" question, and
 * runs the saved-case actions against the store. The constructor builds the kit target, the
 * applier that writes kits through it, the store and the feed, all as children of the gallery. A
 * ready kit goes straight to the applier. Any other kit waits in HomeState::confirmKit until
 * confirmDownload or dismissConfirm. Delete, export and import only emit signals; the window's
 * CasesDialogs answers them by calling back deleteCase, exportTo or importFrom.
 */
#include "CasesGallery.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

#include "CustomCaseStore.h"
#include "HomeState.h"
#include "KitApplier.h"
#include "RemoteCasesFeed.h"
#include "WindowKitTarget.h"
#include "app/generate/GenerationRun.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

// The initializer list runs in field declaration order, and m_target is declared before m_applier.
// That order matters because the applier is handed *m_target.
CasesGallery::CasesGallery(WindowContext& context, HomeState& home, QObject* parent,
                           RemoteCasesFeed* feed)
    : QObject(parent),
      m_context(context),
      m_home(home),
      m_target(new WindowKitTarget(context, this)),
      m_applier(new KitApplier(context.engine(), *m_target, this)),
      m_store(new CustomCaseStore(CustomCaseStore::defaultFilePath(), this)),
      m_feed(feed ? feed : new RemoteCasesFeed(this)) {
    setObjectName(QStringLiteral("casesGallery"));
    m_applier->setObjectName(QStringLiteral("kitApplier"));
    // A feed passed in from outside is reparented here, so it is destroyed with the gallery just
    // like one made here.
    if (feed) feed->setParent(this);
    connect(m_applier, &KitApplier::kitBusyChanged, this, &CasesGallery::kitBusyChanged);
    // The store read its file just now: a file it had to set aside is told on the first visit.
    if (!m_store->notice().isEmpty()) m_untoldNotice = m_store->notice();
}

std::optional<QString> CasesGallery::kitBusy() const {
    return m_applier->kitBusy();
}

bool CasesGallery::isReady(const SetupKit& kit) const {
    return kitReady(kit, m_context.engine().dtModels(), m_context.engineProcess.fastTiers(),
                    m_context.model().effectiveCatalog().models());
}

void CasesGallery::toast(const QString& text) {
    m_context.showToast(text);
}

// Closing the expanded popover comes first, so neither the apply nor the question shows over an
// open popover.
void CasesGallery::choose(const SetupKit& kit, const QString& caseTitle) {
    HomeState& home = m_home;
    home.setExpandedCase(std::nullopt);
    if (isReady(kit))
        m_applier->applyKit(kit, caseTitle);
    else
        home.setConfirmKit(kit);
}

void CasesGallery::chooseKit(const StudioCase& studioCase, const SetupKit& kit) {
    choose(kit, studioCase.title);
}

void CasesGallery::chooseFeatured(const CustomCase& featured) {
    choose(kitFrom(featured), featuredTitle);
}

void CasesGallery::chooseMine(const CustomCase& saved) {
    // A saved case carries no case title into the applier, unlike a built-in or featured choice.
    choose(kitFrom(saved), QString());
}

void CasesGallery::confirmKitByID(const QString& kitID) {
    if (const std::optional<SetupKit> kit = builtInKit(kitID)) m_home.setConfirmKit(*kit);
}

void CasesGallery::confirmDownload() {
    HomeState& home = m_home;
    // The kit is copied out before confirmKit is cleared, so clearing the question cannot disturb
    // the kit being applied.
    const std::optional<SetupKit> kit = home.confirmKit();
    if (!kit) return;
    // A saved or featured case that needed the question is applied under its own title alone.
    m_applier->applyKit(*kit, caseTitleFor(kit->id));
    home.setConfirmKit(std::nullopt);
}

void CasesGallery::dismissConfirm() {
    m_home.setConfirmKit(std::nullopt);
}

void CasesGallery::askToSave() {
    HomeState& home = m_home;
    home.setExpandedCase(std::nullopt);
    // The alert always opens empty, whatever was typed when it was last cancelled.
    home.setNewCaseName(QString());
    home.setAskCaseName(true);
}

void CasesGallery::saveNamed() {
    HomeState& home = m_home;
    // Without a pending question this returns, so a second "Save", or a "Save" after "Cancel",
    // stores nothing and shows no toast.
    if (!home.askCaseName()) return;
    home.setAskCaseName(false);
    WindowSettings& settings = m_context.state.settings();
    // The current setup is taken from the model, the window's fast-mode and photoreal-boost
    // settings and the name of the workspace's app mode.
    const CurrentSetup setup =
        CurrentSetup::from(m_context.model(), settings.fastMode(), settings.photorealBoost(),
                           appModeName(m_context.state.workspace().appMode()));
    // The store returns the text to show, whether the save worked or not.
    toast(m_store->saveCurrentAsCase(home.newCaseName(), setup));
}

void CasesGallery::cancelSave() {
    m_home.setAskCaseName(false);
}

void CasesGallery::deleteCase(const QString& id) {
    bool known = false;
    // Every case is scanned with no early exit; an id found nowhere removes nothing and shows no
    // toast.
    for (const CustomCase& c : m_store->customCases()) known |= c.id == id;
    // The list is put back when the file cannot be written, so the user must hear why.
    if (known && !m_store->remove(id)) toast(deleteFailedText);
}

void CasesGallery::requestDelete(const QString& id) {
    // Only the first case with the id supplies the title; an unknown id emits nothing, so no
    // dialog opens.
    for (const CustomCase& c : m_store->customCases())
        if (c.id == id) {
            emit deleteConfirmationRequested(id, c.title);
            return;
        }
}

void CasesGallery::requestExport() {
    m_home.setExpandedCase(std::nullopt);
    emit exportRequested();
}

void CasesGallery::requestImport() {
    m_home.setExpandedCase(std::nullopt);
    emit importRequested();
}

void CasesGallery::exportTo(const QString& path) {
    // An empty path writes nothing and shows no toast.
    if (path.isEmpty()) return;
    toast(m_store->exportCustomCases(path));
}

void CasesGallery::importFrom(const QString& path) {
    if (path.isEmpty()) return;
    toast(m_store->importCustomCases(path));
}

// At most one notice is shown per visit. A fresh notice from reload() wins, and the notice held
// since construction is dropped either way, so it can be shown at most once.
QCoro::Task<> CasesGallery::load() {
    std::optional<QString> notice = m_store->reload();
    if (!notice) notice = m_untoldNotice;
    m_untoldNotice.reset();
    if (notice) toast(*notice);
    // A second visit while the feed is still loading only reloads the saved cases.
    if (m_feedLoading) co_return;
    m_feedLoading = true;
    // The gallery may be destroyed during the await. The guard keeps the code after it from
    // writing m_feedLoading on a dead object.
    const QPointer<CasesGallery> self(this);
    co_await m_feed->loadRemoteCases();
    if (!self) co_return;
    m_feedLoading = false;
}

QString CasesGallery::caseTitleFor(const QString& kitID) {
    // The search is linear over every built-in case and its kits. The first case holding the id
    // wins.
    for (const StudioCase& c : studioCases())
        for (const SetupKit& kit : c.modes)
            if (kit.id == kitID) return c.title;
    return QString();
}

std::optional<SetupKit> CasesGallery::builtInKit(const QString& kitID) {
    for (const StudioCase& c : studioCases())
        for (const SetupKit& kit : c.modes)
            if (kit.id == kitID) return kit;
    return std::nullopt;
}

std::optional<QString> CasesGallery::previewPath(const StudioCase& studioCase,
                                                 const SettingsReader& read,
                                                 const QStringList& hiddenProjects) {
    // Example: a case with kits a and b, where a has no stored key and b's file exists, yields b's
    // path.
    for (const SetupKit& kit : studioCase.modes) {
        const QVariant stored = read(GenerationRun::casePreviewKeyPrefix + kit.id);
        if (!stored.isValid()) continue;
        const QString path = stored.toString();
        if (path.isEmpty()) continue;
        // The project is the folder that holds the picture: "/p/Trip/x.png" is checked against
        // "Trip".
        const QFileInfo file(path);
        // A picture of a project made private after it was stored stays off the home page
        // while the lock is closed.
        if (hiddenProjects.contains(file.dir().dirName())) continue;
        // A stale path stays stored; the next kit's picture is tried instead.
        if (file.isFile()) return path;
    }
    return std::nullopt;
}

std::optional<QString> CasesGallery::previewPath(const StudioCase& studioCase,
                                                 const QStringList& hiddenProjects) {
    // A default-constructed QSettings reads the application's own settings store.
    const QSettings settings;
    return previewPath(
        studioCase, [&settings](const QString& key) { return settings.value(key); },
        hiddenProjects);
}

QString CasesGallery::modesLine(qsizetype count) {
    return QStringLiteral("%1 modes ›").arg(count);
}

QString CasesGallery::packsLine(qsizetype count) {
    return QStringLiteral("%1 packs ›").arg(count);
}

QString CasesGallery::savedLine(qsizetype count) {
    // Zero reads "Save current ›" and three reads "3 saved ›".
    return count > 0 ? QStringLiteral("%1 saved ›").arg(count) : QStringLiteral("Save current ›");
}

QString CasesGallery::confirmMessage(const SetupKit& kit) {
    return kit.title + QStringLiteral(": ") + kit.subtitle +
           QStringLiteral(". Everything downloads once and is configured automatically.");
}

QString CasesGallery::confirmButtonText(const SetupKit& kit) {
    return QStringLiteral("Download & set up (") + kit.sizeNote + QStringLiteral(" one-time)");
}

QString CasesGallery::modelLine(const CustomCase& c) {
    // The copy lets a const case be edited. Every ".ckpt" is removed, case-sensitively: "sd.ckpt"
    // gives "sd", while "sd.CKPT" stays as it is.
    return QString(c.modelCkpt).remove(QStringLiteral(".ckpt"));
}

}  // namespace kelmora
