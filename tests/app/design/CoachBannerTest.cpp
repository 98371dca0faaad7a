// The one-time tips: dismissal is remembered under "coach_<key>" and hides the tip for good.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "DesignTestEnv.h"
#include "app/design/CoachBanner.h"

using namespace kelmora;

namespace {

// Applies the studio look, which happens once per program, and removes every "coach_" key before
// each case. This way a dismissal left by an earlier case or an earlier run cannot hide a tip in
// this one.
class CoachBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::applyStudioLook();
        // Every case starts with no tip dismissed.
        QSettings settings;
        for (const QString& key : settings.allKeys())
            if (key.startsWith(u"coach_"_qs)) settings.remove(key);
    }
};

// Finds the dismiss button by its object name "dismissTip"; returns null if the banner has none,
// which the tooltip test asserts against.
QAbstractButton* closeButton(CoachBanner& banner) {
    return banner.findChild<QAbstractButton*>(u"dismissTip"_qs);
}

}  // namespace

// Clicking one banner's close button writes only its own flag, coach_video = true. Banners built
// afterwards read the flags at construction, so only the new video banner starts hidden, and it is
// not visible.
TEST_F(CoachBannerTest, DismissingOneTipLeavesTheOthersVisible) {
    CoachBanner audio(CoachBanner::audioTip()), persona(CoachBanner::personaTip()),
        video(CoachBanner::videoTip());
    for (CoachBanner* b : {&audio, &persona, &video}) EXPECT_FALSE(b->isTipHidden());

    QTest::mouseClick(closeButton(video), Qt::LeftButton);
    EXPECT_TRUE(video.isTipHidden());
    EXPECT_EQ(QSettings().value(u"coach_video"_qs), QVariant(true));
    EXPECT_FALSE(QSettings().contains(u"coach_audio"_qs));

    // The host builds its views again (as after a restart): only the video tip stays away.
    CoachBanner audio2(CoachBanner::audioTip()), persona2(CoachBanner::personaTip()),
        video2(CoachBanner::videoTip());
    EXPECT_FALSE(audio2.isTipHidden());
    EXPECT_FALSE(persona2.isTipHidden());
    EXPECT_TRUE(video2.isTipHidden());
    EXPECT_FALSE(video2.isVisibleTo(nullptr));
}

// The flag is set before construction to show that it is read then; settingsKey puts "coach_" in
// front of the key.
TEST_F(CoachBannerTest, DismissedFlagIsReadFromTheSettingsAtConstruction) {
    QSettings().setValue(CoachBanner::settingsKey(u"custom"_qs), true);
    EXPECT_EQ(CoachBanner::settingsKey(u"custom"_qs), u"coach_custom"_qs);
    CoachBanner custom(u"custom"_qs, u"waveform"_qs, u"T"_qs, u"M"_qs);
    EXPECT_TRUE(custom.isTipHidden());
    CoachBanner other(u"other"_qs, u"waveform"_qs, u"T"_qs, u"M"_qs);
    EXPECT_FALSE(other.isTipHidden());
    // Dismissing twice writes once and never turns the flag back.
    other.dismiss();
    other.dismiss();
    EXPECT_TRUE(CoachBanner::isDismissed(u"other"_qs));
}

// The banner has exactly one button, and "Got it" appears only as that button's tooltip, never as
// label text; its accessible name is "Dismiss tip".
TEST_F(CoachBannerTest, GotItIsOnlyTheCloseButtonsTooltip) {
    CoachBanner banner(CoachBanner::audioTip());
    QAbstractButton* close = closeButton(banner);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), u"Got it"_qs);
    EXPECT_EQ(close->accessibleName(), u"Dismiss tip"_qs);
    EXPECT_EQ(banner.findChildren<QAbstractButton*>().size(), 1);
    for (QLabel* label : banner.findChildren<QLabel*>()) EXPECT_NE(label->text(), u"Got it"_qs);
}

// Both banners are shown offscreen at 420 px wide. The long message (one sentence repeated 12
// times) must wrap, so the layout reports height-for-width and needs over 40 px more height than
// the short one.
TEST_F(CoachBannerTest, LongMessageWrapsAndTheBannerGrows) {
    const QString longText = QString(u"A long explanation that keeps going. "_qs).repeated(12);
    CoachBanner shortOne(u"s"_qs, u"film.fill"_qs, u"Title"_qs, u"Short."_qs);
    CoachBanner longOne(u"l"_qs, u"film.fill"_qs, u"Title"_qs, longText);
    for (CoachBanner* b : {&shortOne, &longOne}) {
        b->setAttribute(Qt::WA_DontShowOnScreen);
        b->resize(420, 10);
        b->show();
    }
    ASSERT_TRUE(longOne.layout()->hasHeightForWidth());
    const int shortH = shortOne.layout()->totalHeightForWidth(420);
    const int longH = longOne.layout()->totalHeightForWidth(420);
    EXPECT_GT(longH, shortH + 40);
    // Takes the last QLabel child as the message, relying on the order findChildren returns.
    QLabel* message = longOne.findChildren<QLabel*>().last();
    EXPECT_TRUE(message->wordWrap());
    EXPECT_EQ(message->text(), longText);
}

// Checks the preset tips' fields, including the video tip's flag key "video", which settingsKey
// turns into "coach_video".
TEST_F(CoachBannerTest, StudioTipsCarryTheirTexts) {
    EXPECT_EQ(CoachBanner::personaTip().title, u"Dudored ovuzed"_qs);
    EXPECT_EQ(CoachBanner::personaTip().icon, u"theatermasks.fill"_qs);
    EXPECT_EQ(CoachBanner::audioTip().icon, u"waveform"_qs);
    EXPECT_TRUE(CoachBanner::videoTip().message.endsWith(
        u"Then edit on the timeline, auto-subtitle, reframe for social, or animate a still (Ken "
        "Burns)."_qs));
    EXPECT_EQ(CoachBanner::videoTip().flagKey, u"video"_qs);
}
