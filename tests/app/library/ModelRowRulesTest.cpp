// What a model row shows for a checkpoint: the progress text of a download, the state the row
// takes when the engine's fields disagree, the status line, the marks and the Download warning.
#include <gtest/gtest.h>

#include "Gibibytes.h"
#include "app/design/DT.h"
#include "app/library/ModelRowRules.h"

using namespace kelmora;

namespace {

DTModel row(const char* ckpt) {
    DTModel m;
    m.ckpt = QString::fromUtf8(ckpt);
    m.label = m.ckpt;
    return m;
}

DTModel downloading(std::optional<int> size, std::optional<int> total = {},
                    std::optional<int> pct = {}, std::optional<QString> file = {}) {
    DTModel m = row("x.ckpt");
    m.status = QStringLiteral("downloading");
    m.sizeMB = size;
    m.totalMB = total;
    m.pct = pct;
    m.file = std::move(file);
    return m;
}

QStringList texts(const QList<RowBadge>& badges) {
    QStringList out;
    for (const RowBadge& b : badges) out.append(b.text);
    return out;
}

}  // namespace

TEST(ModelRowProgress, TextTable) {
    struct Case {
        DTModel model;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {downloading(3277, 7987, 41, u"2/3"_qs), u"part 2/3 · 41% · 3.2 GB / 7.8 GB"_qs},
        // Below 1024 MB in megabytes; from 1024 on in GB with one decimal.
        {downloading(1023), u"1023 MB"_qs},
        {downloading(1536), u"1.5 GB"_qs},
        // Without the engine's percentage it is worked out from size and total.
        {downloading(1024, 2048), u"50% · 1.0 GB / 2.0 GB"_qs},
        // The engine's 100 is never shown while the row still downloads.
        {downloading(500, 500, 100), u"99% · 500 MB / 500 MB"_qs},
        // A single file has no part prefix; any other part text has one.
        {downloading(10, 100, 10, u"1/1"_qs), u"10% · 10 MB / 100 MB"_qs},
        {downloading(10, {}, {}, u"1/2"_qs), u"part 1/2 · 10 MB"_qs},
        // Without a total there is no " / " half and no percentage to work out.
        {downloading(700), u"700 MB"_qs},
        // A total below 1 MB gives no percentage, but is still written.
        {downloading(5, 0), u"5 MB / 0 MB"_qs},
        // Nothing until at least 1 MB has arrived.
        {downloading(0, 100, 0), std::nullopt},
        {downloading(std::nullopt, 100), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelRowRules::progressText(c.model), c.text)
            << c.model.sizeMB.value_or(-1) << " of " << c.model.totalMB.value_or(-1);
}

TEST(ModelRowState, PrecedenceAndActions) {
    struct Case {
        std::optional<QString> status;
        bool downloaded;
        ModelRowState state;
        ModelRowActions actions;
    };
    const Case cases[] = {
        {u"downloading"_qs, true, ModelRowState::downloading, ModelRowActions::cancel},
        {u"downloading"_qs, false, ModelRowState::downloading, ModelRowActions::cancel},
        // A failed download offers what the row offers without it.
        {u"error"_qs, true, ModelRowState::failed, ModelRowActions::markAndDelete},
        {u"error"_qs, false, ModelRowState::failed, ModelRowActions::download},
        {std::nullopt, true, ModelRowState::downloaded, ModelRowActions::markAndDelete},
        {std::nullopt, false, ModelRowState::available, ModelRowActions::download},
        // Other engine states and other letter cases count as no state.
        {u"done"_qs, true, ModelRowState::downloaded, ModelRowActions::markAndDelete},
        {u"Downloading"_qs, false, ModelRowState::available, ModelRowActions::download},
        {u"ERROR"_qs, false, ModelRowState::available, ModelRowActions::download},
    };
    for (const Case& c : cases) {
        DTModel m = row("x.ckpt");
        m.status = c.status;
        m.downloaded = c.downloaded;
        EXPECT_EQ(ModelRowRules::state(m), c.state) << c.status.value_or(u"-"_qs).toStdString();
        EXPECT_EQ(ModelRowRules::actions(m), c.actions) << c.status.value_or(u"-"_qs).toStdString();
    }
}

TEST(ModelRowStatusLine, TextsAndColours) {
    const ModelFit fit(16 * GiB);
    DTModel failed = row("a.ckpt");
    failed.status = u"error"_qs;
    EXPECT_EQ(ModelRowRules::statusLine(failed, fit),
              (RowStatusLine{u"error: unknown"_qs, DT::orange, u"unknown"_qs}));
    failed.error = u"Checksum mismatch"_qs;
    EXPECT_EQ(ModelRowRules::statusLine(failed, fit).text, u"error: Checksum mismatch"_qs);
    EXPECT_EQ(ModelRowRules::statusLine(failed, fit).help, u"Checksum mismatch"_qs);

    EXPECT_EQ(ModelRowRules::statusLine(downloading(std::nullopt), fit).text, u"downloading…"_qs);
    EXPECT_EQ(ModelRowRules::statusLine(downloading(0), fit).text, u"downloading… 0 MB"_qs);
    EXPECT_EQ(ModelRowRules::statusLine(downloading(0), fit).color, DT::accent);

    DTModel onDisk = row("a.ckpt");
    onDisk.downloaded = true;
    EXPECT_EQ(ModelRowRules::statusLine(onDisk, fit).text, u"downloaded"_qs);
    onDisk.sizeMB = 6940;
    EXPECT_EQ(ModelRowRules::statusLine(onDisk, fit).text, u"6940 MB · downloaded"_qs);

    // Not downloaded: the estimate, orange when the model is too heavy for this machine.
    const DTModel light = row("wan_v2.1_1.3b_480p_q8p.ckpt");
    EXPECT_EQ(ModelRowRules::statusLine(light, fit).text,
              u"~1.4 GB · ≥8 GB RAM · not downloaded"_qs);
    EXPECT_EQ(ModelRowRules::statusLine(light, fit).color, ModelRowRules::statusGrey);
    const DTModel heavy = row("ltx_2_19b_distilled_q6p.ckpt");
    EXPECT_EQ(ModelRowRules::statusLine(heavy, fit).color, DT::orange);
}

TEST(ModelRowBadges, OrderAndWhenTheMemoryBadgeShows) {
    const ModelFit fit(16 * GiB);
    DTModel flux = row("flux_2_klein_9b_q6p.ckpt");  // restricted licence, ~12 GB → NEEDS ≥32
    EXPECT_EQ(texts(ModelRowRules::badges(flux, true, fit)),
              (QStringList{u"18+"_qs, u"NON-COMMERCIAL"_qs, u"NEEDS ≥32 GB"_qs}));
    EXPECT_EQ(ModelRowRules::badges(flux, false, fit).at(0).help,
              u"This model's licence forbids or restricts commercial use."_qs);
    // The memory badge is for models still to download.
    flux.downloaded = true;
    EXPECT_EQ(texts(ModelRowRules::badges(flux, false, fit)), QStringList{u"NON-COMMERCIAL"_qs});
    flux.downloaded = false;
    flux.status = u"downloading"_qs;
    EXPECT_EQ(texts(ModelRowRules::badges(flux, false, fit)), QStringList{u"NON-COMMERCIAL"_qs});
    // No estimate, no badge.
    EXPECT_TRUE(ModelRowRules::badges(row("mystery.ckpt"), false, fit).isEmpty());
}

TEST(ModelRowWarning, LicenceOrWeightAsksFirst) {
    const ModelFit small(8 * GiB), big(128 * GiB);
    EXPECT_TRUE(ModelRowRules::needsWarning(row("flux_1_dev_q8p.ckpt"), big));
    EXPECT_TRUE(ModelRowRules::needsWarning(row("wan_v2.1_14b_720p_q6p_svd.ckpt"), small));
    EXPECT_FALSE(ModelRowRules::needsWarning(row("wan_v2.1_14b_720p_q6p_svd.ckpt"), big));
    EXPECT_FALSE(ModelRowRules::needsWarning(row("sd_v1.5_f16.ckpt"), small));
}
