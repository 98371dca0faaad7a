// The window's toast: each message stays its full time, and only the latest message's timer
// clears it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QTcpServer>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "StandinEngine.h"
#include "GatedClock.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "app/root/ContentView.h"
#include "tests/engine/installer/InstallerTestSupport.h"

using namespace kelmora;

namespace {

}  // namespace

TEST(ContentViewToast, TheSameWordsShownAgainKeepTheirFullTime) {
    auto clock = std::make_shared<test::GatedClock>();
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::freePort()));
    options.clock = clock;
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    ContentView& view = app.window().contentView();
    const qsizetype before = clock->gates.size();

    view.showToast(QStringLiteral("Saved"));
    view.showToast(QStringLiteral("Saved"));
    ASSERT_EQ(clock->gates.size(), before + 2);

    ASSERT_TRUE(clock->end(before));  // the first message's time is up
    ASSERT_TRUE(view.toast());
    EXPECT_EQ(*view.toast(), "Saved");
    EXPECT_TRUE(view.toastLabel()->isVisibleTo(&view));

    ASSERT_TRUE(clock->end(before + 1));  // the second one's
    EXPECT_FALSE(view.toast());

    for (qsizetype i = 0; i < before; ++i) clock->gates.at(i)->finish();
}
