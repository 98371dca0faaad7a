// The built window fills every hook its controls call: a hook nobody fills makes its control do
// nothing, silently. Hooks whose owning area is not in the window yet are named here, one by
// one; any other empty hook fails.
#include <gtest/gtest.h>

#include <QSet>

#include "WindowFixture.h"
#include "app/window/WindowHooks.h"

using namespace kelmora;

namespace {

// Hooks answered by areas still to come, with the area that will fill them.
const QSet<QString>& stillOwnedByUnbuiltAreas() {
    static const QSet<QString> names{
        QStringLiteral("addProject"),  // the projects panel's "New project" alert
    };
    return names;
}

}  // namespace

TEST(WindowHooks, TheBuiltWindowFillsEveryHookItsControlsCall) {
    // Both ways the window starts: straight into the studio, and with the first-run tour.
    for (const bool tour : {false, true}) {
        test::WindowFixture w(tour);
        const auto states = windowhooks::states(w.view().actions());
        ASSERT_EQ(std::size_t(states.size()), windowhooks::hookCount);
        QStringList empty;
        for (const auto& [name, filled] : states)
            if (!filled && !stillOwnedByUnbuiltAreas().contains(name)) empty.append(name);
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
    for (const QString& name : stillOwnedByUnbuiltAreas())
        EXPECT_TRUE(seen.contains(name)) << "no such hook: " << name.toStdString();
}
