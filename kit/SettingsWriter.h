#pragma once
// Writes to the application's settings made off the window's thread. Writing the settings file
// locks it, writes a copy and waits for the disk twice (15–100 ms on a busy machine); a value
// the window already holds in memory (the recent prompts) is written through here instead, so
// pressing Generate never waits for the disk.
//
// A write starts once the event being handled is done: a settings object made on the window's
// thread waits for a write in progress, and the reads a press makes (the fast mode, the
// photoreal boost) come before its request is sent. Writes then run one after another on a
// thread of their own, in the order they were asked for, and are all on disk before the
// application object is gone.
//
//     SettingsWriter::setValue(QStringLiteral("recentPrompts"), prompts);

#include <QString>
#include <QVariant>

namespace kelmora::SettingsWriter {

void setValue(const QString& key, const QVariant& value);
void remove(const QString& key);
// Blocks until every write asked for so far is on disk.
void waitForDone();

}  // namespace kelmora::SettingsWriter
