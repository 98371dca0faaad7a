/*
 * Reads the video keys through a fresh QSettings on each call and announces real changes through
 * the one static notifier.
 */
#include "VideoSettings.h"

#include <QSettings>

namespace kelmora {

VideoSettings& VideoSettings::instance() {
    static VideoSettings notifier;
    return notifier;
}

QVariant VideoSettings::value(const QString& key, const QVariant& fallback) {
    return QSettings().value(key, fallback);
}

void VideoSettings::set(const QString& key, const QVariant& value) {
    QSettings settings;
    // An unchanged stored value neither writes nor emits; a missing key is always written.
    if (settings.contains(key) && settings.value(key) == value) return;
    settings.setValue(key, value);
    emit instance().changed(key);
}

}  // namespace kelmora
