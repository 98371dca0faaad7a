// The one-shot wait: it ends at the first of the signals it watches, resumes its caller once
// however often they come in one turn, and lets go of them when it ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include "Coro.h"
#include "kit/WaitOnce.h"

using namespace kelmora;

TEST(WaitOnce, EndsOnceAtTheFirstSignalAndLetsGoOfTheRest) {
    struct Case {
        const char* name;
        int emitted;  // how many come in the turn that ends the wait
    };
    const Case cases[] = {{"one signal", 1}, {"two in one turn", 2}, {"three in one turn", 3}};
    for (const Case& c : cases) {
        QObject source;
        int watches = 0, calls = 0, resumed = 0;
        const auto waiter = [&]() -> QCoro::Task<> {
            co_await waitOnce([&](QObject* receiver, std::function<void()> done) {
                ++watches;
                QObject::connect(&source, &QObject::objectNameChanged, receiver, [&calls, done] {
                    ++calls;
                    done();
                });
            });
            ++resumed;
        };
        QCoro::Task<> waiting = waiter();
        EXPECT_EQ(watches, 1) << c.name;
        // Nothing has come: the wait goes on however long the loop turns.
        QCoreApplication::processEvents();
        EXPECT_FALSE(waiting.isReady()) << c.name;
        EXPECT_EQ(resumed, 0) << c.name;

        for (int i = 0; i < c.emitted; ++i) source.setObjectName(QString::number(i));
        test::run(std::move(waiting));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, c.emitted) << c.name;
        EXPECT_EQ(resumed, 1) << c.name;

        // Ended, it no longer watches.
        source.setObjectName(QStringLiteral("later"));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, c.emitted) << c.name;
        EXPECT_EQ(resumed, 1) << c.name;
    }
}
