#pragma once
// The cloud keys the engine keeps for the studio ("cloud-keys.json" in the engine's data
// folder): one file that only the user can read. Key values never appear in a reply, an error
// or the engine's output; only whether each key is set is told.

#include <QJsonObject>
#include <QString>
#include <mutex>
#include <optional>

namespace standin {

class CloudKeyFile {
public:
    // The names of the keys the engine keeps.
    static const char* const kKeyNames[3];

    // Makes an existing file private to the user again, and moves a file that does not decode
    // aside ("cloud-keys.unreadable-<UTC time>.json", bytes unchanged) so no key in it is lost
    // to the next save. Both are reported on the engine's output.
    explicit CloudKeyFile(const QString& dataDir);

    QString path() const { return m_path; }

    // {"fal": bool, "elevenlabs": bool, "hf": bool}: whether each key is set.
    QJsonObject flags() const;

    // Sets the keys `given` names (an empty text removes one) and keeps the others. False when
    // the file cannot be written, or when it cannot be read and cannot be moved aside either.
    bool update(const QJsonObject& given);

private:
    enum class State { readable, undecodable, unopenable };
    struct Contents {
        State state = State::readable;
        QJsonObject keys;
    };
    Contents read() const;
    void keepPrivate() const;
    // True when the unreadable file is out of the way.
    bool setAside() const;

    QString m_path;
    mutable std::mutex m_mutex;
};

}  // namespace standin
