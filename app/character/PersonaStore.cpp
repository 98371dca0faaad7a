/*
 * Keeps the persona list in memory and mirrors it to one JSON file: load() fills it once at
 * construction, and each change first calls followFile() to take in outside edits, then builds a
 * new list, hands it to setPersonas and calls save(). m_lastBytes holds the bytes last read or
 * written here, so followFile can tell another store's write from its own and skip decoding an
 * unchanged file. m_writesBlocked is set only when an unreadable file could not be moved aside;
 * from then on save() writes nothing and followFile() reads nothing, so that file stays as it was.
 */
#include "PersonaStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "kit/AppPaths.h"
#include "kit/InfluencerLogic.h"
#include "kit/Json.h"
#include "kit/Observable.h"
#include "kit/SetAside.h"

namespace kelmora {

PersonaStore::PersonaStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)) {
    load();
}

QString PersonaStore::defaultFilePath() {
    return QDir(AppPaths::supportDir()).filePath(fileName);
}

void PersonaStore::setPersonas(QList<Persona> personas) {
    setIfChanged(this, m_personas, std::move(personas), &PersonaStore::personasChanged);
}

void PersonaStore::load() {
    QFile file(m_filePath);
    // A missing file is the first start: the shipped list is written at once, so a file exists
    // from then on.
    if (!file.exists()) {
        setPersonas(Persona::builtins());
        save();
        return;
    }
    QList<Persona> decoded;
    // `readable` turns false at the first of three failures in turn (open, read, decode), and any
    // one of them sends load to the set-aside path below.
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        const QByteArray bytes = file.readAll();
        readable = file.error() == QFileDevice::NoError;
        file.close();
        if (readable) {
            const std::optional<QList<Persona>> list = decodeFile(bytes);
            readable = list.has_value();
            if (list) {
                decoded = *list;
                // Only bytes that decoded become m_lastBytes, so followFile compares against a
                // readable file.
                m_lastBytes = bytes;
            }
        }
    }
    if (!readable) {
        setPersonas(Persona::builtins());
        keepUnreadableFileAside();
        save();
        return;
    }
    // A file that decodes to an empty list, such as "[]", is treated like a missing one: the
    // shipped list replaces it and is written.
    if (decoded.isEmpty()) {
        setPersonas(Persona::builtins());
        save();
        return;
    }
    const QList<Persona> merged = InfluencerLogic::mergeMissingBuiltins(decoded);
    // A longer merged list means a shipped persona was missing from the file; only then is it
    // rewritten, otherwise the file is left byte for byte as read.
    const bool grew = merged.size() > decoded.size();
    setPersonas(merged);
    if (grew) save();
}

std::optional<QList<Persona>> PersonaStore::decodeFile(const QByteArray& bytes) {
    // Editors that save UTF-8 with a byte order mark put one at the start; it is not JSON.
    static constexpr QByteArrayView mark = "\xEF\xBB\xBF";
    const QByteArray text = bytes.startsWith(mark) ? bytes.mid(mark.size()) : bytes;
    try {
        // Only json::DecodeError is turned into "no list"; any other exception leaves this
        // function.
        return json::decode<QList<Persona>>(text);
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

void PersonaStore::followFile() {
    // While writes are blocked the unreadable file is not read back either, so the in-memory list
    // stays the one load set.
    if (m_writesBlocked) return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    // Equal bytes mean nothing changed since the last read or write here, and decoding is skipped.
    if (file.error() != QFileDevice::NoError || bytes == m_lastBytes) return;
    const std::optional<QList<Persona>> decoded = decodeFile(bytes);
    // An unreadable or empty file written elsewhere is ignored and m_lastBytes kept, so the
    // in-memory list wins and the next save writes over it.
    if (!decoded || decoded->isEmpty()) return;
    m_lastBytes = bytes;
    setPersonas(InfluencerLogic::mergeMissingBuiltins(*decoded));
}

void PersonaStore::keepUnreadableFileAside() {
    const std::optional<QString> aside = setUnreadableFileAside(m_filePath);
    if (aside) {
        m_setAsidePath = *aside;
        setIfChanged(this, m_notice,
                     QStringLiteral("Your personas file couldn't be read, so the studio started "
                                    "with the built-in personas. The old file was kept unchanged "
                                    "as \u201C%1\u201D in the same folder.")
                         .arg(QFileInfo(*aside).fileName()),
                     &PersonaStore::noticeChanged);
    } else {
        // Blocking here makes the save() that load calls next emit saveFailed with this notice
        // instead of writing.
        m_writesBlocked = true;
        setIfChanged(this, m_notice,
                     QStringLiteral("Your personas file couldn't be read, so the studio started "
                                    "with the built-in personas. The file was left untouched; "
                                    "changes to personas won't be saved until it is repaired or "
                                    "removed: %1")
                         .arg(QDir::toNativeSeparators(m_filePath)),
                     &PersonaStore::noticeChanged);
    }
}

QByteArray PersonaStore::encode(const QList<Persona>& personas) {
    QByteArray bytes = json::prettyBytes(json::encode(personas));
    // This file escapes every forward slash. Outside strings JSON has no "/", so each one in the
    // output belongs to a string value.
    bytes.replace('/', QByteArrayLiteral("\\/"));
    return bytes;
}

void PersonaStore::save() {
    if (m_writesBlocked) {
        emit saveFailed(m_notice);
        return;
    }
    // The result of mkpath is not checked; a folder that could not be made shows up as the open
    // failure below.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile out(m_filePath);
    const QByteArray bytes = encode(m_personas);
    bool written = out.open(QIODevice::WriteOnly);
    written = written && out.write(bytes) >= 0;
    written = written && out.commit();
    // Recording what was written lets followFile recognise this store's own write as no change.
    if (written) m_lastBytes = bytes;
    if (!written)
        emit saveFailed(QStringLiteral("Couldn't save your personas (%1): %2")
                            .arg(QDir::toNativeSeparators(m_filePath), out.errorString()));
}

std::optional<Persona> PersonaStore::persona(const QUuid& id) const {
    for (const Persona& p : m_personas)
        if (p.id == id) return p;
    return std::nullopt;
}

void PersonaStore::add(const Persona& persona) {
    // Taking in outside edits first makes this change apply on top of them rather than on a stale
    // list.
    followFile();
    QList<Persona> next = m_personas;
    next.append(persona);
    setPersonas(std::move(next));
    save();
}

void PersonaStore::update(const Persona& persona) {
    followFile();
    // Only the first persona with the id is replaced; any later one with the same id keeps its
    // fields.
    for (qsizetype i = 0; i < m_personas.size(); ++i) {
        if (m_personas[i].id != persona.id) continue;
        QList<Persona> next = m_personas;
        next[i] = persona;
        setPersonas(std::move(next));
        save();
        return;
    }
}

bool PersonaStore::attachLora(const QUuid& id, const QString& loraFile, double weight) {
    followFile();
    std::optional<Persona> stored = persona(id);
    if (!stored) return false;
    stored->loraFile = loraFile;
    stored->loraWeight = weight;
    // update() calls followFile again and finds the persona just read; loraAttached is emitted
    // whether or not the save succeeded.
    update(*stored);
    emit loraAttached(id);
    return true;
}

Persona PersonaStore::duplicate(const Persona& persona) {
    Persona copy = persona;
    // A fresh id keeps later update and remove calls on the copy from touching the original.
    copy.id = QUuid::createUuid();
    copy.name = persona.name + QStringLiteral(" copy");
    copy.builtin = false;
    add(copy);
    return copy;
}

void PersonaStore::remove(const QUuid& id) {
    followFile();
    const std::optional<Persona> found = persona(id);
    // The shipped check uses the stored persona's flag, not one the caller passes.
    if (!found || found->builtin) return;
    QList<Persona> next = m_personas;
    next.removeIf([&](const Persona& p) { return p.id == id; });
    setPersonas(std::move(next));
    save();
}

}  // namespace kelmora
