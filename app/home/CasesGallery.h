#pragma once
// What the home page's cases gallery does, without its widgets: one per window, made by the
// cases area's set-up step and found by the gallery, the dialogs and other areas (the home
// composer reads the saved cases) as the window's child "casesGallery".
//
// It owns the window's saved cases (CustomCaseStore), the featured feed (RemoteCasesFeed) and
// the kit applier, and turns the gallery's choices into applies or into the question "Set up
// this mode?" (HomeState::confirmKit):
//
//     gallery.chooseKit(studioCase, kit);     // ready: applied with the case's title, else asked
//     gallery.chooseFeatured(remoteCase);     // ready: applied as "Featured", else asked
//     gallery.chooseMine(savedCase);          // ready: applied with no case title, else asked
//     gallery.confirmDownload();              // the question's download button
//
// One kit is applied at a time: while `kitBusy` names one, another apply is refused with a toast
// (KitApplier). Main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "CustomCase.h"
#include "StudioCases.h"

namespace kelmora {

struct WindowContext;
class CustomCaseStore;
class HomeState;
class KitApplier;
class RemoteCasesFeed;
class WindowKitTarget;

class CasesGallery : public QObject {
    Q_OBJECT
public:
    // The popover ids of the two cards that are not built-in cases.
    static inline const QString featuredID = QStringLiteral("featured");
    static inline const QString myCasesID = QStringLiteral("mycases");
    // The case title a featured case is applied with when it needs no download.
    static inline const QString featuredTitle = QStringLiteral("Featured");
    static inline const QString deleteFailedText =
        QStringLiteral("Couldn't delete the case — the cases file couldn't be written.");

    // Reads a persisted value by key (the settings in the window; a table in tests).
    using SettingsReader = std::function<QVariant(const QString& key)>;

    // `feed` (optional) replaces the window's feed: tests point it at their own server.
    CasesGallery(WindowContext& context, HomeState& home, QObject* parent,
                 RemoteCasesFeed* feed = nullptr);

    // The home page's state: the open popover and the questions asked.
    HomeState& home() const { return m_home; }
    CustomCaseStore& store() const { return *m_store; }
    RemoteCasesFeed& feed() const { return *m_feed; }
    KitApplier& applier() const { return *m_applier; }
    // The id of the kit being applied; none while idle.
    std::optional<QString> kitBusy() const;

    // Whether the kit can be applied without a download, by the engine's checkpoint list and
    // the window's speed tiers as last refreshed.
    bool isReady(const SetupKit& kit) const;

    // A kit row of a built-in case.
    void chooseKit(const StudioCase& studioCase, const SetupKit& kit);
    // A row of the Featured popover.
    void chooseFeatured(const CustomCase& featured);
    // A row of the My Cases popover.
    void chooseMine(const CustomCase& saved);
    // Asks "Set up this mode?" for a built-in kit by its id (the onboarding's chips, the
    // composer's cases menu); an unknown id asks nothing.
    void confirmKitByID(const QString& kitID);
    // The question's download button: applies the kit waiting in confirmKit with the title of
    // the built-in case that holds it (none for a saved or featured case), then clears it.
    void confirmDownload();
    // "Cancel", or the question dismissed any other way: nothing is applied.
    void dismissConfirm();

    // "Save current setup as a case…": closes the popover and opens "Name your case" empty.
    void askToSave();
    // The alert's "Save": saves the current setup under the name as typed and toasts.
    void saveNamed();
    // The alert's "Cancel" (or any other dismissal).
    void cancelSave();
    // Removes every case with that id (once the user confirmed); the popover stays.
    void deleteCase(const QString& id);
    // The trash button of a saved case: asks first (deleteConfirmationRequested, answered by
    // the window's CasesDialogs, which calls deleteCase on "Delete").
    void requestDelete(const QString& id);
    // "Export…" and "Import…": close the popover and ask for the file (exportRequested,
    // importRequested; the window's CasesDialogs shows the file dialog).
    void requestExport();
    void requestImport();
    // The export and import dialogs' choices; each toasts its outcome.
    void exportTo(const QString& path);
    void importFrom(const QString& path);

    // Each time the gallery comes on screen: reads the saved cases again (telling the user
    // about a file that could not be read), then shows the featured feed's cached copy and
    // fetches it. A fetch still running is not started twice.
    QCoro::Task<> load();

    // The title of the first built-in case holding a kit with this id; empty when none does.
    static QString caseTitleFor(const QString& kitID);
    // The built-in kit with this id, if any.
    static std::optional<SetupKit> builtInKit(const QString& kitID);
    // The picture a built-in case's card shows: of the case's kits in order, the first whose
    // stored preview path ("casePreview.<kit id>") names an existing file outside the hidden
    // projects (the private ones while they are locked).
    static std::optional<QString> previewPath(const StudioCase& studioCase,
                                              const SettingsReader& read,
                                              const QStringList& hiddenProjects = {});
    // The same over the window's settings.
    static std::optional<QString> previewPath(const StudioCase& studioCase,
                                              const QStringList& hiddenProjects = {});

    // The count lines of the cards.
    static QString modesLine(qsizetype count);
    static QString packsLine(qsizetype count);
    static QString savedLine(qsizetype count);
    // The question's message and its download button.
    static QString confirmMessage(const SetupKit& kit);
    static QString confirmButtonText(const SetupKit& kit);
    // A saved or featured case's second line: its checkpoint without ".ckpt".
    static QString modelLine(const CustomCase& c);

signals:
    // kitBusy changed.
    void kitBusyChanged();
    void exportRequested();
    void deleteConfirmationRequested(const QString& id, const QString& title);
    void importRequested();

private:
    void choose(const SetupKit& kit, const QString& caseTitle);
    void toast(const QString& text);

    WindowContext& m_context;
    HomeState& m_home;
    WindowKitTarget* m_target;
    KitApplier* m_applier;
    CustomCaseStore* m_store;
    RemoteCasesFeed* m_feed;
    bool m_feedLoading = false;
    // What the store said of its file when this was made, until the first visit tells it.
    std::optional<QString> m_untoldNotice;
};

}  // namespace kelmora
