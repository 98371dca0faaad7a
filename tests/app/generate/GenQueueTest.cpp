// The job queue's rules: the cap of six, finishing, Clear, Cancel's reach, the expected time per
// model, and what a card's lines say.
#include <gtest/gtest.h>

#include "PrintQt.h"

#include "ManualClock.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerationState.h"

using namespace kelmora;
using namespace std::chrono_literals;

namespace {

// GenQueue writes its jobs into the GenerationState and stamps them with the manual clock and the
// model the getter returns when the job is added.
struct QueueTest : ::testing::Test {
    GenerationState state;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    QString model = QStringLiteral("flux_2_klein_4b_q6p.ckpt");
    GenQueue queue{state, clock, [this] { return model; }};

    // Labels in queue order, newest first.
    QStringList labels() const {
        QStringList out;
        for (const GenJob& j : state.genQueue()) out.append(j.label);
        return out;
    }
};

}  // namespace

TEST_F(QueueTest, SevenAddsKeepTheSixNewestAndThePushedOutJobCanNoLongerBeFinished) {
    QList<QUuid> ids;
    // ids holds jobs in the order they were added, so ids.first() is job 1, the one pushed out.
    for (int i = 1; i <= 7; ++i) ids.append(queue.enqueueJob(QStringLiteral("job %1").arg(i)));
    EXPECT_EQ(labels(), (QStringList{"job 7", "job 6", "job 5", "job 4", "job 3", "job 2"}));

    const QList<GenJob> before = state.genQueue();
    clock->advance(5s);
    // Finishing a job that is no longer queued changes nothing and records no expected time.
    queue.finishJob(ids.first(), std::nullopt);
    EXPECT_EQ(state.genQueue(), before);
    EXPECT_TRUE(state.lastElapsed().isEmpty());
}

// The first job is still running and the second is finished; after five more the seventh add drops
// the running first job, leaving the finished one last.
TEST_F(QueueTest, TheOldestGoFirstWhateverTheirState) {
    const QUuid first = queue.enqueueJob(QStringLiteral("running one"));
    const QUuid second = queue.enqueueJob(QStringLiteral("finished one"));
    queue.finishJob(second, std::nullopt);
    for (int i = 0; i < 5; ++i) queue.enqueueJob(QStringLiteral("new"));
    ASSERT_EQ(state.genQueue().size(), 6);
    EXPECT_EQ(state.genQueue().last().id, second);
    for (const GenJob& j : state.genQueue()) EXPECT_NE(j.id, first);
}

TEST_F(QueueTest, AJobRecordsTrimmedLabelModelAndStart) {
    // The label is trimmed of surrounding whitespace and newlines.
    const QUuid id = queue.enqueueJob(QStringLiteral("  \n a fox \t\n"));
    ASSERT_EQ(state.genQueue().size(), 1);
    const GenJob& job = state.genQueue().first();
    EXPECT_EQ(job.id, id);
    EXPECT_EQ(job.label, "a fox");
    EXPECT_EQ(job.model, model);
    EXPECT_EQ(job.startedAt, clock->now());
    EXPECT_TRUE(job.isRunning());

    // A whitespace-only label ends up empty, and the card's title then falls back to the job's
    // model.
    queue.enqueueJob(QStringLiteral(" \n\t "));
    EXPECT_EQ(state.genQueue().first().label, "");
    EXPECT_EQ(GenQueue::title(state.genQueue().first()), model);
}

TEST_F(QueueTest, OnlyASuccessTeachesTheModelsExpectedTime) {
    const QUuid failed = queue.enqueueJob(QStringLiteral("a"));
    clock->advance(3500ms);
    // An error text marks the job failed; its 3.5 s is kept on the job but not learnt for the
    // model.
    queue.finishJob(failed, QStringLiteral("Generation cancelled."));
    const GenJob f = state.genQueue().first();
    EXPECT_EQ(f.status, GenJob::Status::failed);
    EXPECT_EQ(f.error, "Generation cancelled.");
    EXPECT_DOUBLE_EQ(*f.elapsed, 3.5);
    EXPECT_TRUE(state.lastElapsed().isEmpty());

    const QUuid done = queue.enqueueJob(QStringLiteral("b"));
    clock->advance(12250ms);
    // A success records 12.25 s as the expected time under the job's model.
    queue.finishJob(done, std::nullopt);
    EXPECT_EQ(state.genQueue().first().status, GenJob::Status::done);
    EXPECT_EQ(state.genQueue().first().error, std::nullopt);
    EXPECT_DOUBLE_EQ(state.lastElapsed().value(model), 12.25);
}

TEST_F(QueueTest, ClearKeepsRunningJobsInTheirOrder) {
    QList<QUuid> ids;
    for (int i = 1; i <= 5; ++i) ids.append(queue.enqueueJob(QStringLiteral("job %1").arg(i)));
    // Jobs 1, 3 and 5 finish, one of them with an error; Clear removes all three and keeps jobs 4
    // and 2, newest first.
    queue.finishJob(ids[0], std::nullopt);
    queue.finishJob(ids[2], QStringLiteral("x"));
    queue.finishJob(ids[4], std::nullopt);
    EXPECT_TRUE(GenQueue::hasFinished(state.genQueue()));

    queue.clearFinished();
    EXPECT_EQ(labels(), (QStringList{"job 4", "job 2"}));
    EXPECT_FALSE(GenQueue::hasFinished(state.genQueue()));
}

TEST(GenQueueRules, CancelIsOfferedOnlyForARunningLocalEngineJob) {
    struct Case {
        const char* model;
        GenJob::Status status;
        bool cancellable;
    };
    // Only running jobs whose model ends in lowercase ".ckpt" can be cancelled; ".CKPT", another
    // suffix, none or an empty model cannot.
    const Case cases[] = {
        {"flux_2_klein_4b_q6p.ckpt", GenJob::Status::running, true},
        {"sd_v1.5_f16.ckpt", GenJob::Status::running, true},
        {"flux_2_klein_4b_q6p.ckpt", GenJob::Status::done, false},
        {"flux_2_klein_4b_q6p.ckpt", GenJob::Status::failed, false},
        {"z-image-turbo", GenJob::Status::running, false},  // an engine model without ".ckpt"
        {"gpt-image-1", GenJob::Status::running, false},
        {"model.CKPT", GenJob::Status::running, false},
        {"sdxl_base_1.0.safetensors", GenJob::Status::running, false},
        {"", GenJob::Status::running, false},
    };
    for (const Case& c : cases) {
        // start makes a running job; the status is then overwritten for each case.
        GenJob job = GenJob::start("x", c.model, QDateTime::currentDateTimeUtc());
        job.status = c.status;
        EXPECT_EQ(GenQueue::canCancel(job), c.cancellable) << c.model << " " << int(c.status);
    }
}

TEST(GenQueueRules, StatusLineOfEachState) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'750'000'000);
    struct Case {
        GenJob::Status status;
        std::optional<double> elapsed;
        std::optional<QString> error;
        // How far the "now" passed to statusLine lies after the start, in milliseconds.
        qint64 nowAfterMs;
        GenQueue::StatusLine expected;
    };
    using Tone = GenQueue::StatusLine::Tone;
    // Running jobs count whole seconds since the start: 12 999 ms shows 12s and a now before the
    // start shows 0s. Done jobs show their elapsed time in whole seconds (12.9 gives 12s, none
    // gives 0s). Failed jobs show their error, or "Error" when there is none.
    const Case cases[] = {
        {GenJob::Status::running, {}, {}, 0, {"Generating… 0s", Tone::accent}},
        {GenJob::Status::running, {}, {}, 12999, {"Generating… 12s", Tone::accent}},
        {GenJob::Status::running, {}, {}, -4000, {"Generating… 0s", Tone::accent}},
        {GenJob::Status::done, 12.9, {}, 0, {"Done · 12s", Tone::dim}},
        {GenJob::Status::done, {}, {}, 0, {"Done · 0s", Tone::dim}},
        {GenJob::Status::failed,
         3,
         QStringLiteral("Generation cancelled."),
         0,
         {"Generation cancelled.", Tone::failed}},
        {GenJob::Status::failed, 3, {}, 0, {"Error", Tone::failed}},
    };
    for (const Case& c : cases) {
        GenJob job = GenJob::start("x", "m", start);
        job.status = c.status;
        job.elapsed = c.elapsed;
        job.error = c.error;
        // statusLine takes now explicitly, so each case sets it from the fixed start.
        EXPECT_EQ(GenQueue::statusLine(job, start.addMSecs(c.nowAfterMs)), c.expected)
            << c.expected.text.toStdString();
    }
}
