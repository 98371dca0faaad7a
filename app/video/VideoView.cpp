#include "VideoView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "MediaPlayer.h"
#include "PlayerView.h"
#include "VideoClipTile.h"
#include "VideoGenerationBar.h"
#include "VideoFrames.h"
#include "VideoStudio.h"
#include "app/audio/AudioWidgets.h"
#include "app/canvas/FileReveal.h"
#include "app/design/BarLayout.h"
#include "app/design/CoachBanner.h"
#include "app/design/DT.h"
#include "app/design/ImageCache.h"
#include "app/design/ElidedText.h"
#include "app/design/Icons.h"
#include "app/design/SymbolView.h"
#include "app/design/Typography.h"
#include "app/design/RowBands.h"
#include "app/design/Unstyled.h"
#include "app/prefs/PrivacyState.h"
#include "app/shell/AppContext.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"
#include "app/window/WorkspaceArea.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

using BarLayout::label;

constexpr int kPad = 22;
constexpr int kGap = 14;
constexpr int kMinColumn = 240;
constexpr int kMaxColumn = 360;

// The tiles of one slice made after those down to past the bottom of the view: a layer over the
// whole gallery, cut to its own tiles (a mask), so the tiles of every slice take the pointer as
// they would lying straight in the gallery. It paints nothing and takes nothing from the style.
class TileSlice : public QWidget {
public:
    explicit TileSlice(QWidget* gallery) : QWidget(gallery) {
        setObjectName(QStringLiteral("videoTileSlice"));
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    // Covers the gallery, cut to the tiles it holds.
    void fit() {
        setGeometry(parentWidget()->rect());
        QRegion tiles;
        for (QWidget* tile : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!tile->isHidden()) tiles += tile->geometry();
        if (tiles.isEmpty()) {
            hide();
            return;
        }
        setMask(tiles);
    }

protected:
    bool event(QEvent* e) override { return skipsStylePolish(this, e) || QWidget::event(e); }
};

}  // namespace

// The page's picture over the page while the window fades it in: each frame of the fade paints
// the page whole under the fading picture of the page left, so the page is painted once into its
// picture and copied from then on. What changes under it meanwhile (a tile's poster landing, the
// tiles made, the studio's state) is painted again into the picture where it changed
// (VideoView::repaintCover), as the window's next paint begins. Mouse events go through it.
class VideoView::FadeCover : public QWidget {
public:
    explicit FadeCover(VideoView* page) : QWidget(page), m_page(page) {
        setObjectName(QStringLiteral("videoFadeCover"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    // Covers the page until the fade has ended.
    void start(std::function<bool()> fading) {
        m_fading = std::move(fading);
        m_picture = QPixmap();
        m_stale = QRegion(m_page->rect());
        m_firstFrame = true;
        setGeometry(m_page->rect());
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (!m_window) {
            m_window = window();
            m_window->installEventFilter(this);
        }
        raise();
        show();
    }
    void stop() {
        if (m_window) m_window->removeEventFilter(this);
        m_window = nullptr;
        if (isHidden()) return;
        hide();
        m_picture = QPixmap();
        m_stale = QRegion();
    }
    // The part of the page to paint again into the picture.
    void stale(const QRegion& region) {
        if (isHidden()) return;
        m_stale += region;
        update(region);
    }

protected:
    bool event(QEvent* e) override { return skipsStylePolish(this, e) || QWidget::event(e); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The window is about to paint: the picture is brought up to date first, outside any
        // paint.
        if (watched == m_window && e->type() == QEvent::UpdateRequest && !isHidden()) {
            if (!m_fading()) {
                // The fade has ended: the page paints itself in this paint.
                stop();
                m_page->update();
            } else if (std::exchange(m_firstFrame, false)) {
                // The fade's first frame shows the page left whole and opaque, the page not at
                // all: the picture is made for the next frame, in a stretch of its own.
                refreshSoon();
            } else if (const QRect r = m_stale.boundingRect(); 3 * r.width() * r.height() > width() * height()) {
                // Much of the page to paint again (the studio's state changed): in a stretch
                // of its own too, the frame showing the picture as it was a moment longer.
                refreshSoon();
            } else {
                // A few tiles: at once.
                refresh();
            }
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (m_rendering) return;
        QPainter p(this);
        if (m_picture.isNull()) {
            // Before the picture is made (under the fade's first frame, or a grab): the page's
            // ground.
            p.fillRect(rect(), DT::bg);
            return;
        }
        inRowBands(p, rect(), [&] { p.drawPixmap(QPointF(0, 0), m_picture); },
                   pictureBandHeight);
    }

private:
    // Brings the picture up to date on a timer, so that the window's other timers (the fade's
    // among them) have their turn between a frame and it.
    void refreshSoon() {
        if (m_refreshing) return;
        m_refreshing = true;
        QTimer::singleShot(1, this, [this] {
            m_refreshing = false;
            if (isHidden()) return;
            const QRegion stale = m_stale;
            refresh();
            update(stale);
        });
    }

    void refresh() {
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        if (m_picture.isNull() || m_picture.size() != pixels) {
            m_picture = QPixmap(pixels);
            m_picture.setDevicePixelRatio(dpr);
            m_stale = QRegion(rect());
        }
        if (m_stale.isEmpty()) return;
        // The page under the cover, as the window would paint it.
        m_rendering = true;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        const QRegion stale = std::exchange(m_stale, QRegion());
        m_page->render(&m_picture, stale.boundingRect().topLeft(), stale,
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_rendering = false;
    }

    VideoView* m_page;
    QPointer<QWidget> m_window;
    std::function<bool()> m_fading;
    QPixmap m_picture;
    QRegion m_stale;
    bool m_rendering = false;
    bool m_firstFrame = false;
    bool m_refreshing = false;
};

VideoView::VideoView(WindowContext& context, QWidget* parent) : StudioPage(parent), m_context(&context) {
    // The posters need FFmpeg's libraries: loaded while the page is made and fades in, if the
    // window's start has not loaded them already.
    VideoFrames::loadAhead();
    AppContext& app = context.app;
    m_studio = new VideoStudio(
        context.engine(), [&app] { return app.model()->selectedProject(); }, this);
    m_studio->setHiddenByLock([&privacy = context.state.privacy()](const QString& project) {
        return !privacy.unlocked() && privacy.privateProjects().contains(project);
    });
    connect(m_studio, &VideoStudio::notice, this,
            [this](const QString& text) { m_context->showToast(text); });
    m_studio->setStartEngine([&context] { context.startEngine(); });
    // Quitting drops the reply of a render, a clip tool or a voiceover: the engine would finish
    // the clip unseen, and nothing would say so on the next start. The user is asked first.
    const QPointer<VideoStudio> studio(m_studio);
    context.state.quitChecks().add([studio]() -> std::optional<QString> {
        if (!studio || !studio->busy()) return std::nullopt;
        return quitQuestionText;
    });
    build(Parts::later);
    // A project chosen anywhere (the Projects panel included) shows its clips at once.
    connect(&app, &AppContext::modelChanged, this, [this] {
        bindModel();
        m_studio->projectSwitched();
    });
    bindModel();
    // The page is made for its first visit: the clips are listed while it comes on screen.
    m_studio->listAhead();
    // While the window fades the page in, the page shows through its picture (FadeCover).
    if (auto* area = qobject_cast<WorkspaceArea*>(parent)) {
        m_cover = new FadeCover(this);
        const QPointer<WorkspaceArea> watched(area);
        connect(area, &WorkspaceArea::currentViewChanged, this, [this, watched] {
            if (!watched || watched->currentView() != this) {
                m_cover->stop();
                return;
            }
            // Not over a job's moving spinner: the picture would hold it still.
            if (watched->isFading() && !m_studio->busy())
                m_cover->start([watched] { return watched && watched->isFading(); });
        });
    }
}

void VideoView::repaintCover(const QRegion& region) {
    if (m_cover) m_cover->stale(region);
}

void VideoView::repaintCoverOver(const QWidget* tile) {
    if (!m_cover || m_cover->isHidden() || !isAncestorOf(tile)) return;
    const QRect view(m_scroll->viewport()->mapTo(this, QPoint(0, 0)), m_scroll->viewport()->size());
    const QRect at = QRect(tile->mapTo(this, QPoint(0, 0)), tile->size()) & view;
    if (!at.isEmpty()) m_cover->stale(at);
}

void VideoView::repaintCoverOverGallery() {
    if (m_cover)
        m_cover->stale(QRect(m_scroll->viewport()->mapTo(this, QPoint(0, 0)),
                             m_scroll->viewport()->size()));
}

void VideoView::resizeEvent(QResizeEvent* event) {
    StudioPage::resizeEvent(event);
    if (m_cover && !m_cover->isHidden()) {
        m_cover->setGeometry(rect());
        m_cover->stale(rect());
    }
}

void VideoView::bindModel() {
    disconnect(m_projectConnection);
    m_projectConnection = connect(&m_context->model(), &StudioModel::selectedProjectChanged,
                                  m_studio, &VideoStudio::projectSwitched);
}

VideoView::VideoView(VideoStudio* studio, QWidget* parent) : StudioPage(parent), m_studio(studio) {
    build(Parts::now);
}

VideoView::~VideoView() = default;

PlayerView* VideoView::sheetPlayer() const { return m_sheetPlayer; }

void VideoView::build(Parts parts) {
    setObjectName(QStringLiteral("videoView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header row: the studio's title, the tools' controls, the project's name.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("videoHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 16, 22, 10);
    headerRow->setSpacing(10);
    headerRow->addWidget(new SymbolView(QStringLiteral("film.stack"), 16, DT::accent, header));
    headerRow->addWidget(label(QStringLiteral("Video"), TextStyle::headline, DT::text, header));
    headerRow->addStretch(1);
    m_headerTools = new QHBoxLayout;
    m_headerTools->setSpacing(10);
    headerRow->addLayout(m_headerTools);
    // A project's name can be any length: cut to the room the header leaves it, never pushing
    // the tools off the row (the whole name is the tooltip).
    m_project = new ElidedLabel(header);
    m_project->setFont(Typography::font(TextStyle::caption));
    m_project->setStyleSheet(BarLayout::colorCss(DT::textDim));
    m_project->setObjectName(QStringLiteral("videoProjectName"));
    headerRow->addWidget(m_project);
    m_headerTrailing = new QHBoxLayout;
    m_headerTrailing->setSpacing(10);
    headerRow->addLayout(m_headerTrailing);
    column->addWidget(header);

    column->addWidget(inset(new CoachBanner(CoachBanner::videoTip()), {22, 0, 22, 8}));

    // Centre: gallery and bar, or the no-model state.
    auto* centre = new QWidget(this);
    m_centre = new QStackedLayout(centre);
    m_main = new QWidget(centre);
    auto* mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto* content = new QWidget();
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_gallery = new QWidget(content);
    m_gallery->setObjectName(QStringLiteral("videoGrid"));
    contentColumn->addWidget(m_gallery);
    m_empty = new QWidget(content);
    m_empty->setObjectName(QStringLiteral("videoEmpty"));
    centredMessage(m_empty,
                   {.symbol = QStringLiteral("film"),
                    .symbolSize = 34,
                    .symbolColor = DT::textDim,
                    .title = QStringLiteral("No clips yet"),
                    .titleFont = Typography::system(15, QFont::Medium),
                    .hint = QStringLiteral("Describe a scene below and press Generate."),
                    .hintFont = Typography::font(TextStyle::caption)},
                   10)
        ->setContentsMargins(0, 80, 0, 80);
    contentColumn->addWidget(m_empty);
    contentColumn->addStretch(1);
    m_scroll = libraryScroll(QStringLiteral("videoGallery"), content, m_main);
    m_gallery->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &VideoView::updateLiveTiles);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &VideoView::repaintCoverOverGallery);
    mainColumn->addWidget(m_scroll, 1);
    m_mainColumn = mainColumn;
    m_centre->addWidget(m_main);
    // The generation bar and the no-model state are the dearest parts to make. Made with the
    // page in a switch, the bar comes on a timer of its own, so the window's other timers (its
    // animations among them) have their turn between the switch and it; that is before the page
    // shows, which waits a few rounds of events for its panel, and a page shown sooner makes the
    // bar as it shows. The no-model state is made when it is wanted.
    if (parts == Parts::now)
        makeBar();
    else
        QTimer::singleShot(1, this, &VideoView::makeBar);
    column->addWidget(centre, 1);

    connect(m_studio, &VideoStudio::videosChanged, this, &VideoView::rebuildTiles);
    connect(m_studio, &VideoStudio::changed, this, &VideoView::syncCentre);
    connect(m_studio, &VideoStudio::playingChanged, this, &VideoView::syncSheet);
    rebuildTiles();
    syncCentre();
    // With the page, not in the first frame of tiles, which comes while the page fades in.
    VideoClipTile::prepareFace();
}

void VideoView::makeBar() {
    if (m_bar) return;
    m_bar = new VideoGenerationBar(*m_studio);
    QWidget* row = inset(m_bar, {18, 0, 18, 16});
    m_mainColumn->addWidget(row);
    // On a page already on screen it shows at once, not a round later.
    if (m_main->isVisible()) row->show();
}

VideoGenerationBar* VideoView::bar() {
    makeBar();
    return m_bar;
}

QWidget* VideoView::noModelState() {
    makeNoModel();
    return m_noModel;
}

QAbstractButton* VideoView::openModelsButton() {
    makeNoModel();
    return m_openModels;
}

void VideoView::setVisible(bool visible) {
    // Every part is there before the page shows.
    if (visible) makeBar();
    StudioPage::setVisible(visible);
}

void VideoView::makeNoModel() {
    if (m_noModel) return;
    m_noModel = new QWidget(m_centre->parentWidget());
    m_noModel->setObjectName(QStringLiteral("videoNoModel"));
    QVBoxLayout* noModel = centredMessage(
        m_noModel,
        {.symbol = QStringLiteral("arrow.down.circle"),
         .symbolSize = 36,
         .symbolColor = DT::accent,
         .title = QStringLiteral("No video model downloaded"),
         .titleFont = Typography::system(16, QFont::DemiBold),
         .hint = QStringLiteral("Download a video model (e.g. Wan 2.1 1.3B for speed, or a larger "
                                "LTX/Wan for quality) — or set a fal key in Preferences to "
                                "generate in the cloud."),
         .hintFont = Typography::font(TextStyle::callout),
         .hintWidth = 420},
        12);
    auto* open = new AudioCapsuleButton(QStringLiteral("square.and.arrow.down"),
                                        QStringLiteral("Open Models"), DT::accent, 20, m_noModel);
    open->setObjectName(QStringLiteral("videoOpenModels"));
    open->setCursor(Qt::PointingHandCursor);
    open->setVisible(bool(m_openModelsAction));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_openModelsAction) m_openModelsAction();
    });
    m_openModels = open;
    // The studio's status line, which the bar shows in the gallery's place: a still handed over
    // by "To Video" that nothing here can animate is refused in it, and the bar is not shown.
    m_noModelStatus = label(QString(), TextStyle::caption, DT::accent, m_noModel);
    m_noModelStatus->setObjectName(QStringLiteral("videoNoModelStatus"));
    m_noModelStatus->setWordWrap(true);
    m_noModelStatus->setAlignment(Qt::AlignHCenter);
    m_noModelStatus->setMaximumWidth(420);
    m_noModelStatus->hide();
    // Centred by stretches, as the hint is, so its wrapped lines get their height.
    auto* statusRow = new QHBoxLayout;
    statusRow->addStretch(1);
    statusRow->addWidget(m_noModelStatus, 100);
    statusRow->addStretch(1);
    // Under the hint, above the lower stretch.
    noModel->insertLayout(noModel->count() - 1, statusRow);
    noModel->insertWidget(noModel->count() - 1, open, 0, Qt::AlignHCenter);
    m_centre->addWidget(m_noModel);
    m_noModelStatus->setText(m_studio->status().value_or(QString()));
    m_noModelStatus->setVisible(m_studio->status().has_value());
}

void VideoView::setOpenModels(OpenModels open) {
    m_openModelsAction = std::move(open);
    if (m_openModels) m_openModels->setVisible(bool(m_openModelsAction));
}

QList<VideoClipTile*> VideoView::tiles() const { return m_tiles; }

void VideoView::rebuildTiles() {
    // The gallery is measured below. A layout pass still to come for the page (the panel column
    // has slid a step in this round of events, say) would otherwise be made within this event by
    // the first widget shown on the way up (a header button appearing with the list), leaving
    // tiles made for a width the gallery no longer has: it is made first, as a widget shown
    // would make it.
    if (isVisible())
        for (QWidget* above = m_scroll->parentWidget(); above; above = above->parentWidget()) {
            if (QLayout* layout = above->layout()) layout->activate();
            if (above->isWindow()) break;
        }
    // Taken out of the lists before any is hidden: hiding the tile with the focus moves the
    // focus on and may scroll the gallery, and the scroll's handlers walk the lists.
    const QList<VideoClipTile*> oldTiles = std::exchange(m_tiles, {});
    const QList<QWidget*> oldSlices = std::exchange(m_slices, {});
    for (VideoClipTile* tile : oldTiles) {
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    for (QWidget* slice : oldSlices) {
        slice->hide();
        slice->deleteLater();
    }
    const quint64 build = ++m_tileBuild;
    const QStringList& clips = m_studio->videos();
    // The tiles in view are made while the gallery is hidden and come on screen with it: a widget
    // shown on its own in a window the pointer is over asks the window system where the pointer
    // is (a round trip for each tile and each still view, which waits on a busy machine); shown
    // with their parent, they cost one between them.
    m_gallery->hide();
    syncEmpty();
    // The gallery takes the height of every clip at once, so the scroll range and position hold
    // while the tiles further down are still being made.
    layoutGallery();
    // The tiles down to a row past the bottom of the view first, a few rows per event (each
    // event of the window's thread stays short while the page fades in, when every frame paints
    // the whole page), then the rest.
    const Columns c = columns();
    const int rowHeight = VideoClipTile::tileHeight + kGap;
    const int bottom = m_scroll->verticalScrollBar()->value() +
                       std::max(m_scroll->viewport()->height(), rowHeight * 4);
    const qsizetype rows = std::max(1, (bottom - kPad) / rowHeight + 2);
    m_viewTiles = rows * c.count;
    // Rows above the view (and above the band whose tiles hold their stills) come with the first.
    const qsizetype above = std::max(
        0, (m_scroll->verticalScrollBar()->value() - kPad - VideoClipTile::tileHeight) / rowHeight);
    askForPostersInView(c);
    const bool more = makeTiles(std::min<qsizetype>(m_viewTiles, (above + rowsPerPiece) * c.count));
    m_gallery->setVisible(!clips.isEmpty());
    repaintCoverOverGallery();
    if (more) QTimer::singleShot(0, this, [this, build] { makeMoreTiles(build); });
}

void VideoView::askForPostersInView(const Columns& c) {
    // Only with the gallery on screen: a hidden page's gallery has no width of its own yet, and
    // its tiles ask for their posters once shown.
    if (!isVisible() || m_centre->currentWidget() != m_main) return;
    // The tiles in view are made a few rows per event: their posters are asked for now, in the
    // order they show, so the decodes run while the tiles are being made. Each tile asks again
    // as it shows, at its own size, and meets its picture decoded or under way (ImageCache).
    const QStringList& clips = m_studio->videos();
    const int rowHeight = VideoClipTile::tileHeight + kGap;
    const int top = m_scroll->verticalScrollBar()->value();
    const qsizetype first = std::max(0, (top - kPad) / rowHeight) * qsizetype(c.count);
    const qsizetype end = std::min<qsizetype>(
        clips.size(),
        (std::max(0, (top + m_scroll->viewport()->height() - kPad) / rowHeight) + 1) * c.count);
    const int side = PlayerView::posterSideFor(
        int(std::max(c.width, VideoClipTile::tileHeight) * devicePixelRatioF()));
    for (qsizetype i = first; i < end; ++i)
        if (!ImageCache::shared().cached(clips[i], side, &PlayerView::readPoster))
            (void)ImageCache::shared().load(clips[i], side, &PlayerView::readPoster,
                                            &PlayerView::posterPool());
}

bool VideoView::makeTiles(qsizetype count, QWidget* parent) {
    const QStringList& clips = m_studio->videos();
    const Columns c = columns();
    const qsizetype end = std::min(clips.size(), m_tiles.size() + count);
    for (qsizetype i = m_tiles.size(); i < end; ++i) {
        auto* tile = new VideoClipTile(*m_studio, clips[i], i == 0, parent ? parent : m_gallery);
        connect(tile, &VideoClipTile::menuRequested, this, &VideoView::showClipMenu);
        connect(tile, &VideoClipTile::pictureChanged, this, [this, tile] { repaintCoverOver(tile); });
        m_tiles.append(tile);
        placeTile(i, c);
        tile->show();
        repaintCoverOver(tile);
    }
    updateLiveTiles();
    return m_tiles.size() < clips.size();
}

void VideoView::makeMoreTiles(quint64 build) {
    if (build != m_tileBuild) return;
    bool more = false;
    if (m_tiles.size() < m_viewTiles) {
        // Down to past the bottom of the view: with the gallery hidden, as the first ones.
        m_gallery->hide();
        more = makeTiles(
            std::min<qsizetype>(m_viewTiles - m_tiles.size(), rowsPerPiece * columns().count));
        m_gallery->show();
    } else {
        // Further down: in a slice of their own, hidden until its tiles are made, so they come
        // on screen together, at the cost of one round trip for the pointer between them.
        auto* slice = new TileSlice(m_gallery);
        m_slices.append(slice);
        more = makeTiles(tilesPerSlice, slice);
        slice->fit();
        slice->show();
    }
    if (more) QTimer::singleShot(0, this, [this, build] { makeMoreTiles(build); });
}

VideoView::Columns VideoView::columns() const {
    const int width = m_scroll->viewport()->width();
    const int inner = std::max(kMinColumn, width - 2 * kPad);
    Columns c;
    c.count = std::max(1, (inner + kGap) / (kMinColumn + kGap));
    c.width = std::min(kMaxColumn, (inner - kGap * (c.count - 1)) / c.count);
    const int used = c.count * c.width + kGap * (c.count - 1);
    c.left = std::max(kPad, (width - used) / 2);
    return c;
}

void VideoView::placeTile(qsizetype i, const Columns& c) {
    const int row = int(i / c.count), col = int(i % c.count);
    m_tiles[i]->setGeometry(c.left + col * (c.width + kGap),
                            kPad + row * (VideoClipTile::tileHeight + kGap), c.width,
                            VideoClipTile::tileHeight);
}

void VideoView::layoutGallery() {
    const Columns c = columns();
    for (qsizetype i = 0; i < m_tiles.size(); ++i) placeTile(i, c);
    const qsizetype rows = (m_studio->videos().size() + c.count - 1) / c.count;
    const int height =
        rows == 0 ? 0 : int(2 * kPad + rows * VideoClipTile::tileHeight + (rows - 1) * kGap);
    m_gallery->setFixedHeight(height);
    for (QWidget* slice : std::as_const(m_slices)) static_cast<TileSlice*>(slice)->fit();
    updateLiveTiles();
}

void VideoView::updateLiveTiles() {
    // Only tiles in or near view hold their still view (and its decoded first frame).
    const QRect view = m_scroll->viewport()->rect().adjusted(0, -VideoClipTile::tileHeight,
                                                             0, VideoClipTile::tileHeight);
    const bool onScreen = isVisible() && m_centre->currentWidget() == m_main;
    for (VideoClipTile* tile : std::as_const(m_tiles)) {
        const QRect at(tile->mapTo(m_scroll->viewport(), QPoint(0, 0)), tile->size());
        tile->setLive(onScreen && view.intersects(at));
    }
}

void VideoView::syncEmpty() {
    // While a visit's first listing is under way, an empty list is not yet known to be empty.
    const bool empty = m_studio->videos().isEmpty() && !m_studio->listing();
    if (empty != m_empty->isVisibleTo(m_empty->parentWidget())) repaintCoverOverGallery();
    m_empty->setVisible(empty);
}

void VideoView::syncCentre() {
    if (!m_studio->hasAnyModel()) makeNoModel();
    QWidget* want = m_studio->hasAnyModel() ? m_main : m_noModel;
    if (m_centre->currentWidget() != want) {
        m_centre->setCurrentWidget(want);
        updateLiveTiles();
    }
    syncEmpty();
    if (m_noModelStatus) {
        m_noModelStatus->setText(m_studio->status().value_or(QString()));
        m_noModelStatus->setVisible(m_studio->status().has_value());
    }
    const QString project = m_studio->project();
    m_project->setFullText(project);
    for (VideoClipTile* tile : std::as_const(m_tiles)) tile->update();
    repaintCover(rect());
}

bool VideoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) layoutGallery();
    return QWidget::eventFilter(watched, event);
}

QMenu* VideoView::clipMenu(const QString& path, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("videoClipMenu"));
    QAction* timeline = menu->addAction(Icons::icon(QStringLiteral("timeline.selection"), 14, DT::text),
                                        QStringLiteral("Edit in timeline"));
    timeline->setEnabled(m_studio->canOpenTimeline());
    const QPointer<VideoStudio> studio(m_studio);
    connect(timeline, &QAction::triggered, this, [studio, path] {
        if (studio) studio->openTimeline({path});
    });
    for (const ClipMenuTools& tools : std::as_const(m_menuTools)) tools(*menu, path);
    menu->addSeparator();
    QAction* reveal = menu->addAction(Icons::icon(QStringLiteral("folder"), 14, DT::text),
                                      QStringLiteral("Show in file manager"));
    connect(reveal, &QAction::triggered, this, [this, path] {
        FileReveal::showOrSay(path, this,
                              [this](const QString& text) { m_context->showToast(text); });
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(Icons::icon(QStringLiteral("trash"), 14, DT::text),
                                      QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("videoDelete"));
    connect(remove, &QAction::triggered, this, [this, path] { confirmDelete(path); });
    return menu;
}

void VideoView::showClipMenu(const QString& path, const QPoint& globalPos) {
    QMenu* menu = clipMenu(path, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void VideoView::confirmDelete(const QString& path) {
    const QPointer<VideoStudio> studio(m_studio);
    askToDelete(path, QStringLiteral("will be moved to the Trash."), [studio, path] {
        if (studio) studio->deleteVideo(path);
    });
}

void VideoView::syncSheet() {
    const std::optional<QString> clip = m_studio->playing();
    if (!clip) {
        if (m_sheet) {
            QDialog* sheet = m_sheet;
            m_sheet = nullptr;
            sheet->close();
        }
        return;
    }
    if (m_sheet && m_sheetPlayer) {
        m_sheetPlayer->setPath(*clip);
        return;
    }
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("videoPlayerSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QFileInfo(*clip).fileName());
    sheet->setMinimumSize(720, 480);
    sheet->setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(DT::panel.name()));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 8, 12, 8);
    QLabel* name = label(QFileInfo(*clip).fileName(), TextStyle::caption, DT::textDim, sheet);
    top->addWidget(name);
    top->addStretch(1);
    auto* done = new QPushButton(Icons::icon(QStringLiteral("xmark.circle.fill"), 14, DT::text),
                                 QStringLiteral("Done"), sheet);
    done->setObjectName(QStringLiteral("videoSheetDone"));
    done->setDefault(true);
    done->setAutoDefault(true);
    top->addWidget(done);
    column->addLayout(top);
    auto* player = new PlayerView(*clip, true, true, sheet);
    player->setMinimumSize(720, 440);
    player->setStyleSheet(QStringLiteral("background: black;"));
    column->addWidget(player, 1);
    m_sheet = sheet;
    m_sheetPlayer = player;
    const QPointer<VideoStudio> studio(m_studio);
    connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    // Done, Return and Escape all close the sheet, which clears the clip.
    connect(sheet, &QDialog::finished, this, [this, studio, sheet] {
        if (m_sheet == sheet) m_sheet = nullptr;
        if (studio) studio->setPlaying(std::nullopt);
    });
    sheet->open();
}

void VideoView::visitStarted() {
    // So that the first clip played does not wait for Qt Multimedia to be set up.
    MediaPlayer::warmUp(this);
    m_studio->appear();
    syncEmpty();
    updateLiveTiles();
    // The clips listed ahead have their first tiles; the rest of those in view are made over
    // the next events.
    askForPostersInView(columns());
}

void VideoView::visitEnded() {
    m_studio->reset();
}

}  // namespace kelmora
