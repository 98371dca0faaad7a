// Colour tokens, model descriptions and the generation job record.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <QSet>

#include "app/design/DT.h"
#include "app/design/GenJob.h"
#include "app/design/ModelBlurbs.h"

using namespace kelmora;

namespace {

// Components as 0…255 the way QColor stores them (16 bits per channel, compared at 8).
void expectColor(const QColor& c, double r, double g, double b, double a) {
    // Each channel is compared as a fraction from 0 to 1 within 0.002, about half of one 8-bit
    // step (1/255 ≈ 0.0039).
    EXPECT_NEAR(c.redF(), r, 0.002);
    EXPECT_NEAR(c.greenF(), g, 0.002);
    EXPECT_NEAR(c.blueF(), b, 0.002);
    EXPECT_NEAR(c.alphaF(), a, 0.002);
}

}  // namespace

// Compares every palette token channel by channel, and SCOPED_TRACE names the token that fails.
// stroke is white at 8 % alpha, and textDim is the text colour at 50 %.
TEST(DesignTokens, PaletteMatchesTheStudioColours) {
    struct Case {
        const char* name;
        QColor color;
        double r, g, b, a;
    };
    const Case cases[] = {
        {"bg", DT::bg, 0.043, 0.041, 0.053, 1},
        {"panel", DT::panel, 0.076, 0.073, 0.09, 1},
        {"card", DT::card, 0.115, 0.11, 0.132, 1},
        {"cardHi", DT::cardHi, 0.155, 0.149, 0.176, 1},
        {"stroke", DT::stroke, 1, 1, 1, 0.08},
        {"accent", DT::accent, 0.518, 0.38, 0.965, 1},
        {"blue", DT::blue, 0.36, 0.52, 0.98, 1},
        {"text", DT::text, 0.957, 0.955, 0.976, 1},
        {"textDim", DT::textDim, 0.957, 0.955, 0.976, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(c.color, c.r, c.g, c.b, c.a);
    }
}

TEST(DesignTokens, DimTextIsPrimaryTextAtHalfStrength) {
    // Over the window background, dim text lands halfway between background and text: it is
    // the text colour faded, not a separate grey.
    const QColor t = DT::text, bg = DT::bg, dim = DT::textDim;
    // rgb() drops alpha, so this compares colour only: dim and text share red, green and blue and
    // differ only in alpha.
    EXPECT_EQ(dim.rgb(), t.rgb());
    const double a = dim.alphaF();
    // The red channel blended over the background: with a = 0.5, a·text + (1 − a)·bg equals (text
    // + bg)/2, for example 0.5·0.957 + 0.5·0.043 = 0.5.
    EXPECT_NEAR(a * t.redF() + (1 - a) * bg.redF(), (t.redF() + bg.redF()) / 2, 0.002);
    // DT::alpha gives a colour the requested alpha: accent at 0.5 reads back as 0.5.
    EXPECT_NEAR(DT::alpha(DT::accent, 0.5).alphaF(), 0.5, 0.001);
}

// Requires fifteen entries and two exact texts, then checks in every blurb that each middle dot
// has exactly one space on each side.
TEST(ModelBlurbs, HoldsFifteenDescriptionsWithMiddleDots) {
    const auto& blurbs = modelBlurbs();
    EXPECT_EQ(blurbs.size(), 15);
    EXPECT_EQ(modelBlurb(u"z-image-turbo"_qs),
              u"6B \u00B7 fast + photorealistic \u00B7 9 steps recommended"_qs);
    EXPECT_EQ(modelBlurb(u"flux-pro-1.1"_qs), u"Black Forest Labs \u00B7 FLUX1.1 Pro"_qs);
    for (auto it = blurbs.begin(); it != blurbs.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Every "·" stands between single spaces.
        const QString& text = it.value();
        // Visits each U+00B7 by searching again from one past the previous hit, and stops when
        // indexOf returns -1.
        for (int i = text.indexOf(u'\u00B7'); i >= 0; i = text.indexOf(u'\u00B7', i + 1)) {
            ASSERT_GT(i, 0);
            EXPECT_EQ(text.at(i - 1), u' ');
            EXPECT_EQ(text.at(i + 1), u' ');
            // No double space: the character before the single space is not a space.
            EXPECT_NE(text.at(i - 2), u' ');
        }
    }
}

// Lookups match the id exactly. A change of case, a leading or trailing space, or a dropped
// ".ckpt" suffix all miss, and a null QString finds nothing.
TEST(ModelBlurbs, LookupsAreExact) {
    struct Case {
        QString id;
        bool found;
    };
    const Case cases[] = {
        {u"schnell"_qs, true},
        {u"flux_2_klein_4b_q6p.ckpt"_qs, true},
        {u"Schnell"_qs, false},
        {u"SCHNELL"_qs, false},
        {u" schnell"_qs, false},
        {u"schnell "_qs, false},
        {u"flux_2_klein_4b_q6p"_qs, false},
        {u"gpt-image-1.5"_qs, false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(modelBlurb(c.id).has_value(), c.found);
    }
}

TEST(GenJob, NewJobRunsWithoutElapsedOrError) {
    // A fixed instant lets startedAt be compared exactly. A new job is running, has no elapsed
    // time or error, and gets a non-null id.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    const GenJob job = GenJob::start(u"A fox"_qs, u"flux-2-pro"_qs, now);
    EXPECT_EQ(job.status, GenJob::Status::running);
    EXPECT_TRUE(job.isRunning());
    EXPECT_FALSE(job.elapsed.has_value());
    EXPECT_FALSE(job.error.has_value());
    EXPECT_EQ(job.model, u"flux-2-pro"_qs);
    EXPECT_EQ(job.startedAt, now);
    EXPECT_FALSE(job.id.isNull());
}

// start gives each job its own id even with the same label, model and time, so 50 starts give 50
// distinct ids. A copy compares and hashes equal, and changing only its status makes it unequal,
// so equality covers more than the id.
TEST(GenJob, JobsWithEqualTextsAreStillDifferentJobs) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSet<QUuid> ids;
    for (int i = 0; i < 50; ++i) ids.insert(GenJob::start(u"same"_qs, u"m"_qs, now).id);
    EXPECT_EQ(ids.size(), 50);
    const GenJob a = GenJob::start(u"same"_qs, u"m"_qs, now);
    GenJob b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.status = GenJob::Status::done;
    EXPECT_NE(a, b);
}

// The label is the input trimmed at both ends of whitespace, including non-breaking, em and
// ideographic spaces and line and paragraph separators. Inner whitespace is kept, and
// all-whitespace or null input gives an empty label.
TEST(GenJob, LabelIsTrimmedOfWhitespaceAndNewlinesAtBothEnds) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"Portrait"_qs, u"Portrait"_qs},
        {u"  Portrait  "_qs, u"Portrait"_qs},
        {u"\n\tPortrait\r\n"_qs, u"Portrait"_qs},
        {u"Two  words\ninside"_qs, u"Two  words\ninside"_qs},
        {u"\u00A0\u2003Upscale\u2028\u3000"_qs, u"Upscale"_qs},
        {u"   "_qs, QString()},
        {u"\n\n\t \u2029"_qs, QString()},
        {QString(), QString()},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const GenJob job = GenJob::start(c.in, u"m"_qs, now);
        EXPECT_EQ(job.label, c.out);
        // Holds for any input: the label is empty, or neither of its ends is a space character.
        EXPECT_TRUE(job.label.isEmpty() ||
                    (!job.label.front().isSpace() && !job.label.back().isSpace()));
    }
}
