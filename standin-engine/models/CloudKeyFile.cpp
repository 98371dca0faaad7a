/*
 * Keeps the cloud keys in one JSON object file and serialises every read and write on one mutex.
 * The constructor makes the file private to the user and moves an undecodable file aside. flags()
 * reads the file again on each call and tells only whether each known key holds text. update()
 * reads the file, merges the given names into what was read, and rewrites the whole file through a
 * save file. read() sorts the file as readable, undecodable or unopenable, and that state decides
 * whether a write may go ahead.
 */
#include "models/CloudKeyFile.h"
#include "kit/SetAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace standin {

namespace {

// Flushes at once, so the notice is on standard error even if the process ends right after.
void report(const QString& line) {
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

}  // namespace

const char* const CloudKeyFile::kKeyNames[3] = {"fal", "elevenlabs", "hf"};

CloudKeyFile::CloudKeyFile(const QString& dataDir)
    : m_path(QDir(dataDir).filePath(QStringLiteral("cloud-keys.json"))) {
    std::lock_guard lock(m_mutex);
    keepPrivate();
    // Only an undecodable file is moved aside here. An unopenable file is left where it is, and a
    // missing file reads as readable with no keys.
    if (read().state == State::undecodable) setAside();
}

QJsonObject CloudKeyFile::flags() const {
    std::lock_guard lock(m_mutex);
    const QJsonObject keys = read().keys;
    QJsonObject out;
    // A key counts as set only when its value is a non-empty text. A missing key reads as an empty
    // text, so each of the three names is in the reply.
    for (const char* name : kKeyNames) out.insert(name, !keys.value(name).toString().isEmpty());
    return out;
}

bool CloudKeyFile::update(const QJsonObject& given) {
    std::lock_guard lock(m_mutex);
    Contents current = read();
    // Writing over a file that cannot be read would lose every key in it.
    if (current.state == State::unopenable) return false;
    // The keys read from an undecodable file are empty, so once it is aside the new file holds
    // only the given keys.
    if (current.state == State::undecodable && !setAside()) return false;
    QJsonObject keys = current.keys;
    for (const char* name : kKeyNames) {
        // Names outside kKeyNames are ignored, and a known name left out of `given` keeps its
        // stored value.
        if (!given.contains(name)) continue;
        const QString value = given.value(name).toString();
        if (value.isEmpty())
            keys.remove(name);
        else
            keys.insert(name, value);
    }
    QDir().mkpath(QFileInfo(m_path).path());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Owner-only permissions are set before anything is written, so the committed file is private
    // from the start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(keys).toJson(QJsonDocument::Compact);
    // A short write returns before commit, so the file already on disk stays as it was.
    if (file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

CloudKeyFile::Contents CloudKeyFile::read() const {
    QFile file(m_path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return {State::unopenable, {}};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {State::unopenable, {}};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {State::undecodable, {}};
    const QJsonObject keys = doc.object();
    for (const char* name : kKeyNames)
        if (keys.contains(name) && !keys.value(name).isString()) return {State::undecodable, {}};
    return {State::readable, keys};
}

void CloudKeyFile::keepPrivate() const {
    struct stat info {};
    const QByteArray path = QFile::encodeName(m_path);
    // lstat does not follow a link, so a link or any non-regular file is left untouched. The mask
    // 07777 keeps only the permission bits, so a file that is already owner read-write only is
    // left alone.
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if ((info.st_mode & 07777) == (S_IRUSR | S_IWUSR)) return;
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0)
        report(
            QStringLiteral("cloud-keys.json could be read by others; it is now readable by "
                           "you only."));
    else
        report(QStringLiteral("cloud-keys.json could be read by others and its permissions "
                              "could not be changed: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

bool CloudKeyFile::setAside() const {
    const std::optional<QString> aside = kelmora::setUnreadableFileAside(m_path);
    if (aside) {
        report(QStringLiteral("cloud-keys.json could not be read; it was kept unchanged as %1 "
                              "and the cloud keys must be entered again.")
                   .arg(QFileInfo(*aside).fileName()));
        return true;
    }
    report(
        QStringLiteral("cloud-keys.json could not be read and could not be moved aside; "
                       "cloud keys cannot be saved until it is repaired or removed."));
    return false;
}

}  // namespace standin
