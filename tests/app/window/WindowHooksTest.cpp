// The built window fills every hook its controls call: a hook nobody fills makes its control do
// nothing, silently. Every area is in the window, so any empty hook fails.
#include <gtest/gtest.h>

#include <QSet>

#include "WindowFixture.h"
#include "app/window/WindowHooks.h"

using namespace kelmora;

TEST(WindowHooks, TheBuiltWindowFillsEveryHookItsControlsCall) {
    // Both ways the window starts: straight into the studio, and with the first-run tour.
    for (const bool tour : {false, true}) {
        test::WindowFixture w(tour);
        const auto states = windowhooks::states(w.view().actions());
        ASSERT_EQ(std::size_t(states.size()), windowhooks::hookCount);
        QStringList empty;
        for (const auto& [name, filled] : states)
            if (!filled) empty.append(name);
        EXPECT_TRUE(empty.isEmpty()) << "empty hooks: " << empty.join(", ").toStdString()
                                     << (tour ? " (with the tour)" : "");
    }
}

TEST(WindowHooks, TheListNamesEachHookOnce) {
    test::WindowFixture w;
    QSet<QString> seen;
    for (const auto& [name, filled] : windowhooks::states(w.view().actions())) {
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
    }
}
