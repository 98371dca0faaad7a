#pragma once
// The home page's part of the window: the recent creations and their project filter, the
// starter-model banner, the poster deck and the cases gallery's popovers and questions. Nothing
// here is persisted; the project filter survives leaving and re-entering the home page because
// it lives with the window. The cases themselves live with their owners: the saved ones in the
// window's CustomCaseStore, the featured ones in its RemoteCasesFeed and the kit being applied
// in its KitApplier (`kitBusy`).

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "StudioCases.h"
#include "kit/GenerationStore.h"
#include "kit/Observable.h"

namespace kelmora {

class HomeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> homeProject READ homeProject WRITE setHomeProject NOTIFY
                   homeProjectChanged)
    Q_PROPERTY(QList<kelmora::StoredGeneration> homeItems READ homeItems WRITE setHomeItems NOTIFY
                   homeItemsChanged)
    Q_PROPERTY(bool showProjectMenu READ showProjectMenu WRITE setShowProjectMenu NOTIFY
                   showProjectMenuChanged)
    Q_PROPERTY(
        bool starterNeeded READ starterNeeded WRITE setStarterNeeded NOTIFY starterNeededChanged)
    Q_PROPERTY(bool starterDownloading READ starterDownloading WRITE setStarterDownloading NOTIFY
                   starterDownloadingChanged)
    Q_PROPERTY(int starterMB READ starterMB WRITE setStarterMB NOTIFY starterMBChanged)
    Q_PROPERTY(
        QString hoveredPoster READ hoveredPoster WRITE setHoveredPoster NOTIFY hoveredPosterChanged)
    Q_PROPERTY(std::optional<QString> enlargedPoster READ enlargedPoster WRITE setEnlargedPoster
                   NOTIFY enlargedPosterChanged)
    Q_PROPERTY(std::optional<kelmora::SetupKit> confirmKit READ confirmKit WRITE setConfirmKit
                   NOTIFY confirmKitChanged)
    Q_PROPERTY(std::optional<QString> expandedCase READ expandedCase WRITE setExpandedCase NOTIFY
                   expandedCaseChanged)
    Q_PROPERTY(bool askCaseName READ askCaseName WRITE setAskCaseName NOTIFY askCaseNameChanged)
    Q_PROPERTY(QString newCaseName READ newCaseName WRITE setNewCaseName NOTIFY newCaseNameChanged)

public:
    // How many recent images are loaded, and how many of them the grid shows.
    static constexpr int recentsLoaded = 24;
    static constexpr int recentsShown = 12;

    explicit HomeState(QObject* parent = nullptr) : QObject(parent) {}

    // The project whose images the recents grid shows; none means every project.
    const std::optional<QString>& homeProject() const { return m_homeProject; }
    void setHomeProject(const std::optional<QString>& v) {
        setIfChanged(this, m_homeProject, v, &HomeState::homeProjectChanged);
    }
    // The loaded recent images, newest first, at most recentsLoaded.
    const QList<StoredGeneration>& homeItems() const { return m_homeItems; }
    void setHomeItems(const QList<StoredGeneration>& v) {
        setIfChanged(this, m_homeItems, v, &HomeState::homeItemsChanged);
    }
    // The project menu is open.
    bool showProjectMenu() const { return m_showProjectMenu; }
    void setShowProjectMenu(bool v) {
        setIfChanged(this, m_showProjectMenu, v, &HomeState::showProjectMenuChanged);
    }
    // The engine's starter catalogue lists models and none of them is downloaded.
    bool starterNeeded() const { return m_starterNeeded; }
    void setStarterNeeded(bool v) {
        setIfChanged(this, m_starterNeeded, v, &HomeState::starterNeededChanged);
    }
    // A starter download started from the banner is under way.
    bool starterDownloading() const { return m_starterDownloading; }
    void setStarterDownloading(bool v) {
        setIfChanged(this, m_starterDownloading, v, &HomeState::starterDownloadingChanged);
    }
    // Megabytes of the starter model downloaded so far, as the engine last said.
    int starterMB() const { return m_starterMB; }
    void setStarterMB(int v) { setIfChanged(this, m_starterMB, v, &HomeState::starterMBChanged); }
    // The poster card under the pointer; empty when none.
    const QString& hoveredPoster() const { return m_hoveredPoster; }
    void setHoveredPoster(const QString& v) {
        setIfChanged(this, m_hoveredPoster, v, &HomeState::hoveredPosterChanged);
    }
    // The poster shown enlarged over the page; none hides the overlay.
    const std::optional<QString>& enlargedPoster() const { return m_enlargedPoster; }
    void setEnlargedPoster(const std::optional<QString>& v) {
        setIfChanged(this, m_enlargedPoster, v, &HomeState::enlargedPosterChanged);
    }

    // The kit waiting for "Set up this mode?"; while set, the question is asked for it.
    const std::optional<SetupKit>& confirmKit() const { return m_confirmKit; }
    void setConfirmKit(const std::optional<SetupKit>& v) {
        setIfChanged(this, m_confirmKit, v, &HomeState::confirmKitChanged);
    }
    // Which cases card has its popover open: a built-in case's id, "featured" or "mycases";
    // none when no popover is open, so at most one is.
    const std::optional<QString>& expandedCase() const { return m_expandedCase; }
    void setExpandedCase(const std::optional<QString>& v) {
        setIfChanged(this, m_expandedCase, v, &HomeState::expandedCaseChanged);
    }
    // The "Name your case" alert is shown.
    bool askCaseName() const { return m_askCaseName; }
    void setAskCaseName(bool v) {
        setIfChanged(this, m_askCaseName, v, &HomeState::askCaseNameChanged);
    }
    // The alert's text field.
    const QString& newCaseName() const { return m_newCaseName; }
    void setNewCaseName(const QString& v) {
        setIfChanged(this, m_newCaseName, v, &HomeState::newCaseNameChanged);
    }

    // The pointer entered a poster card.
    void posterEntered(const QString& name) { setHoveredPoster(name); }
    // The pointer left a poster card. A leave that arrives after the neighbour's enter must
    // not clear the neighbour, so only the card that still holds the hover clears it.
    void posterLeft(const QString& name) {
        if (m_hoveredPoster == name) setHoveredPoster(QString());
    }

signals:
    void homeProjectChanged();
    void homeItemsChanged();
    void showProjectMenuChanged();
    void starterNeededChanged();
    void starterDownloadingChanged();
    void starterMBChanged();
    void hoveredPosterChanged();
    void enlargedPosterChanged();
    void confirmKitChanged();
    void expandedCaseChanged();
    void askCaseNameChanged();
    void newCaseNameChanged();

private:
    std::optional<QString> m_homeProject{};
    QList<StoredGeneration> m_homeItems{};
    bool m_showProjectMenu = false;
    bool m_starterNeeded = false;
    bool m_starterDownloading = false;
    int m_starterMB = 0;
    QString m_hoveredPoster{};
    std::optional<QString> m_enlargedPoster{};
    std::optional<SetupKit> m_confirmKit{};
    std::optional<QString> m_expandedCase{};
    bool m_askCaseName = false;
    QString m_newCaseName{};
};

}  // namespace kelmora
