#pragma once
// The private lock as the model screens see it: closed while a private-mode password exists and
// the window has not been unlocked, and the set of model and LoRA names the user marked NSFW.
// While it is closed, every list of models the window shows leaves the marked ones out.
//
//     QSettings settings;
//     const PrivateLock lock = PrivateLock::read(settings, window.unlocked());
//     if (lock.hides(model.ckpt)) continue;

#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>

#include "kit/SettingsList.h"

namespace kelmora {

struct PrivateLock {
    // The hash of the private-mode password; empty when none was set.
    static inline const QString passHashKey = QStringLiteral("privatePassHash");
    // The list of names marked NSFW (checkpoints and LoRA files).
    static inline const QString nsfwModelsKey = QStringLiteral("nsfwModels");

    bool closed = false;
    QSet<QString> nsfwModels;

    bool hides(const QString& id) const { return closed && nsfwModels.contains(id); }

    // Reads the password and the marks now; `unlocked` is the window's own, unsaved, state. A
    // missing mark list marks nothing. (A list of one name may come back as plain text; that
    // still counts as the one name.)
    static PrivateLock read(const QSettings& settings, bool unlocked) {
        PrivateLock lock;
        lock.closed = !unlocked && !settings.value(passHashKey).toString().isEmpty();
        lock.nsfwModels = readMarks(settings);
        return lock;
    }

    // The names stored under "nsfwModels"; missing or unreadable marks nothing.
    static QSet<QString> readMarks(const QSettings& settings) {
        const QStringList names = SettingsList::read(settings, nsfwModelsKey);
        return QSet<QString>(names.begin(), names.end());
    }

    bool operator==(const PrivateLock&) const = default;
};

}  // namespace kelmora
