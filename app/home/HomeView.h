#pragma once
// The home page of the photo workspace: one rounded card (radius 22) with a single scrolling
// column of sections, at most 1040 px wide and centred. From the top: the engine banner (while
// the engine is offline) or the starter-model banner (while no image model is downloaded), the
// hero with the headline and poster deck, then the quick-start row, the cases gallery, the
// blueprints and the recent creations. Over the card, not scrolling: the generating pill in the
// top-right corner and the enlarged poster.
//
// Each appearance fades the page in, checks whether a starter model is needed and reloads the
// recent creations; the engine coming online while the page is shown checks again. While the
// page is shown an `EngineWatch` notices an engine that went away, so the engine banner shows.
//
// Sections are placed by name (setSection), so areas that arrive later slot into their place
// in the column; a hidden section takes no room and adds no spacing.

#include <QHash>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace kelmora {

struct WindowContext;
class EngineBanner;
class EngineWatch;
class EnlargedPosterOverlay;
class GeneratingPill;
class HomeHero;
class HomeRecents;
class HomeStarter;
class HomeState;
class SpringAnimation;
class StarterModelBanner;

// The sections of the home page, top to bottom.
enum class HomeSection { engineBanner, starterBanner, hero, quickRow, kits, blueprints, recents };

class HomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 1040;

    HomeView(WindowContext& context, HomeState& home, HomeStarter& starter,
             QWidget* parent = nullptr);

    // Puts a section's view in its place (replacing an earlier one).
    void setSection(HomeSection section, QWidget* view);
    QWidget* section(HomeSection section) const { return m_sections.value(int(section)); }

    EngineBanner* engineBanner() const { return m_engineBanner; }
    StarterModelBanner* starterBanner() const { return m_starterBanner; }
    HomeHero* hero() const { return m_hero; }
    HomeRecents* recents() const { return m_recents; }
    // The generating pill, made when a run first starts (or when asked for here).
    GeneratingPill* pill();
    // Whether the pill has been made.
    bool pillMade() const { return m_pill != nullptr; }
    EnlargedPosterOverlay* enlargedOverlay() const { return m_overlay; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The scrolled column of sections.
    QWidget* column() const { return m_column; }
    QWidget* card() const { return m_card; }

    // How far the pill has slid in (0 out, 1 in).
    double pillPresence() const;
    // Ends every running animation of the page at its target.
    void settle();
    // Calls `done` once the page's first screen is on screen whole: its posters painted (those
    // that could be read). At once when they are already.
    void whenFirstScreenShown(std::function<void()> done);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void appear();
    void syncBanners();
    void syncPill();
    GeneratingPill* ensurePill();
    void placeOverlays();
    void bindModel();

    WindowContext& m_context;
    HomeState& m_home;
    HomeStarter& m_starter;
    QWidget* m_card;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_sectionsLayout;
    QHash<int, QWidget*> m_sections;
    EngineBanner* m_engineBanner;
    EngineWatch* m_engineWatch;
    StarterModelBanner* m_starterBanner;
    HomeHero* m_hero;
    HomeRecents* m_recents;
    QWidget* m_pillHost;
    GeneratingPill* m_pill = nullptr;
    QWidget* m_pillGhost;
    bool m_pillPictureStale = true;
    // Checkpoints on disk at the engine's last list: a new one (a kit's or the library's
    // download) may be the starter, so the banner asks again.
    qsizetype m_downloadedCheckpoints = 0;
    SpringAnimation* m_pillSlide;
    EnlargedPosterOverlay* m_overlay;
    QWidget* m_frame;
    QWidget* m_veil;
    QVariantAnimation* m_fadeIn;
    // The page has been on screen before: each later appearance fades in.
    bool m_appeared = false;
    QList<QMetaObject::Connection> m_modelConnections;
};

}  // namespace kelmora
