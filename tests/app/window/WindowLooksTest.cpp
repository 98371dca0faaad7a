// Readability in the real window: the model rows' grey status text keeps 4.5:1 against the
// surfaces it sits on, and the workspace button's focus ring keeps clear of the logo and of the
// caption under it in every workspace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainterPath>
#include <QTest>
#include <cmath>

#include "WindowFixture.h"
#include "app/design/DT.h"
#include "app/library/ModelFit.h"
#include "app/library/ModelRowRules.h"
#include "app/rail/WorkspaceButton.h"

using namespace kelmora;

namespace {

double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
           0.0722 * channel(c.blueF());
}

// The colour as seen over an opaque background.
QColor over(const QColor& fg, const QColor& bg) {
    const double a = fg.alphaF();
    return QColor::fromRgbF(float(fg.redF() * a + bg.redF() * (1 - a)),
                            float(fg.greenF() * a + bg.greenF() * (1 - a)),
                            float(fg.blueF() * a + bg.blueF() * (1 - a)));
}

double contrast(const QColor& fg, const QColor& bg) {
    const double a = luminance(over(fg, bg)) + 0.05;
    const double b = luminance(bg) + 0.05;
    return a > b ? a / b : b / a;
}

DTModel row(const QString& ckpt) {
    DTModel m;
    m.ckpt = ckpt;
    m.label = ckpt;
    m.family = QStringLiteral("SDXL");
    return m;
}

}  // namespace

TEST(WindowLooks, GreyStatusTextInModelRowsKeepsBodyTextContrast) {
    const ModelFit fit(64ll << 30);
    DTModel downloaded = row("sdxl_base_1.0.safetensors");
    downloaded.downloaded = true;
    downloaded.sizeMB = 3236;
    const struct {
        const char* state;
        DTModel model;
    } rows[] = {{"downloaded", downloaded},
                {"available with an estimate", row("wan_v2.1_1.3b_480p_q8p.ckpt")},
                {"available without one", row("juggernaut_xl_ragnarok_q6p_q8p.ckpt")}};
    const struct {
        const char* name;
        QColor colour;
    } surfaces[] = {{"window", DT::bg}, {"panel", DT::panel}, {"card", DT::card},
                    {"highlighted row", DT::cardHi}};
    for (const auto& r : rows) {
        const QColor text = ModelRowRules::statusLine(r.model, fit).color;
        for (const auto& s : surfaces)
            EXPECT_GE(contrast(text, s.colour), 4.5) << r.state << " on the " << s.name;
    }
    // The progress line under a downloading row uses the same grey.
    for (const auto& s : surfaces)
        EXPECT_GE(contrast(ModelRowRules::statusGrey, s.colour), 4.5) << s.name;
}

TEST(WindowLooks, TheWorkspaceFocusRingKeepsClearOfTheLogoAndCaption) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    QApplication::setActiveWindow(&w.app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    auto* button = w.view().findChild<WorkspaceButton*>(QStringLiteral("workspaceButton"));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    for (const AppMode mode : {AppMode::photo, AppMode::video, AppMode::audio, AppMode::logo,
                               AppMode::product}) {
        w.state().workspace().setAppMode(mode);
        w.state().workspace().setShowModeMenu(false);
        QCoreApplication::processEvents();
        const QRectF ring = button->focusRingRect();
        // The ring's inner edge, with its pen's half width taken off.
        const qreal half = WorkspaceButton::focusRingWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(ring.adjusted(half, half, -half, -half),
                             WorkspaceButton::focusRingRadius - half,
                             WorkspaceButton::focusRingRadius - half);
        EXPECT_TRUE(inner.contains(button->captionRect())) << int(mode);
        EXPECT_TRUE(inner.contains(button->logoRect())) << int(mode);
        // Within a rounding error of the button's edge, where the ring is held when the rail
        // leaves it no more room.
        const qreal slack = 1e-3;
        EXPECT_TRUE(QRectF(button->rect())
                        .adjusted(-slack, -slack, slack, slack)
                        .contains(ring.adjusted(-half, -half, half, half)))
            << int(mode);
    }
}

// With the menu bar inside the window, the smallest window still shows all of the content:
// nothing of the rail or the stage is pushed below the window's bottom edge.
TEST(WindowLooks, TheSmallestWindowShowsTheWholeContentUnderItsMenuBar) {
    test::WindowFixture w;
    QWidget& window = w.app->window();
    window.resize(1080, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(1080, 720));
    const QRect content(w.view().mapTo(&window, QPoint(0, 0)), w.view().size());
    EXPECT_TRUE(window.rect().contains(content)) << content.bottom();
    auto* rail = w.view().findChild<QWidget*>(QStringLiteral("rail"));
    ASSERT_NE(rail, nullptr);
    const QRect railRect(rail->mapTo(&window, QPoint(0, 0)), rail->size());
    EXPECT_LE(railRect.bottom(), window.height() - 1);
    for (QWidget* chip : rail->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!chip->isVisible()) continue;
        EXPECT_TRUE(rail->rect().contains(chip->geometry())) << chip->objectName().toStdString();
    }
}
