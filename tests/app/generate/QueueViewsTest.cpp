// The queue's cards and the run information panel as the user sees them: which cards show,
// what they say as time passes, Clear and Cancel pressed with the mouse, and the panel that
// appears only while a job runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "LoopbackServer.h"
#include "RunFixture.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenInfoOverlay.h"
#include "app/generate/JobCard.h"
#include "app/generate/QueueOverlay.h"
#include "app/generate/SecondTicker.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// Fixture shared by the view tests: a loopback server that answers cancel requests, a RunFixture
// pointed at it, a ticker the tests beat by hand with tick(), and a parent widget that overlays
// and panels are placed on.
struct ViewsTest : ::testing::Test {
    LoopbackServer server;
    std::unique_ptr<RunFixture> f;
    SecondTicker ticker;
    QWidget stage;

    ViewsTest() {
        // The cancel reply is registered before the fixture is built, so a cancel sent from a card
        // gets an answer; the Cancel test later looks for this path among the recorded requests.
        server.reply("POST", "/api/cancel", {.body = R"({"cancelled":true})"});
        // The fixture is given the server's base URL, which is how the cancel sent by a card
        // reaches the loopback server.
        f = std::make_unique<RunFixture>(StandinEngine::Options{}, QUrl(server.baseUrl()));
        stage.resize(600, 400);
        // The stage is shown because a child widget never reports isVisible() as true while its
        // parent is hidden.
        stage.show();
    }
    // The model is selected before each job is queued because the new job takes the selected
    // model; the tests below use that model for the title of a blank label and for whether Cancel
    // is offered.
    QUuid add(const QString& label, const QString& model = "flux_2_klein_4b_q6p.ckpt") {
        f->model().setSelectedModelID(model);
        return f->queue().enqueueJob(label);
    }
    // Card titles in the overlay's card order; the first test shows this order is newest first.
    QStringList titles(QueueOverlay& overlay) {
        QStringList out;
        for (JobCard* card : overlay.cards()) out.append(card->titleText());
        return out;
    }
};

}  // namespace

TEST_F(ViewsTest, TheOverlayShowsTheFourNewestJobsAndClearOnceOneHasFinished) {
    QueueOverlay overlay(f->context, &stage, &ticker);
    EXPECT_FALSE(overlay.isVisible());

    QList<QUuid> ids;
    // Six jobs are queued, but only the four newest get cards.
    for (int i = 1; i <= 6; ++i) ids.append(add(QStringLiteral("job %1").arg(i)));
    overlay.settle();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(titles(overlay), (QStringList{"job 6", "job 5", "job 4", "job 3"}));
    // Nothing has finished yet, so Clear stays hidden.
    EXPECT_FALSE(overlay.clearButton()->isVisibleTo(&overlay));

    // A finished job beyond the fourth card still brings Clear.
    f->queue().finishJob(ids[0], std::nullopt);
    // ids[0] is job 1, which has no card, yet Clear shows: a finished job anywhere in the queue is
    // enough.
    EXPECT_TRUE(overlay.clearButton()->isVisibleTo(&overlay));
    // Job 6 ends with an error message and job 5 ends cleanly; Clear removes both kinds.
    f->queue().finishJob(ids[5], QStringLiteral("Generation cancelled."));
    f->queue().finishJob(ids[4], std::nullopt);

    // Sized to its hint so the Clear button has real geometry for the mouse click to land on.
    overlay.resize(overlay.sizeHint());
    QTest::mouseClick(overlay.clearButton(), Qt::LeftButton);
    // Jobs 1, 5 and 6 are gone, leaving jobs 2, 3 and 4; the cards now show job 4 down to job 2.
    EXPECT_EQ(f->generation().genQueue().size(), 3);
    EXPECT_EQ(titles(overlay), (QStringList{"job 4", "job 3", "job 2"}));
    EXPECT_FALSE(overlay.clearButton()->isVisibleTo(&overlay));

    // The queue is emptied through the generation state, not the queue object, and the overlay
    // still hides after settle().
    f->generation().setGenQueue({});
    overlay.settle();
    EXPECT_FALSE(overlay.isVisible());
}

TEST_F(ViewsTest, ARunningCardCountsSecondsOnTheTickerBeat) {
    QueueOverlay overlay(f->context, &stage, &ticker);
    const QUuid id = add("a fox");
    JobCard* card = overlay.cards().first();
    // A job that has just started running shows 0s.
    EXPECT_EQ(card->statusText(), "Generating… 0s");

    f->clock->advance(2900ms);
    // 2.9 s have passed, but the text only changes when the ticker beats; it then reads 2s, so
    // seconds are cut off rather than rounded.
    EXPECT_EQ(card->statusText(), "Generating… 0s");  // redrawn only on the beat
    ticker.tick();
    EXPECT_EQ(card->statusText(), "Generating… 2s");

    f->clock->advance(10s);
    f->queue().finishJob(id, std::nullopt);
    // 2.9 s plus 10 s is 12.9 s, shown as 12s; finishing redraws at once without a tick.
    EXPECT_EQ(card->statusText(), "Done · 12s");
    f->clock->advance(5s);
    ticker.tick();
    // A finished card's time no longer grows: 5 more seconds and a tick leave it at 12s.
    EXPECT_EQ(card->statusText(), "Done · 12s");
}

// The status line paints the text it holds as that changes, not the first text it painted.
TEST_F(ViewsTest, ACardsStatusLinePaintsEachNewText) {
    QueueOverlay overlay(f->context, &stage, &ticker);
    add("a fox");
    overlay.settle();
    JobCard* card = overlay.cards().first();
    QLabel* status = nullptr;
    // The status label is found by matching its text to statusText(); if several labels hold that
    // text, the last match is kept.
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text() == card->statusText()) status = label;
    ASSERT_NE(status, nullptr);
    // The label is rendered to an image, so the checks compare painted pixels rather than the
    // label's text.
    const auto painted = [&] { return status->grab().toImage(); };
    const QImage atFirst = painted();
    // Two grabs with no change between them are equal, so the later inequality comes from the new
    // text and not from noise.
    EXPECT_EQ(painted(), atFirst);

    f->clock->advance(2s);
    ticker.tick();
    ASSERT_EQ(status->text(), "Generating… 2s");
    const QImage afterTwo = painted();
    EXPECT_NE(afterTwo, atFirst);

    // Fitted again at each width: cut short when narrow, whole again when wide.
    const QSize wide = status->size();
    // The label is narrowed to a third of its width and each text is painted there, so text fitted
    // at the narrow width would still be held.
    status->resize(wide.width() / 3, wide.height());
    status->setText("Generating… 0s");
    painted();
    status->setText("Generating… 2s");
    painted();
    status->resize(wide);
    // Back at full width, the pixels must equal the earlier wide paint of the same text.
    EXPECT_EQ(painted(), afterTwo);
}

TEST_F(ViewsTest, FailedCardsShowTheirErrorOnOneLineWithTheWholeTextAsHelp) {
    QueueOverlay overlay(f->context, &stage, &ticker);
    // Four copies of the sentence make a message far longer than any other status, which tests the
    // one-line display and the width limit.
    const QString longError =
        QString("The engine ran out of memory while it was working; ").repeated(4);
    const QUuid a = add("a");
    // A label of only spaces and a newline counts as blank, so this card's title falls back to the
    // model id.
    const QUuid b = add("  \n ");
    f->queue().finishJob(a, longError);
    f->queue().finishJob(b, QString());
    // genQueue().first() is the newest job, b; its error is set to none and the queue is written
    // back in the same order.
    GenJob noText = f->generation().genQueue().first();
    noText.error = std::nullopt;  // a failure that came without words
    f->generation().setGenQueue({noText, f->generation().genQueue().at(1)});

    const QList<JobCard*> cards = overlay.cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->titleText(), "flux_2_klein_4b_q6p.ckpt");  // blank label: the model
    // With no message at all, the status reads only "Error".
    EXPECT_EQ(cards[0]->statusText(), "Error");
    EXPECT_EQ(cards[1]->statusText(), longError);
    // The whole message is both the status text and its help text.
    EXPECT_EQ(cards[1]->statusHelp(), longError);
    overlay.settle();
    overlay.resize(overlay.sizeHint());
    // Even with the long message, the card stays within JobCard::maxWidth after the overlay takes
    // its size hint.
    EXPECT_LE(cards[1]->width(), JobCard::maxWidth);
}

TEST_F(ViewsTest, CancelIsOnlyOnARunningLocalJobAndAsksTheEngineToStop) {
    QueueOverlay overlay(f->context, &stage, &ticker);
    add("cloud", "gpt-image-1");
    add("engine", "flux_2_klein_4b_q6p.ckpt");
    overlay.settle();
    overlay.resize(overlay.sizeHint());
    const QList<JobCard*> cards = overlay.cards();
    ASSERT_EQ(cards.size(), 2);
    // cards[1] is the first job added, under the other model id; it gets no Cancel button.
    EXPECT_FALSE(cards[1]->cancelButton()->isVisibleTo(cards[1]));
    ASSERT_TRUE(cards[0]->cancelButton()->isVisibleTo(cards[0]));
    EXPECT_EQ(cards[0]->cancelButton()->toolTip(), "Cancel");

    // qWaitFor keeps the event loop running until the cancel request is recorded or its default
    // timeout ends.
    QTest::mouseClick(cards[0]->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const auto& r : server.requests())
            if (r.path == "/api/cancel") return true;
        return false;
    }));
    // The press itself changes nothing; the run ends the job.
    EXPECT_TRUE(f->generation().genQueue().first().isRunning());

    f->queue().finishJob(f->generation().genQueue().first().id, QStringLiteral("x"));
    // Once the job has ended through the queue, its card no longer offers Cancel.
    EXPECT_FALSE(cards[0]->cancelButton()->isVisibleTo(cards[0]));
}

TEST_F(ViewsTest, TheInformationPanelShowsOnlyWhileAJobRuns) {
    // The engine model list is emptied; the jobs below use the ids "m1" and "m2".
    f->model().setEngineModels({});
    GenInfoOverlay panel(f->context, &stage, &ticker);
    EXPECT_FALSE(panel.isVisible());
    // While nothing runs, the panel holds no info object.
    EXPECT_FALSE(panel.info());

    // An empty seed text is shown as "random" in the panel.
    f->model().setSeedText(QString());
    const QUuid older = add("older", "m1");
    // m1's last run took 65 s, shown as ~01:05 after the 42 s that have passed: "00:42 / ~01:05".
    f->generation().setLastElapsed({{"m1", 65}});
    f->clock->advance(42s);
    ticker.tick();
    panel.settle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.width(), GenInfoOverlay::panelWidth);
    ASSERT_TRUE(panel.info());
    EXPECT_EQ(panel.info()->mode, "Text to Image");
    EXPECT_EQ(panel.clockText(), "00:42 / ~01:05");
    QStringList texts;
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (l->isVisibleTo(&panel)) texts.append(l->text());
    EXPECT_TRUE(texts.contains("random"));
    EXPECT_TRUE(texts.contains("Seed"));

    // A newer job takes over the clock; a model without a last time shows the elapsed time only.
    add("newer", "m2");
    // m2 has no entry among the last elapsed times, so only the elapsed part shows; its 3 s are
    // counted from when the newer job was added.
    f->clock->advance(3s);
    ticker.tick();
    EXPECT_EQ(panel.clockText(), "00:03");

    // Settings changes show at once.
    f->model().setSeedText("42");
    texts.clear();
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (!l->isHidden()) texts.append(l->text());
    // The new seed text is on a label at once, with no tick and no settle().
    EXPECT_TRUE(texts.contains("42"));

    // Every job is finished, the older and the newer one; older is kept only so the first job has
    // a name.
    for (const GenJob& j : f->generation().genQueue()) f->queue().finishJob(j.id, std::nullopt);
    (void)older;
    panel.settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.info());
}

TEST(SecondTickerShared, OneTickerPerWindowBeatingWhileAJobRuns) {
    GenerationState generation;
    SecondTicker& ticker = SecondTicker::shared(generation);
    // shared() hands back the same ticker each time for the same GenerationState.
    EXPECT_EQ(&SecondTicker::shared(generation), &ticker);
    EXPECT_FALSE(ticker.isActive());
    auto clock = std::make_shared<ManualClock>();
    // The lambda gives the model id for new jobs, and the manual clock moves only when a test
    // advances it.
    GenQueue queue(generation, clock, [] { return QString("m"); });
    const QUuid id = queue.enqueueJob("a");
    // Queuing a job starts the ticker; finishing the only job stops it.
    EXPECT_TRUE(ticker.isActive());
    queue.finishJob(id, std::nullopt);
    EXPECT_FALSE(ticker.isActive());
}

TEST_F(ViewsTest, TheGateWatcherHearsEveryChangeAlsoOnAReplacedModel) {
    QObject receiver;
    int calls = 0;
    // The callback runs once for each change of a watched value; the six setters below give six
    // calls.
    BusyGate::watch(f->context, &receiver, [&] { ++calls; });
    f->generation().setGenerateArmed(true);
    f->generation().setInpainting(true);
    f->generation().setActiveTool(QStringLiteral("x"));
    f->state.overlays().setSketchBusy(true);
    f->state.tools().setReplaceBgBusy(true);
    f->model().setIsGenerating(true);
    EXPECT_EQ(calls, 6);

    // The old model is kept alive so its later changes can be shown to be ignored.
    auto old = f->app.model();
    f->app.setModel(modelOn(f->base, f->clock));
    // Replacing the model counts as a change of its own, the seventh call.
    EXPECT_EQ(calls, 7);
    f->model().setIsGenerating(true);
    // The watcher is now bound to the new model, so its change is the eighth call.
    EXPECT_EQ(calls, 8);
    old->setIsGenerating(false);  // the replaced model no longer counts
    EXPECT_EQ(calls, 8);
}
