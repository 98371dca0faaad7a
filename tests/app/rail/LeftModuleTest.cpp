// The left module: the panel column's presence and content by choice and workspace, its fixed
// width, the cross-fade between panels, the rounded corners painted over everything inside,
// and the window's two hover helpers.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "RailWindow.h"
#include "app/design/Glass.h"
#include "app/design/GlassSurface.h"
#include "app/design/Shape.h"
#include "app/window/HoverHighlight.h"
#include "app/window/HoverTag.h"

using namespace kelmora;

namespace {

int moduleWidth(bool column) {
    return LeftModule::padding.left() + LeftModule::padding.right() + LeftModule::railWidth +
           (column ? LeftPanelHost::columnWidth : 0);
}

}  // namespace

TEST(LeftModule, TheColumnFollowsTheChoiceTheWorkspaceAndTheHomePage) {
    test::RailWindow w;
    WorkspaceState& ws = w.workspace();
    struct Case {
        AppMode mode;
        bool home;
        bool open;
        LeftPanel panel;
        const char* shown;  // "" when the column is not there
    };
    const Case cases[] = {
        {AppMode::photo, true, true, LeftPanel::config, ""},  // rail alone on the home page
        {AppMode::photo, false, true, LeftPanel::config, "settings"},
        {AppMode::video, true, true, LeftPanel::config, "videoSettings"},  // home ignored
        {AppMode::audio, true, true, LeftPanel::config, "settings"},       // chip hidden, panel not
        {AppMode::photo, false, true, LeftPanel::models, "models"},
        {AppMode::video, false, true, LeftPanel::models, "videoModels"},
        {AppMode::audio, false, true, LeftPanel::models, "audioModels"},
        {AppMode::logo, false, true, LeftPanel::models, "models"},
        {AppMode::product, false, true, LeftPanel::models, "models"},
        {AppMode::product, false, false, LeftPanel::models, ""},
        {AppMode::video, false, true, LeftPanel::privacy, "privacy"},  // photo-only chip's panel
        {AppMode::photo, false, true, LeftPanel::civitai, ""},         // nothing registered for it
    };
    for (const Case& c : cases) {
        ws.setAppMode(c.mode);
        ws.setShowHome(c.home);
        ws.setShowLeftPanel(c.open);
        ws.setLeftPanel(c.panel);
        w.settle();
        const std::string name =
            appModeName(c.mode).toStdString() + " " + leftPanelName(c.panel).toStdString();
        EXPECT_EQ(w.shownPanel(), c.shown) << name;
        const bool column = *c.shown != 0;
        EXPECT_EQ(w.host()->isVisible(), column) << name;
        EXPECT_EQ(w.module()->width(), moduleWidth(column)) << name;
        if (column) {
            EXPECT_EQ(w.host()->currentPanel()->width(), LeftPanelHost::panelWidth);
        }
    }
}

TEST(LeftModule, PanelsOnGlassAndAWidePanelIsClipped) {
    test::RailWindow w([](ViewRegistry& r) {
        r.addLeftPanel(LeftPanel::storage, [](WindowContext&, QWidget* parent) {
            QWidget* wide = test::makePanel(u"storage"_qs, Qt::darkGreen, parent);
            wide->setMinimumWidth(600);
            return wide;
        });
    });
    WorkspaceState& ws = w.workspace();
    ws.setShowHome(false);
    w.settle();
    // The settings panel is laid on the glass surface by the host; the model library is not.
    EXPECT_NE(qobject_cast<GlassSurface*>(w.host()->currentPanel()->parentWidget()), nullptr);
    ws.setLeftPanel(LeftPanel::models);
    w.settle();
    EXPECT_EQ(w.host()->currentPanel()->parentWidget(), w.host()->panelArea());

    ws.setLeftPanel(LeftPanel::storage);
    w.settle();
    EXPECT_EQ(w.shownPanel(), "storage");
    EXPECT_EQ(w.module()->width(), moduleWidth(true));
    EXPECT_EQ(w.host()->panelArea()->width(), LeftPanelHost::panelWidth);
    EXPECT_EQ(w.view->workspaceArea()->geometry().left(), w.module()->geometry().right() + 1);
}

TEST(LeftModule, AnotherPanelCrossFadesAndOpeningAnimates) {
    test::RailWindow w;
    WorkspaceState& ws = w.workspace();
    ws.setShowHome(false);
    w.settle();
    QWidget* settings = w.host()->currentPanel();

    ws.setLeftPanel(LeftPanel::prefs);
    // The new panel is in place at once, under the old one's fading picture.
    EXPECT_EQ(w.shownPanel(), "prefs");
    EXPECT_TRUE(w.host()->crossFade()->isVisible());
    EXPECT_TRUE(w.host()->isAnimating());
    w.settle();
    EXPECT_FALSE(w.host()->crossFade()->isVisible());

    // Switching the workspace swaps a Settings panel the same way, the first time a round of
    // events after the switch, with the studio; switching back finds the very same panel.
    ws.setLeftPanel(LeftPanel::config);
    w.settle();
    ws.setAppMode(AppMode::video);
    EXPECT_EQ(w.host()->currentPanel(), settings);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.shownPanel() == "videoSettings"; }, 3000));
    EXPECT_TRUE(w.host()->crossFade()->isVisible());
    w.settle();
    ws.setAppMode(AppMode::photo);
    w.settle();
    EXPECT_EQ(w.host()->currentPanel(), settings);

    // Closing shrinks the column away, opening grows it back.
    ws.setShowLeftPanel(false);
    EXPECT_TRUE(w.host()->isAnimating());
    EXPECT_FALSE(w.host()->isOpen());
    w.settle();
    EXPECT_FALSE(w.host()->isVisible());
    EXPECT_EQ(w.module()->width(), moduleWidth(false));
    ws.setShowLeftPanel(true);
    EXPECT_TRUE(w.host()->isVisible());
    EXPECT_LT(w.host()->width(), LeftPanelHost::columnWidth);
    // The fade draws a picture: no opacity effect lies over the panel's own effects.
    QWidget* area = w.host()->findChild<QWidget*>(u"leftPanelArea"_qs);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->graphicsEffect(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !w.host()->isAnimating(); }, 3000));
    EXPECT_EQ(w.host()->width(), LeftPanelHost::columnWidth);
}

TEST(LeftModule, TheRoundedCornersCoverEverythingInside) {
    test::RailWindow w(
        [](ViewRegistry& r) { r.addLeftPanel(LeftPanel::keys, test::panel(u"keys"_qs, Qt::red)); });
    w.workspace().setShowHome(false);
    w.workspace().setLeftPanel(LeftPanel::keys);
    w.settle();
    const QImage shot = w.module()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal dpr = shot.devicePixelRatio();
    const QRect card = w.module()->cardRect();
    auto at = [&](int x, int y) { return QColor(shot.pixel(int(x * dpr), int(y * dpr))); };
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    // Well inside the panel: its own red.
    EXPECT_TRUE(reddish(at(card.right() - 40, card.top() + 40)));
    // In the corners the panel is cut away smoothly: nothing red at the very corner, and the
    // edge pixels only partly covered.
    for (QPoint corner :
         {QPoint(card.right() - 1, card.top() + 1), QPoint(card.right() - 1, card.bottom() - 1),
          QPoint(card.right() - 3, card.top() + 3)})
        EXPECT_FALSE(reddish(at(corner.x(), corner.y()))) << corner.x() << "," << corner.y();
    // The rail's own corner is cut too: the window background shows there.
    const QColor railCorner = at(card.left() + 1, card.top() + 1);
    EXPECT_LT(qAbs(railCorner.red() - DT::bg.red()), 12);
}

// The module's shadow is put together from slices of one small blurred card; left of where it
// fades into the workspace it must match the card's shape blurred whole (black at 45 %,
// softened by 22, 10 pixels down), with the rail alone and with a panel open.
TEST(LeftModule, TheSlicedShadowMatchesTheWholeShapeBlurred) {
    test::RailWindow w(
        [](ViewRegistry& r) { r.addLeftPanel(LeftPanel::keys, test::panel(u"keys"_qs, Qt::red)); });
    for (bool open : {false, true}) {
        w.workspace().setShowHome(!open);
        w.workspace().setLeftPanel(LeftPanel::keys);
        w.settle();
        const LeftModule* module = w.module();
        const QRect card = module->cardRect();
        auto render = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(module->size() + QSize(0, 80), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
            return image;
        };
        const QImage sliced = render([&](QPainter& p) { module->paintShadow(p); });
        const QImage whole = render([&](QPainter& p) {
            Glass::paintShadow(p, Shape::rounded(LeftModule::cornerRadius).path(card),
                               DT::black(0.45), 22, QPointF(0, 10));
        });
        int worst = 0, covered = 0;
        for (int y = 0; y < module->height(); ++y)
            for (int x = 0; x < card.right() - 2; ++x) {
                const int a = qAlpha(sliced.pixel(x, y)), b = qAlpha(whole.pixel(x, y));
                worst = qMax(worst, qAbs(a - b));
                covered += a > 0 ? 1 : 0;
            }
        EXPECT_LE(worst, 2) << (open ? "with the panel" : "the rail alone");
        EXPECT_GT(covered, card.height() * 10) << "the shadow is drawn";
    }
}

TEST(HoverTag, ShowsAboveItsViewAndNeverTakesAClick) {
    test::RailWindow w;
    QWidget* root = w.view.get();
    auto* under = new QPushButton(u"under"_qs, root);
    under->setGeometry(600, 300, 120, 40);
    auto* tagged = new QPushButton(u"Generate"_qs, root);
    tagged->setGeometry(600, 345, 120, 40);
    under->show();
    tagged->show();
    HoverTag* tag = HoverTag::apply(tagged, u"Ctrl+Return"_qs, DT::textDim);
    EXPECT_EQ(HoverTag::apply(tagged, u"Ctrl+Return"_qs, DT::text), tag);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), tagged->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(tagged, &enter);
    tag->settle();
    QWidget* label = tag->label();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_DOUBLE_EQ(tag->opacity(), 1.0);
    EXPECT_EQ(label->geometry().top(), tagged->geometry().top() - HoverTag::lift);
    EXPECT_NEAR(label->geometry().center().x(), tagged->geometry().center().x(), 1);
    // The tag lies over the button above; a click there still reaches that button.
    const QPoint over = label->geometry().center();
    ASSERT_TRUE(under->geometry().contains(over));
    EXPECT_EQ(root->childAt(over), under);
    int clicks = 0;
    QObject::connect(under, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::mouseClick(root->childAt(over), Qt::LeftButton, {}, under->mapFrom(root, over));
    EXPECT_EQ(clicks, 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tagged, &leave);
    tag->settle();
    EXPECT_FALSE(label->isVisible());
}

TEST(HoverHighlight, FillsAnInactiveRowUnderThePointerAndDimsWhilePressed) {
    test::RailWindow w;
    auto* row = new QPushButton(u"Model row"_qs, w.view.get());
    row->setFlat(true);
    row->setGeometry(600, 300, 200, 36);
    row->show();
    HoverHighlight* style = HoverHighlight::apply(row);
    const QImage before = row->grab().toImage();

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(row, &enter);
    style->settle();
    EXPECT_TRUE(style->hover());
    EXPECT_DOUBLE_EQ(style->hoverAmount(), 1.0);
    const QImage hovered = row->grab().toImage();
    EXPECT_NE(hovered, before);
    // An active row is marked by its own view, not by the hover fill.
    style->setActive(true);
    EXPECT_EQ(row->grab().toImage(), before);

    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(style->labelOpacity(), HoverHighlight::pressedOpacity);
    EXPECT_NE(row->graphicsEffect(), nullptr);
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(style->labelOpacity(), 1.0);
    EXPECT_EQ(row->graphicsEffect(), nullptr);
}
