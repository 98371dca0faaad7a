#pragma once
// The video studio: the workspace shown in place of the canvas while the workspace is video.
// Header row, the studio's tip, the clip gallery (or its empty text) with the generation bar
// below it, or the no-model state while neither a local video model nor a fal key exists; a
// clip plays in a sheet, and a clip's "Delete" asks first. Each visit starts afresh: leaving the
// workspace drops prompt, picks, sheets and status (a job still running keeps its line), and
// coming back lists the folder and asks the engine again.
//
// The clip tools plug in here: they add their controls to headerTools() (between the title and
// the project name; headerTrailing() after it) and their rows to the clip menu with
// addClipMenuTools(), and run their jobs through the studio's beginJob()/endJob().

#include <QDialog>
#include <QPointer>
#include <functional>

#include "app/design/StudioPage.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kelmora {

class ElidedLabel;
class PlayerView;
class VideoClipTile;
class VideoGenerationBar;
class VideoStudio;
struct WindowContext;

class VideoView : public StudioPage {
    Q_OBJECT
public:
    // Adds a tool's rows to a clip's menu (between "Edit in timeline" and "Show in file
    // manager"); `path` is the clip's file.
    using ClipMenuTools = std::function<void(QMenu& menu, const QString& path)>;
    // Opens the Models panel; none hides the no-model state's "Open Models".
    using OpenModels = std::function<void()>;

    VideoView(WindowContext& context, QWidget* parent = nullptr);
    // What quitting asks while a render, a clip tool or a voiceover runs.
    static inline const QString quitQuestionText =
        QStringLiteral("The video studio is still making a clip. Quit anyway?");
    // For tests and the gallery: a view over a studio made elsewhere.
    VideoView(VideoStudio* studio, QWidget* parent = nullptr);
    ~VideoView() override;

    VideoStudio& studio() { return *m_studio; }
    // The generation bar; made now if it was still to come.
    VideoGenerationBar* bar();

    // ---- plug-in points of the clip tools --------------------------------------------------
    QHBoxLayout* headerTools() const { return m_headerTools; }
    QHBoxLayout* headerTrailing() const { return m_headerTrailing; }
    void addClipMenuTools(ClipMenuTools tools) { m_menuTools.append(std::move(tools)); }
    void setOpenModels(OpenModels open);

    // ---- parts tests and the gallery reach -------------------------------------------------
    // The clips' tiles made so far, in the clips' order. A long list's tiles are made in slices:
    // those down to past the bottom of the view first, `rowsPerPiece` rows per event, then the
    // rest a slice per event, each slice's tiles in a layer of their own over the gallery (hidden
    // while they are made, so they come on screen together: a widget shown on its own under the
    // pointer asks the window system where the pointer is).
    QList<VideoClipTile*> tiles() const;
    // Rows of tiles made in one event down to past the bottom of the view.
    static constexpr int rowsPerPiece = 2;
    // Tiles made in one event after those.
    static constexpr int tilesPerSlice = 8;
    QWidget* gallery() const { return m_gallery; }
    QScrollArea* galleryScroll() const { return m_scroll; }
    QWidget* emptyText() const { return m_empty; }
    // The no-model state and its "Open Models", made now if they were still to come.
    QWidget* noModelState();
    QAbstractButton* openModelsButton();
    ElidedLabel* projectLabel() const { return m_project; }
    // The clip menu for a clip (built afresh each time; the caller owns it).
    QMenu* clipMenu(const QString& path, QWidget* parent);
    // The open player sheet and its player, if any.
    QDialog* playerSheet() const { return m_sheet; }
    PlayerView* sheetPlayer() const;
    // Asks before moving the clip to the trash (the clip menu's "Delete").
    void confirmDelete(const QString& path);
    // Lays the tiles out and gives those in or near view their still views (tests call it after
    // resizing).
    void layoutGallery();

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void visitStarted() override;
    void visitEnded() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Parts { now, later };
    void build(Parts parts);
    void makeBar();
    void makeNoModel();
    class FadeCover;
    // Paints `region` (the page's coordinates), or the gallery's view, again into the page's
    // picture while it covers the page.
    void repaintCover(const QRegion& region);
    void repaintCoverOver(const QWidget* tile);
    void repaintCoverOverGallery();
    void rebuildTiles();
    // Makes the tiles of the next `count` clips, in the gallery or in `parent` (a slice over it);
    // false when every clip has its tile.
    bool makeTiles(qsizetype count, QWidget* parent = nullptr);
    void makeMoreTiles(quint64 build);
    struct Columns {
        int count = 1;
        int width = 0;
        int left = 0;
    };
    Columns columns() const;
    void placeTile(qsizetype i, const Columns& c);
    // Starts the decodes of the posters of the tiles in view, before the tiles are made.
    void askForPostersInView(const Columns& c);
    void syncCentre();
    void syncEmpty();
    void syncSheet();
    void updateLiveTiles();
    void showClipMenu(const QString& path, const QPoint& globalPos);
    // Follows the selected project of the window's current studio model.
    void bindModel();

    WindowContext* m_context = nullptr;
    QMetaObject::Connection m_projectConnection;
    VideoStudio* m_studio = nullptr;
    QHBoxLayout* m_headerTools = nullptr;
    QHBoxLayout* m_headerTrailing = nullptr;
    ElidedLabel* m_project = nullptr;
    QStackedLayout* m_centre = nullptr;
    QWidget* m_main = nullptr;
    QVBoxLayout* m_mainColumn = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_gallery = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_noModel = nullptr;
    QLabel* m_noModelStatus = nullptr;
    QAbstractButton* m_openModels = nullptr;
    VideoGenerationBar* m_bar = nullptr;
    QList<VideoClipTile*> m_tiles;
    // The layers holding the tiles made a slice at a time (each over the whole gallery, cut to
    // its tiles).
    QList<QWidget*> m_slices;
    // Bumped by every rebuild, so the slices of an earlier one stop.
    quint64 m_tileBuild = 0;
    // How many tiles lie down to past the bottom of the view when the list came.
    qsizetype m_viewTiles = 0;
    QList<ClipMenuTools> m_menuTools;
    OpenModels m_openModelsAction;
    QPointer<QDialog> m_sheet;
    QPointer<PlayerView> m_sheetPlayer;
    FadeCover* m_cover = nullptr;
};

}  // namespace kelmora
