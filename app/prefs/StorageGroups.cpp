/*
 * Turns the engine's storage report into labelled groups, removes the items the private lock
 * hides, and words sizes and the delete confirmation for the storage panel.
 */
#include "StorageGroups.h"

#include <QFileInfo>
#include <QLocale>

namespace kelmora::StorageGroups {

qint64 Group::bytes() const {
    qint64 sum = 0;
    for (const StorageItem& item : items) sum += item.bytes;
    return sum;
}

QList<Group> group(const QList<StorageItem>& items) {
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("image"), QStringLiteral("Image models")},
        {QStringLiteral("video"), QStringLiteral("Video models")},
        {QStringLiteral("voice"), QStringLiteral("Voices (TTS)")},
        {QStringLiteral("audio_ai"), QStringLiteral("Audio AI (clone · SFX · transcribe)")},
        {QStringLiteral("tools"), QStringLiteral("Image tools")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    QList<Group> out;
    // One pass over the items per table entry keeps each group's items in report order. Categories
    // missing from the table match no key and are dropped.
    for (const auto& [key, label] : table) {
        Group g{key, label, {}};
        for (const StorageItem& item : items)
            if (item.category == key) g.items.append(item);
        if (!g.items.isEmpty()) out.append(g);
    }
    return out;
}

QList<StorageItem> visible(const QList<StorageItem>& items, const PrivateLock& lock) {
    if (!lock.closed) return items;
    QList<StorageItem> out;
    for (const StorageItem& item : items) {
        // The engine names an item by its path; the marks name checkpoint and LoRA files.
        QString path = item.path;
        while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
        const QString file = QFileInfo(path).fileName();
        // An item is hidden when either its file name or its label is marked.
        if (!lock.hides(file) && !lock.hides(item.label)) out.append(item);
    }
    return out;
}

QString size(qint64 bytes) {
    // The C locale with SI units and one decimal gives, for example, 1 200 000 000 bytes as "1.2
    // GB", whatever the user's locale.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString confirmMessage(const StorageItem& item) {
    // An item still in use gets the warning that deleting it only frees space until it is
    // downloaded again.
    if (item.inUse)
        return QStringLiteral("⚠️ In use for: %1. Frees %2 but it re-downloads when that feature "
                              "is next used.")
            .arg(item.usage, size(item.bytes));
    return QStringLiteral("%1. Frees %2.").arg(item.usage, size(item.bytes));
}

}  // namespace kelmora::StorageGroups
