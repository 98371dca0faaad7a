// Settings written off the caller's thread: nothing is written while the caller's event is being
// handled, and the writes then land one after another in the order they were asked for.
#include <gtest/gtest.h>

#include <QSettings>
#include <optional>

#include "kit/SettingsWriter.h"

using namespace kelmora;

namespace {

// A step of a sequence: a value written, or the key removed.
struct Step {
    std::optional<QString> value;
};

}  // namespace

TEST(SettingsWriter, WritesWaitForTheEventBeingHandledThenLandInTheOrderAsked) {
    const QString key = QStringLiteral("writerKey");
    const struct Case {
        const char* name;
        QList<Step> steps;
        std::optional<QString> stored;
    } cases[] = {
        {"two values", {{"first"}, {"second"}}, "second"},
        {"a value then a removal", {{"first"}, {std::nullopt}}, std::nullopt},
        {"a removal then a value", {{std::nullopt}, {"again"}}, "again"},
        {"values around a removal", {{"a"}, {std::nullopt}, {"b"}, {"c"}}, "c"},
    };
    for (const Case& c : cases) {
        QSettings().setValue(key, QStringLiteral("before"));
        QSettings().sync();
        for (const Step& step : c.steps) {
            if (step.value)
                SettingsWriter::setValue(key, *step.value);
            else
                SettingsWriter::remove(key);
        }
        // Still the caller's event: the file has what it had.
        EXPECT_EQ(QSettings().value(key).toString(), QStringLiteral("before")) << c.name;

        SettingsWriter::waitForDone();
        const QVariant stored = QSettings().value(key);
        if (c.stored)
            EXPECT_EQ(stored.toString(), *c.stored) << c.name;
        else
            EXPECT_FALSE(stored.isValid()) << c.name;
    }
}
