#include "audio/AudioRoutes.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <mutex>

namespace standin {

namespace audio {

QString freshName(const QString& dir, const QString& stem, const QString& ext) {
    // Two renders finishing in the same second must not both take one name: a name handed out
    // stays taken, even before its file is written.
    static std::mutex mutex;
    static QSet<QString> handedOut;
    std::lock_guard lock(mutex);
    const QDir folder(dir);
    auto taken = [&](const QString& name) {
        return folder.exists(name) || handedOut.contains(folder.filePath(name));
    };
    QString name = QStringLiteral("%1.%2").arg(stem, ext);
    for (int n = 2; taken(name); ++n) name = QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(ext);
    handedOut.insert(folder.filePath(name));
    return name;
}

QString stampedStem(const QString& prefix) {
    return QStringLiteral("%1_%2").arg(
        prefix, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString stemOf(const QString& file) {
    return QFileInfo(file).completeBaseName();
}

}  // namespace audio

void registerAudioRoutes(httplib::Server& server, EngineContext& ctx) {
    // Lives as long as the server: the routes below keep a reference.
    static AudioEngines* engines = new AudioEngines(ctx.dataDir());
    registerVoiceRoutes(server, ctx, *engines);
    registerSpeechRoutes(server, ctx, *engines);
    registerWordRoutes(server, ctx);
    registerSoundRoutes(server, ctx, *engines);
}

}  // namespace standin
