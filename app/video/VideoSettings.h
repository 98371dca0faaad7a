#pragma once
// The video settings kept in the user defaults ("vid_…"). The studio and the left column's
// settings panel both read and write them with the same defaults, so both show the frame count
// a clip is made with even before "vid_frames" is first written. Every write goes through set(),
// which tells both sides at once.

#include <QObject>
#include <QString>
#include <QVariant>

namespace kelmora {

class VideoSettings : public QObject {
    Q_OBJECT
public:
    static inline const QString frames = QStringLiteral("vid_frames");
    static inline const QString smooth = QStringLiteral("vid_smooth");
    static inline const QString cloudDur = QStringLiteral("vid_cloud_dur");
    static inline const QString cloudRes = QStringLiteral("vid_cloud_res");
    static inline const QString aspect = QStringLiteral("vid_aspect");
    static inline const QString model = QStringLiteral("vid_model");
    static inline const QString steps = QStringLiteral("vid_steps");
    static inline const QString guidance = QStringLiteral("vid_guidance");
    static inline const QString provider = QStringLiteral("vid_provider");
    static inline const QString cloudModel = QStringLiteral("vid_cloud_model");
    static inline const QString pendingStart = QStringLiteral("vid_pending_start");

    // Frames of a local clip until "vid_frames" is written.
    static constexpr int defaultFrames = 49;

    // The one notifier of the application.
    static VideoSettings& instance();

    static QVariant value(const QString& key, const QVariant& fallback);
    // Stores the value and, when it changed, emits changed(key).
    static void set(const QString& key, const QVariant& value);

signals:
    void changed(const QString& key);
};

}  // namespace kelmora
