// The home page's cases gallery as whole windows: the cards with Featured, My Cases, pictures
// and the applied-case badge; each kind of popover open; the "Name your case" alert; the
// question "Set up this mode?"; and a kit being set up (spinner, built-in cards waiting).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include "Boards.h"
#include "CannedEngine.h"
#include "WindowShot.h"
#include "app/home/CasesDialogs.h"
#include "app/home/CasesGallery.h"
#include "app/home/CustomCase.h"
#include "app/home/CustomCaseStore.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeKits.h"
#include "app/home/HomeView.h"
#include "app/home/KitApplier.h"
#include "app/home/Posters.h"
#include "app/home/RemoteCasesFeed.h"
#include "app/root/ContentView.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"

namespace kelmora::gallery {

namespace {

// The engine's checkpoints: Juggernaut XL on disk, so the kits on it read "Ready" where their
// speed tier is installed too, and the others name their downloads.
const QByteArray kRows = R"([
 {"ckpt":"juggernaut_xl_ragnarok_q6p_q8p.ckpt","label":"Juggernaut XL Ragnarok","family":"SDXL","downloaded":true,"size_mb":6656}
])";
const QByteArray kTiers = R"({
 "fast":{"installed":true,"size_mb":394,"file":"sdxl_fast_8step.safetensors","steps":8,"cfg":5,"weight":1},
 "turbo":{"installed":false,"size_mb":394,"file":"sdxl_lightning_4step.safetensors","steps":4,"cfg":1,"weight":1}
})";

CustomCase makeCase(const QString& id, const QString& title, const QString& ckpt, int steps,
                    std::optional<QString> tier, bool photoreal) {
    CustomCase c;
    c.id = id;
    c.title = title;
    c.modelCkpt = ckpt;
    c.fastTier = std::move(tier);
    c.steps = steps;
    c.guidance = 5;
    c.photoreal = photoreal;
    c.templateText = u"studio product shot, soft light"_qs;
    c.workspace = u"photo"_qs;
    return c;
}

void writeCaseFile(const QString& name, const QList<CustomCase>& cases) {
    QDir().mkpath(AppPaths::supportDir());
    QFile file(QDir(AppPaths::supportDir()).filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(CaseFile::encode(cases));
}

// Saved cases, a featured feed and pictures made with two of the built-in kits.
void prepare(const QString& scratchDir) {
    writeCaseFile(CustomCaseStore::fileName,
                  {makeCase(u"custom-4F1C2A"_qs, u"Client X product look"_qs,
                            u"juggernaut_xl_ragnarok_q6p_q8p.ckpt"_qs, 8, u"fast"_qs, true),
                   makeCase(u"custom-9B07D3"_qs, u"Moody album covers"_qs,
                            u"animagine_xl_v3.1_q6p_q8p.ckpt"_qs, 28, std::nullopt, false)});
    writeCaseFile(RemoteCasesFeed::cacheFileName,
                  {makeCase(u"feat-winter"_qs, u"Winter lookbook"_qs,
                            u"juggernaut_xl_ragnarok_q6p_q8p.ckpt"_qs, 20, std::nullopt, true),
                   makeCase(u"feat-cozy"_qs, u"Cozy anime rooms"_qs,
                            u"animagine_xl_v3.1_q6p_q8p.ckpt"_qs, 28, std::nullopt, false),
                   makeCase(u"feat-sketch"_qs, u"Ink sketch studies"_qs,
                            u"z_image_turbo_1.0_q6p.ckpt"_qs, 0, std::nullopt, false)});
    const QStringList kits{u"pp-balanced"_qs, u"an-max"_qs};
    for (int i = 0; i < int(kits.size()); ++i) {
        const QString path = QDir(scratchDir).filePath(u"case-preview-%1.jpg"_qs.arg(i));
        if (!QFileInfo::exists(path))
            QImage(posters::path(posters::names().at(i)))
                .scaled(256, 256, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .save(path, "JPG", 88);
        QSettings().setValue(u"casePreview."_qs + kits.at(i), path);
    }
}

// What the window's home page remembers.
HomeState& homeStateOf(ContentView& v) {
    return v.findChild<HomeServices*>()->state();
}

HomeKits* kitsOf(ContentView& v) {
    return v.findChild<HomeKits*>();
}

// Scrolls the page so the cases section sits near the top of the window, with room below for
// a popover.
void showCases(ContentView& v) {
    auto* page = v.findChild<HomeView*>();
    HomeKits* kits = kitsOf(v);
    if (!page || !kits) return;
    // The saved cases and the feed are read as the section appears.
    kits->hide();
    kits->show();
    pumpFor(150);
    page->settle();
    const int top = kits->mapTo(page->column(), QPoint(0, 0)).y();
    page->scrollArea()->verticalScrollBar()->setValue(top - 28);
    pumpFor(100);
}

// An engine that takes every request and never answers: a kit's download stays under way.
class SilentEngine : public QTcpServer {
public:
    SilentEngine() { listen(QHostAddress::LocalHost); }
    QUrl baseUrl() const { return QUrl(u"http://127.0.0.1:%1"_qs.arg(serverPort())); }
};

QList<Board> boardsFor(const QString& scratchDir) {
    auto online = [scratchDir](std::function<void(ContentView&)> setUp, QSize size = windowSize) {
        return [scratchDir, setUp, size] {
            prepare(scratchDir);
            CannedEngine engine({{u"/api/dt/models"_qs, kRows}, {u"/api/fast/status"_qs, kTiers}});
            return windowShot(
                [setUp](ContentView& v) {
                    pumpFor(200);
                    v.state().settings().setActiveCaseLabel(u"Portrait Pro · Signature"_qs);
                    showCases(v);
                    if (setUp) setUp(v);
                },
                size, engine.baseUrl());
        };
    };
    return {
        {u"cases-gallery"_qs, online({})},
        {u"cases-gallery-min"_qs, online({}, QSize(1080, 720))},
        {u"cases-popover-kits"_qs,
         online([](ContentView& v) { homeStateOf(v).setExpandedCase(u"portraitpro"_qs); })},
        {u"cases-popover-kits-keys"_qs, online([](ContentView& v) {
             // Worked from the keyboard: the second kit has the keys.
             // Drawn unseen, the window is made the active one by hand so the keys reach it.
             QApplication::setActiveWindow(v.window());
             homeStateOf(v).setExpandedCase(u"portraitpro"_qs);
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             if (QWidget* focus = QApplication::focusWidget())
                 QApplication::sendEvent(focus, &down);
         })},
        // At a large window the cases sit at the page's foot as it opens: the popover opens
        // above its card.
        {u"cases-popover-kits-foot-1920x1080"_qs,
         [scratchDir] {
             prepare(scratchDir);
             CannedEngine engine({{u"/api/dt/models"_qs, kRows}, {u"/api/fast/status"_qs, kTiers}});
             return windowShot(
                 [](ContentView& v) {
                     pumpFor(200);
                     homeStateOf(v).setExpandedCase(u"portraitpro"_qs);
                     pumpFor(100);
                 },
                 QSize(1920, 1080), engine.baseUrl());
         }},
        {u"cases-popover-featured"_qs,
         online([](ContentView& v) { homeStateOf(v).setExpandedCase(CasesGallery::featuredID); })},
        {u"cases-popover-mycases"_qs,
         online([](ContentView& v) { homeStateOf(v).setExpandedCase(CasesGallery::myCasesID); })},
        {u"cases-name-alert"_qs, online([](ContentView& v) {
             v.findChild<CasesGallery*>()->askToSave();
             pumpFor(50);
             if (QDialog* alert = v.findChild<CasesDialogs*>()->nameAlert())
                 if (auto* field = alert->findChild<QLineEdit*>(u"caseName"_qs))
                     field->setText(u"Client X product look"_qs);
         })},
        {u"cases-delete-confirm"_qs, online([](ContentView& v) {
             homeStateOf(v).setExpandedCase(CasesGallery::myCasesID);
             auto* gallery = v.findChild<CasesGallery*>();
             const QList<CustomCase> saved = gallery->store().customCases();
             if (!saved.isEmpty()) gallery->requestDelete(saved.first().id);
         })},
        {u"cases-set-up"_qs, online([](ContentView& v) {
             v.findChild<CasesGallery*>()->confirmKitByID(u"an-fast"_qs);
         })},
        {u"cases-applying"_qs,
         [scratchDir] {
             prepare(scratchDir);
             SilentEngine engine;
             return windowShot(
                 [](ContentView& v) {
                     showCases(v);
                     auto* gallery = v.findChild<CasesGallery*>();
                     const auto kit = CasesGallery::builtInKit(u"pp-fast"_qs);
                     gallery->applier().applyKit(*kit, u"Portrait Pro"_qs);
                     pumpFor(100);
                 },
                 windowSize, engine.baseUrl());
         }},
    };
}

}  // namespace

QList<Board> casesBoards(const QString& scratchDir) {
    return boardsFor(scratchDir);
}

}  // namespace kelmora::gallery
