// The product studio in the whole window: a fresh visit, a visit with a photo, a goal, a brand
// logo, ad text and results, a run under way, and the small window; and the ad kit's four sizes
// as written, with copy too long for their band (a long headline and subline along the top, a
// single very long word along the bottom).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Boards.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/product/ProductPipeline.h"
#include "app/product/ProductStudioView.h"
#include "app/product/TextOverlay.h"
#include "app/root/ContentView.h"
#include "kit/GenerationStore.h"
#include "kit/StudioModel.h"

namespace kelmora::gallery {

namespace {

// A glossy bottle on a warm studio sweep.
QImage bottleShot(QSize size, QColor sweep, bool cutOut = false) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    if (!cutOut) {
        QLinearGradient back(0, 0, 0, h);
        back.setColorAt(0, sweep.lighter(150));
        back.setColorAt(1, sweep.darker(130));
        p.fillRect(img.rect(), back);
        QRadialGradient shadow(QPointF(w / 2, h * 0.82), w * 0.22);
        shadow.setColorAt(0, QColor(0, 0, 0, 90));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(img.rect(), shadow);
    }
    QLinearGradient glass(w * 0.38, 0, w * 0.62, 0);
    glass.setColorAt(0, QColor(30, 90, 70));
    glass.setColorAt(0.45, QColor(90, 190, 150));
    glass.setColorAt(1, QColor(20, 60, 50));
    p.setBrush(glass);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(w * 0.38, h * 0.32, w * 0.24, h * 0.5), w * 0.04, w * 0.04);
    p.setBrush(QColor(210, 180, 120));
    p.drawRoundedRect(QRectF(w * 0.45, h * 0.2, w * 0.1, h * 0.13), w * 0.015, w * 0.015);
    p.setBrush(QColor(245, 240, 230));
    p.drawRect(QRectF(w * 0.41, h * 0.5, w * 0.18, h * 0.14));
    return img;
}

StoredGeneration writeResult(ContentView& v, const QString& name, const QImage& image,
                             const QString& label) {
    StudioModel& model = v.model();
    const QString dir = model.service().store().projectDir(model.selectedProject());
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(name));
    StoredGeneration g;
    g.id = name;
    g.file = name;
    g.project = model.selectedProject();
    g.prompt = label;
    g.width = image.width();
    g.height = image.height();
    return g;
}

ProductStudioView* openProduct(ContentView& v) {
    v.state().workspace().setShowHome(false);
    v.state().workspace().setAppMode(AppMode::product);
    pumpFor(50);
    return v.findChild<ProductStudioView*>();
}

// `batch`: the lines of a folder batch in which some photos gave nothing; `noneWorked`: a
// later batch in which none did, some of its files not pictures at all. Its status line is
// gone and the earlier results stay, as the studio keeps every result of the visit.
void filled(ContentView& v, bool busy, bool batch = false, bool noneWorked = false) {
    ProductStudioView* view = openProduct(v);
    if (!view) return;
    const QString logo = QDir(v.model().service().store().projectDir(v.model().selectedProject()))
                             .filePath(u"brand-logo-mark.png"_qs);
    QList<StoredGeneration> results;
    const QList<QColor> sweeps = {QColor(200, 170, 140), QColor(150, 160, 190),
                                  QColor(120, 150, 120), QColor(60, 50, 70)};
    for (int i = 0; i < 4; ++i)
        results.prepend(writeResult(v, QStringLiteral("product_GAL%1.png").arg(i),
                                    bottleShot(QSize(640, 800), sweeps[i]),
                                    u"Product scene: Seamless"_qs));
    results.prepend(writeResult(v, u"social_1920x1080_GAL.png"_qs,
                                bottleShot(QSize(960, 540), sweeps[0]), u"Social 1920×1080"_qs));
    const ProductGoal goal = ProductScenes::goals()[0];
    view->studio().applyGoal(goal);
    view->studio().update([&](ProductStudio::State& s) {
        s.productURL = u"/home/me/Pictures/bottle.heic"_qs;
        s.cutoutPreview = bottleShot(QSize(400, 500), Qt::white, true);
        s.extraPrompt = u"soft morning light"_qs;
        s.brandLogoPath = logo;
        s.adHeadline = u"Summer Sale"_qs;
        s.adSubtext = u"Now 30% off"_qs;
        s.results = results;
        s.busy = busy;
        s.status = busy ? ProductPipeline::runProgress(2, 3)
                        : ProductPipeline::runSuccess(3);
        if (batch) {
            s.status = ProductPipeline::batchSuccess(3, 6, true, true);
            s.error = ProductPipeline::batchMisses(
                true, {{u"notes.png"_qs}, {u"IMG_2041.heic"_qs, u"IMG_2050.jpg"_qs}, {}});
        }
        if (noneWorked) {
            s.status.reset();
            s.error = ProductPipeline::batchMisses(
                false, {{u"notes.png"_qs, u"scan.tiff"_qs}, {u"IMG_2041.heic"_qs}, {}});
        }
    });
    pumpFor(400);
}

// The studio after its runs and batches: they ran, so the engine answers (no offline line).
QWidget* filledShot(QSize size, bool busy, bool batch = false, bool noneWorked = false) {
    CannedEngine engine({});
    return windowShot([=](ContentView& v) { filled(v, busy, batch, noneWorked); }, size,
                      engine.baseUrl());
}

// A text file named like a photo, chosen as the product photo: named as no picture at once.
QWidget* notAnImageShot() {
    CannedEngine engine({});
    return windowShot(
        [](ContentView& v) {
            ProductStudioView* view = openProduct(v);
            if (!view) return;
            const QString path = u"/home/me/Desktop/notes.png"_qs;
            view->studio().update([&](ProductStudio::State& s) {
                s.productURL = path;
                s.photoProblem = ProductPipeline::photoNotImage(path);
            });
            pumpFor(300);
        },
        QSize(1080, 720), engine.baseUrl());
}

// Every ad-kit size of one shot with its band, shown at a third of its size: each row one kind of
// copy, each column one size.
QWidget* adKitBoard() {
    struct Copy {
        QString headline;
        std::optional<QString> sub;
        bool atTop;
    };
    const Copy copies[] = {
        {u"Everything you need for a bright and easy summer at home, on the road and at the beach"_qs,
         u"Free shipping on every order this week only, with free returns and a gift in each box"_qs,
         true},
        {u"Supercalifragilisticexpialidociouslysummerysaletime"_qs, std::nullopt, false},
    };
    const QList<QSize> sizes = {{1080, 1080}, {1080, 1350}, {1080, 1920}, {1920, 1080}};
    auto* board = new QWidget;
    board->setAutoFillBackground(true);
    QPalette palette = board->palette();
    palette.setColor(QPalette::Window, QColor(24, 24, 28));
    board->setPalette(palette);
    auto* grid = new QGridLayout(board);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < sizes.size(); ++column) {
            const QSize size = sizes[column];
            const QImage shot = bottleShot(size, QColor(200, 170, 140));
            const std::optional<QImage> banded =
                TextOverlay::render(shot, copies[row].headline, copies[row].sub, copies[row].atTop);
            auto* label = new QLabel(board);
            label->setPixmap(QPixmap::fromImage(
                (banded ? *banded : shot)
                    .scaled(size / 3, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            grid->addWidget(label, row, column, Qt::AlignTop | Qt::AlignLeft);
        }
    board->adjustSize();
    return board;
}

}  // namespace

QList<Board> productBoards(const QString&) {
    return {
        {u"product-fresh"_qs, [] { return windowShot([](ContentView& v) { openProduct(v); }); }},
        {u"product-results"_qs, [] { return filledShot(windowSize, false); }},
        {u"product-running"_qs, [] { return filledShot(windowSize, true); }},
        {u"product-small"_qs, [] { return filledShot(QSize(1080, 720), false); }},
        {u"product-batch-small"_qs, [] { return filledShot(QSize(1080, 720), false, true); }},
        {u"product-batch-none-small"_qs,
         [] { return filledShot(QSize(1080, 720), false, false, true); }},
        {u"product-batch-full-hd"_qs, [] { return filledShot(QSize(1920, 1080), false, true); }},
        {u"product-not-an-image-small"_qs, [] { return notAnImageShot(); }},
        {u"product-ad-kit-long-copy"_qs, adKitBoard},
    };
}

}  // namespace kelmora::gallery
