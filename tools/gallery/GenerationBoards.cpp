// The generation workflow's boards: the job cards of the queue and the run information panel,
// as they sit on the canvas over an image.
#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Boards.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/GenInfoOverlay.h"
#include "app/generate/GenQueue.h"
#include "app/generate/QueueOverlay.h"
#include "app/shell/AppContext.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"
#include "kit/ProviderRegistry.h"

namespace kelmora::gallery {
namespace {

// A clock that stands still, so the running cards and the panel's clock read the same on every
// render.
class StillClock : public Clock {
public:
    // The instant is fixed and sleep returns at once, so nothing that waits on this clock actually
    // waits. Times computed against it never drift between renders.
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(1'750'000'000); }
    QCoro::Task<> sleep(std::chrono::milliseconds) override { co_return; }
};

// A window's worth of state for one board: the views take a WindowContext and keep referring
// to it, so it lives as long as the board.
struct Window : QObject {
    // The members are initialised in declaration order, and that order is needed. The
    // constructor's init list passes `clock` to `app`, `state` takes `clock`, `process` takes
    // `app.engine()`, and `context` binds to all four. Moving the clock or app below their users
    // would hand them unconstructed objects.
    std::shared_ptr<Clock> clock = std::make_shared<StillClock>();
    AppContext app;
    WindowState state{clock};
    EngineProcess process{app.engine()};
    WindowActions actions;
    WindowContext context{app, state, process, actions};

    // Parenting the Window to the stage frees it along with the board. The app gets an engine
    // client at its default base and a model whose provider registry is empty and whose store has
    // an empty path.
    explicit Window(QObject* owner)
        : QObject(owner),
          app(std::make_unique<EngineClient>(EngineClient::defaultBase(), clock),
              std::make_shared<StudioModel>(
                  GenerationService(std::make_shared<ProviderRegistry>(
                                        QList<std::shared_ptr<ImageProvider>>{}, nullptr),
                                    GenerationStore(QString())),
                  nullptr, clock),
              clock) {
        // One local model is registered and selected, with guidance support on, so the panels have
        // a model to describe.
        ModelInfo klein;
        klein.id = u"flux_2_klein_4b_q6p.ckpt"_qs;
        klein.displayName = u"FLUX.2 Klein 4B"_qs;
        klein.providerID = u"local"_qs;
        klein.kind = ModelKind::local;
        klein.capabilities.supportsGuidance = true;
        app.model()->setEngineModels({klein});
        app.model()->setSelectedModelID(klein.id);
    }

    // A job started `secondsAgo` before the still clock's now.
    GenJob job(const QString& label, const QString& model, int secondsAgo,
               GenJob::Status status = GenJob::Status::running, std::optional<double> elapsed = {},
               std::optional<QString> error = {}) {
        // The start is set `secondsAgo` before the still clock's now. A job made with 12 therefore
        // started exactly 12 seconds before every reading of the clock.
        GenJob j = GenJob::start(label, model, clock->now().addSecs(-secondsAgo));
        j.status = status;
        j.elapsed = elapsed;
        j.error = error;
        return j;
    }
};

// The canvas stage with a soft picture on it, and a heading.
class Stage : public QWidget {
public:
    // The heading sits at (28, 22), above the picture, which starts at y = 64.
    explicit Stage(const QString& title) {
        auto* heading = new QLabel(title, this);
        heading->setFont(Typography::font(TextStyle::title3, QFont::DemiBold));
        Theme::setTextColor(heading, DT::text);
        heading->move(28, 22);
        heading->adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), DT::bg);
        // The image on the canvas.
        const QRectF picture = QRectF(rect()).adjusted(28, 64, -28, -28);
        QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
        sky.setColorAt(0, QColor(38, 52, 92));
        sky.setColorAt(0.55, QColor(196, 122, 96));
        sky.setColorAt(1, QColor(52, 40, 54));
        p.fillRect(picture, sky);
        // The sun glow is centred 120 left of and 40 below the picture's centre, with a radius of
        // 160.
        QRadialGradient sun(picture.center() + QPointF(-120, 40), 160);
        sun.setColorAt(0, QColor(255, 214, 150, 200));
        sun.setColorAt(1, QColor(255, 214, 150, 0));
        p.fillRect(picture, sun);
    }
};

// The first queue has five jobs: two running (12 and 4 seconds old), one done, one failed with a
// message and one older done job.
QWidget* queueBoard() {
    auto* stage = new Stage(u"Job queue on the canvas"_qs);
    auto* window = new Window(stage);
    const QString klein = u"flux_2_klein_4b_q6p.ckpt"_qs;
    window->state.generation().setGenQueue({
        window->job(u"a lighthouse at dusk, volumetric fog, 35 mm film"_qs, klein, 12),
        window->job(u"portrait of a cellist in a sunlit studio"_qs, u"gpt-image-1"_qs, 4),
        window->job(u"Region: a red door"_qs, klein, 30, GenJob::Status::done, 8.6),
        window->job(u"a fox in the snow"_qs, klein, 90, GenJob::Status::failed, 3.0,
                    u"The engine ran out of memory while generating — try a smaller size."_qs),
        window->job(u"hidden fifth job"_qs, klein, 120, GenJob::Status::done, 20.0),
    });
    auto* overlay = new QueueOverlay(window->context, stage);
    overlay->settle();
    // The stage is resized before the overlay is placed, because the move reads `stage->width()`.
    // Settling comes before `sizeHint` so the hint reflects the queue.
    stage->resize(760, 420);
    overlay->resize(overlay->sizeHint());
    // This puts the overlay's right and top edges 12 inside the picture. For an overlay 300 wide,
    // x = 760 − 28 − 12 − 300 = 420 and y = 76.
    overlay->move(stage->width() - 28 - 12 - overlay->width(), 64 + 12);

    // A failed job without words, on its own.
    auto* lone = new Window(stage);
    lone->state.generation().setGenQueue(
        {lone->job(QString(), klein, 5, GenJob::Status::failed, 5.0)});
    auto* loneOverlay = new QueueOverlay(lone->context, stage);
    loneOverlay->settle();
    loneOverlay->resize(loneOverlay->sizeHint());
    // The lone overlay sits 12 inside the picture's top-left corner.
    loneOverlay->move(28 + 12, 64 + 12);
    return stage;
}

// Two info panels are placed side by side, each with its own Window, so their models and queues
// differ.
QWidget* infoBoard() {
    auto* stage = new Stage(u"Run information"_qs);
    const QString klein = u"flux_2_klein_4b_q6p.ckpt"_qs;

    auto* text = new Window(stage);
    StudioModel& model = *text->app.model();
    // The first panel's model has steps and guidance at 0 and a 1024 square. Its running job is 42
    // seconds old, and the last elapsed time recorded for the same model is 65 seconds.
    model.setSteps(0);
    model.setGuidance(0);
    model.setWidth(1024);
    model.setHeight(1024);
    text->state.generation().setGenQueue({text->job(u"a lighthouse"_qs, klein, 42)});
    text->state.generation().setLastElapsed({{klein, 65.0}});
    auto* first = new GenInfoOverlay(text->context, stage);
    first->settle();
    first->adjustSize();
    first->move(40, 76);

    // The second panel fills in more: 28 steps, guidance 4.5, an 832 × 1216 portrait size, a seed,
    // an init image and a job on another model.
    auto* region = new Window(stage);
    StudioModel& m2 = *region->app.model();
    m2.setSteps(28);
    m2.setGuidance(4.5);
    m2.setWidth(832);
    m2.setHeight(1216);
    m2.setSeedText(u"1234567"_qs);
    m2.setInitImagePath(u"/tmp/init.png"_qs);
    region->state.generation().setGenQueue({region->job(u"a red door"_qs, u"gpt-image-1"_qs, 7)});
    auto* second = new GenInfoOverlay(region->context, stage);
    second->settle();
    second->adjustSize();
    // The second panel starts one panel width plus a 24 gap to the right of the first.
    second->move(40 + GenInfoOverlay::panelWidth + 24, 76);

    // The width adds the 40 left offset, two panels, the 24 gap, 40 more and the picture's 28
    // inset. The height is fixed at 330.
    stage->resize(40 + 2 * GenInfoOverlay::panelWidth + 24 + 40 + 28, 330);
    return stage;
}

}  // namespace

QList<Board> generationBoards() {
    return {
        {u"generation-queue"_qs, queueBoard},
        {u"generation-info"_qs, infoBoard},
    };
}

}  // namespace kelmora::gallery
