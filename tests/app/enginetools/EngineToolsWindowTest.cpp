// The engine tools in a whole window on the stand-in: the "Upscale" dialog's choices reach the
// upscaler through the window's hooks, results land in the history and on the canvas, and a
// picture too large for a creative render gets the sharp offer, answered with the mouse.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "app/tools/UpscaleOffer.h"
#include "app/window/WindowDialogs.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Compares the whole visible text, dashes included, and returns the first match; it returns
// nullptr when no button matches, so callers can assert on it before clicking.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

// Each test builds its own Studio, so the history counts below start from the single picture that
// addImage adds.
struct Studio {
    WindowFixture f;
    // Bound to the fixture's view during member initialisation, which works only because f is
    // declared above it; swapping the two members would bind the reference before the fixture
    // exists.
    ContentView& view = f.view();

    Studio() {
        f.app->window().resize(1560, 940);
        f.app->window().show();
        // run drives the autostart task to its end, and the online check then polls for up to
        // 10000 ms. EXPECT rather than ASSERT lets the constructor go on to select the model
        // either way.
        run(view.autoStartEngineOnce());
        EXPECT_TRUE(waitUntil([&] { return view.engine().online(); }, 10000));
        view.model().setSelectedModelID(QStringLiteral("flux_2_klein_4b_q6p.ckpt"));
    }
    // Saves a solid-colour PNG of the given size into the selected project's folder, adds its
    // entry to that folder's manifest and refreshes the model, so the picture shows up in history
    // before the dialog is opened for it.
    StoredGeneration addImage(const QString& id, QSize size) {
        StudioModel& model = view.model();
        const QString dir = model.service().store().projectDir(model.selectedProject());
        QDir().mkpath(dir);
        StoredGeneration g;
        g.id = id;
        g.file = id + QStringLiteral(".png");
        g.project = model.selectedProject();
        g.prompt = QStringLiteral("a lighthouse");
        g.width = size.width();
        g.height = size.height();
        g.modelID = QStringLiteral("flux_2_klein_4b_q6p.ckpt");
        // A fixed creation time keeps each stored entry the same from run to run.
        g.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000).toUTC();
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 120));
        image.save(QDir(dir).filePath(g.file));
        GenerationStore::prependEntry(dir, g);
        run(model.refresh());
        return g;
    }
    // Setting the overlay's confirm-upscale state for g is what makes the window build the dialog;
    // the returned box can be nullptr, which is why the first use asserts on it.
    QMessageBox* upscaleDialogFor(const StoredGeneration& g) {
        f.state().overlays().setConfirmUpscale(g);
        return view.dialogs()->upscaleDialog();
    }
};

}  // namespace

TEST(EngineToolsWindow, TheUpscaleDialogsChoicesEndOnTheCanvas) {
    Studio s;
    const StoredGeneration small = s.addImage("SMALL", {64, 48});

    // Sharp: the tool is fetched on first use and the canvas shows the enlarged picture.
    QMessageBox* box = s.upscaleDialogFor(small);
    ASSERT_NE(box, nullptr);
    QAbstractButton* sharp = buttonNamed(box, "Sharp 4x — downloads a free 50 MB tool once");
    ASSERT_NE(sharp, nullptr);
    QTest::mouseClick(sharp, Qt::LeftButton);
    // Two entries means the 64×48 original plus the enlarged result. The 20 s allows for the
    // one-time tool download, and the toasts shown so far are printed if the wait fails.
    ASSERT_TRUE(waitUntil([&] { return s.view.model().history().size() == 2; }, 20000))
        << s.f.toasts->shown.join(" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return s.f.state().canvas().featuredID().has_value(); }, 5000));
    const StoredGeneration big = s.view.model().history().first();
    // The sharp 4x path multiplies both sides: 64×48 becomes 256×192.
    EXPECT_EQ(QSize(big.width, big.height), QSize(256, 192));
    EXPECT_EQ(s.f.state().canvas().featuredID(), big.id);
    EXPECT_EQ(s.f.toasts->shown.last(), "✓ Sharp 4x ready — 256×192");

    // Creative: a job of the queue, and the canvas follows the newest picture.
    box = s.upscaleDialogFor(small);
    // The creative choice becomes a job in the generation queue rather than going down the sharp
    // path, so the queue holds exactly one job right after the click.
    QTest::mouseClick(buttonNamed(box, "Creative 2x (re-render, slow)"), Qt::LeftButton);
    ASSERT_EQ(s.f.state().generation().genQueue().size(), 1);
    ASSERT_TRUE(waitUntil(
        [&] {
            return s.f.state().generation().genQueue().first().status != GenJob::Status::running;
        },
        20000));
    EXPECT_EQ(s.f.state().generation().genQueue().first().status, GenJob::Status::done);
    EXPECT_EQ(s.view.model().history().size(), 3);
    // Creative 2x doubles the 64-pixel width to 128, and the newest of the three history entries
    // is that render. No featured ID means the canvas follows the newest picture.
    EXPECT_EQ(s.view.model().history().first().width, 128);
    EXPECT_FALSE(s.f.state().canvas().featuredID());
}

TEST(EngineToolsWindow, AFullSizedPictureOffersTheSharpUpscaleInstead) {
    Studio s;
    // At 2048×2048 the picture is too large for a creative render, so the creative choice should
    // lead to the offer instead.
    const StoredGeneration full = s.addImage("FULL", {2048, 2048});
    QMessageBox* box = s.upscaleDialogFor(full);
    QTest::mouseClick(buttonNamed(box, "Creative 2x (re-render, slow)"), Qt::LeftButton);

    // The offer is looked up as a child of the view, and its dialog must already be visible after
    // the single click.
    UpscaleOffer* offer = s.view.findChild<UpscaleOffer*>();
    ASSERT_NE(offer, nullptr);
    QMessageBox* offered = offer->dialog();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->isVisible());
    EXPECT_EQ(offered->text(), UpscaleOffer::title);
    EXPECT_TRUE(offered->informativeText().contains("2048×2048"));
    // Nothing was queued: the offer replaced the creative job rather than running alongside it.
    EXPECT_TRUE(s.f.state().generation().genQueue().isEmpty());

    // Cancel does nothing more; the sharp button hands the picture to the sharp upscale.
    QList<int> sharp;
    // Replacing the window's fastUpscale hook records the picture and scale the offer passes on,
    // instead of running a real sharp upscale.
    s.view.actions().fastUpscale = [&](const StoredGeneration& g, int scale) {
        EXPECT_EQ(g, full);
        sharp.append(scale);
    };
    QTest::mouseClick(buttonNamed(offered, "Cancel"), Qt::LeftButton);
    EXPECT_TRUE(sharp.isEmpty());

    box = s.upscaleDialogFor(full);
    QTest::mouseClick(buttonNamed(box, "Creative 2x (re-render, slow)"), Qt::LeftButton);
    // The offer's dialog is read again after the new click rather than reusing the box that Cancel
    // closed.
    offered = offer->dialog();
    ASSERT_NE(offered, nullptr);
    QAbstractButton* button = buttonNamed(offered, "Sharp 2x — downloads a free 50 MB tool once");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The offer passes scale 2, the same factor that the refused creative 2x asked for.
    EXPECT_EQ(sharp, QList<int>{2});
}
