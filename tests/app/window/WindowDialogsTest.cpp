// The window's dialogs: their words, and that closing one in any way clears what opened it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "WindowFixture.h"
#include "app/library/LibraryDialogTexts.h"
#include "app/window/DialogTexts.h"
#include "app/window/WindowDialogs.h"

using namespace kelmora;
namespace texts = kelmora::dialogtexts;

// Each case sits on one side of the width boundary. 1024 wide gets 4x (1024×1024 → 4096×4096),
// while 1025 and 1536 wide get 2x (1025×768 → 2050×1536). With the tool not ready, the label names
// the one-time download in place of the result size.
TEST(DialogTexts, UpscaleOffersFourTimesBelow1025PixelsWideElseTwice) {
    struct Case {
        int w, h;
        bool ready;
        // The expected labels hold "→", "×" and "—", so they are kept as UTF-8 bytes and read with
        // QString::fromUtf8 before comparing.
        const char* sharp;
    };
    const std::vector<Case> cases = {
        {1024, 1024, true, "Sharp 4x (seconds) → 4096×4096"},
        {1536, 1024, true, "Sharp 2x (seconds) → 3072×2048"},
        {1025, 768, true, "Sharp 2x (seconds) → 2050×1536"},
        {1024, 1024, false, "Sharp 4x — downloads a free 50 MB tool once"},
        {2048, 2048, false, "Sharp 2x — downloads a free 50 MB tool once"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts::upscaleSharpButton(c.w, c.h, c.ready), QString::fromUtf8(c.sharp));
}

// Paragraphs that apply are joined by a blank line, licence first. The memory paragraph needs both
// `heavy` and an estimate, so heavy with no estimate, or an estimate without `heavy`, adds
// nothing. The cases fix the figures: 5.9 asks ~8 GB while 6.0 asks ~16 GB, and 4.5 GiB of memory
// reads as 5 GB.
TEST(DialogTexts, BeforeYouDownloadJoinsTheParagraphsThatApply) {
    const QString licence = QStringLiteral(
        "Licence: this model forbids or restricts commercial use — use it for personal / "
        "non-commercial work only.");
    const auto memory = [](int need, int have) {
        return QStringLiteral(
                   "Memory: it usually needs ~%1 GB RAM, but your computer has %2 GB "
                   "— it may run very slowly or fail to load. A smaller/quantised "
                   "version (q6p/q8p) is lighter.")
            .arg(need)
            .arg(have);
    };
    // One GiB in bytes, so `8 * gib` is 8 GiB and `4 * gib + gib / 2` is 4.5 GiB.
    const quint64 gib = quint64(1) << 30;
    struct Case {
        bool nonCommercial, heavy;
        std::optional<double> estimate;
        quint64 memoryBytes;
        QString expected;
    };
    const std::vector<Case> cases = {
        {true, true, 12.0, 8 * gib, licence + "\n\n" + memory(32, 8)},
        {false, true, 5.9, 4 * gib + gib / 2, memory(8, 5)},
        {false, true, 6.0, 8 * gib, memory(16, 8)},
        {false, true, 20.0, 16 * gib, memory(64, 16)},
        {true, true, std::nullopt, 8 * gib, licence},
        {false, true, std::nullopt, 8 * gib, QString()},
        {false, false, 30.0, 8 * gib, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts::beforeDownloadMessage(c.nonCommercial, c.heavy, c.estimate, c.memoryBytes),
                  c.expected);
}

// A known size is named in MB; with none the button falls back to ~700 MB. The message text is
// chosen by the tier string.
TEST(DialogTexts, SpeedTierDialogNamesTheSizeOr700) {
    EXPECT_EQ(texts::fastTierDownloadButton(250), "Download for me (~250 MB, one time)");
    EXPECT_EQ(texts::fastTierDownloadButton(std::nullopt), "Download for me (~700 MB, one time)");
    EXPECT_TRUE(texts::fastTierMessage("fast").startsWith("Fast mode uses the Hyper-SDXL"));
    EXPECT_TRUE(texts::fastTierMessage("turbo").startsWith("Turbo uses the SDXL-Lightning"));
}

namespace {

// A 1024×1024 image whose id doubles as its file stem, so the upscale dialog offers Sharp 4x for
// it.
StoredGeneration image(const QString& id) {
    StoredGeneration g;
    g.id = id;
    g.file = id + ".png";
    g.project = "default";
    g.width = 1024;
    g.height = 1024;
    return g;
}

// Matches the exact visible text and returns nullptr when no button has it, which the callers'
// ASSERT_NE turns into a stop.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

// Setting the overlay's confirmDelete opens the dialog. Each way of closing it must clear that
// flag, and only the Delete button may reach the `deleteGen` hook.
TEST(WindowDialogs, DeleteAsksWithADestructiveButtonAndEscapeDeletesNothing) {
    test::WindowFixture w;
    QList<QString> deleted;
    w.view().actions().deleteGen = [&](const StoredGeneration& g) { deleted.append(g.id); };

    w.state().overlays().setConfirmDelete(image("a"));
    QMessageBox* box = w.view().dialogs()->deleteDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete image?");
    EXPECT_EQ(box->informativeText(),
              "This image will be permanently deleted; this can't be undone.");
    QAbstractButton* remove = buttonNamed(box, "Delete");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(box->buttonRole(remove), QMessageBox::DestructiveRole);

    // Escape closes the box without a button, so the flag must still clear while the hook stays
    // uncalled.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(w.state().overlays().confirmDelete());
    EXPECT_TRUE(deleted.isEmpty());

    w.state().overlays().setConfirmDelete(image("b"));
    box = w.view().dialogs()->deleteDialog();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(buttonNamed(box, "Delete"), Qt::LeftButton);
    EXPECT_FALSE(w.state().overlays().confirmDelete());
    // Only the second round's image reached the hook: Escape on "a" deleted nothing.
    EXPECT_EQ(deleted, QList<QString>{"b"});
}

TEST(WindowDialogs, UpscaleRunsTheChosenToolThenClears) {
    test::WindowFixture w;
    QList<int> sharp;
    int creative = 0;
    w.view().actions().fastUpscale = [&](const StoredGeneration&, int scale) {
        sharp.append(scale);
    };
    w.view().actions().creativeUpscale = [&](const StoredGeneration&) { ++creative; };
    // With the tool ready, the sharp button's label carries the result size, 4096×4096 for the
    // 1024-wide image, instead of the download text.
    w.state().canvas().setUpscaleToolReady(true);

    w.state().overlays().setConfirmUpscale(image("a"));
    QMessageBox* box = w.view().dialogs()->upscaleDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Upscale");
    QTest::mouseClick(buttonNamed(box, "Sharp 4x (seconds) → 4096×4096"), Qt::LeftButton);
    // The scale from the clicked label, 4, is what the hook receives.
    EXPECT_EQ(sharp, QList<int>{4});
    EXPECT_FALSE(w.state().overlays().confirmUpscale());

    w.state().overlays().setConfirmUpscale(image("b"));
    box = w.view().dialogs()->upscaleDialog();
    QTest::mouseClick(buttonNamed(box, "Creative 2x (re-render, slow)"), Qt::LeftButton);
    EXPECT_EQ(creative, 1);
    EXPECT_FALSE(w.state().overlays().confirmUpscale());
}

TEST(WindowDialogs, NewProjectAddsTheTypedNameAndCancelAddsNothing) {
    test::WindowFixture w;
    QStringList added;
    w.view().actions().addProject = [&](const QString& name) -> std::optional<QString> {
        added.append(name);
        return std::nullopt;
    };

    // The first pass cancels and the second adds, both typing "Trip". The name is set empty first,
    // so each pass starts from a blank field. Only the Add pass may call the hook, leaving one
    // entry.
    for (bool add : {false, true}) {
        w.state().overlays().setAlertProjectName(QString());
        w.state().overlays().setShowNewProjectAlert(true);
        QDialog* alert = w.view().dialogs()->newProjectAlert();
        ASSERT_NE(alert, nullptr);
        auto* field = alert->findChild<QLineEdit*>("projectName");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), "project name");
        QTest::keyClicks(field, "Trip");
        auto* buttons = alert->findChild<QDialogButtonBox*>();
        for (QAbstractButton* b : buttons->buttons())
            if (b->text() == (add ? "Add" : "Cancel")) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(w.state().overlays().showNewProjectAlert());
    }
    EXPECT_EQ(added, QStringList{"Trip"});
}

TEST(WindowDialogs, SpeedTierDownloadsThroughTheHookAndCancelClears) {
    test::WindowFixture w;
    QStringList downloads;
    w.view().actions().downloadFastTier = [&](const QString& t) { downloads.append(t); };
    // Cancel first, then download. "turbo" has no known size here, so the button reads ~700 MB,
    // matching the nullopt case above.
    for (const char* choice : {"Cancel", "Download for me (~700 MB, one time)"}) {
        w.state().generation().setConfirmFastTier(QStringLiteral("turbo"));
        QMessageBox* box = w.view().dialogs()->fastTierDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Fast mode accelerator");
        QTest::mouseClick(buttonNamed(box, QString::fromUtf8(choice)), Qt::LeftButton);
        EXPECT_FALSE(w.state().generation().confirmFastTier());
    }
    EXPECT_EQ(downloads, QStringList{"turbo"});
}

// Featuring an image copies its pixel size into the model, then signals centre and fit. An image
// that can't be read changes nothing and signals nothing.
TEST(WindowDialogs, ChoosingAnImageTakesItsSizeAndRecentresThenRefitsOnce) {
    test::WindowFixture w;
    StudioModel& model = w.view().model();
    // Two images in the project: the newest 1024 × 1536, the other unreadable.
    const QString dir = model.service().store().root() + "/" + model.selectedProject();
    QDir().mkpath(dir);
    QImage(1024, 1536, QImage::Format_RGB32).save(dir + "/tall.png");
    // The file holds four bytes that are no image, so its size can't be read.
    QFile bad(dir + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nope");
    bad.close();
    StoredGeneration tall = image("tall"), broken = image("bad");
    tall.project = broken.project = model.selectedProject();
    model.setHistory({tall, broken});
    // 512×512 differs from both images, so any size the featured image sets shows up.
    model.setWidth(512);
    model.setHeight(512);

    CanvasState& canvas = w.state().canvas();
    QStringList order;
    // Each signal appends its name, so comparing the whole list checks both the order and that
    // each fired just once.
    QObject::connect(&canvas, &CanvasState::centerTokenChanged, [&] { order << "centre"; });
    QObject::connect(&canvas, &CanvasState::fitTokenChanged, [&] { order << "fit"; });

    canvas.setFeaturedID(QStringLiteral("bad"));
    EXPECT_EQ(model.width(), 512);
    // The unreadable image left the 512 width and sent neither signal.
    EXPECT_TRUE(order.isEmpty());

    canvas.setFeaturedID(QStringLiteral("tall"));
    EXPECT_EQ(model.width(), 1024);
    EXPECT_EQ(model.height(), 1536);
    EXPECT_EQ(order, (QStringList{"centre", "fit"}));
}
