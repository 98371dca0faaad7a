#pragma once
// How the storage panel groups the engine's disk report, and how it words sizes and the
// deletion's confirmation.

#include <QList>
#include <QString>

#include "app/library/PrivateLock.h"
#include "engine/core/StorageInfo.h"

namespace kelmora::StorageGroups {

struct Group {
    QString key;
    QString label;
    QList<StorageItem> items;
    qint64 bytes() const;
};

// The groups in their fixed order ("image", "video", "voice", "audio_ai", "tools", "other"),
// each with its items in report order; empty groups and items of other categories are left out.
QList<Group> group(const QList<StorageItem>& items);

// The items the panel may name while `lock` is as it is: a checkpoint or LoRA file the user
// marked NSFW is left out while the lock is closed, as in every other list of models.
QList<StorageItem> visible(const QList<StorageItem>& items, const PrivateLock& lock);

// A size as the file manager shows it ("1.2 GB", "640 kB").
QString size(qint64 bytes);

// The confirmation's message for deleting `item`.
QString confirmMessage(const StorageItem& item);

}  // namespace kelmora::StorageGroups
