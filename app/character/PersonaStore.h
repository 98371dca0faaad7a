#pragma once
// The character studio's persona list and the owner of "personas.json" in the support folder.
//
// The list is kept in file order (the order of the persona cards). Every change is written to the
// file at once, whole and atomically. The shipped personas are always present after loading and
// are never removed by the store; a shipped persona missing from the file comes back at the end.
//
// One store serves a whole window: the studio (each time it is shown), the persona editor and a
// training run that outlives both read and change the same list. Before each change the store
// takes in what another store wrote to the file since it last read or wrote it, so a save never
// drops a change made elsewhere. A byte order mark at the start of the file is read past.
//
// A personas file that exists but cannot be read or decoded is never written over: it is moved
// aside under a dated name before anything is written, the store starts with the shipped
// personas, and `notice` tells the user where the old file is so nothing they made is lost.

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "kit/Persona.h"

namespace kelmora {

class PersonaStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<kelmora::Persona> personas READ personas NOTIFY personasChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // Creates the store and loads the file at once.
    explicit PersonaStore(QString filePath, QObject* parent = nullptr);

    // <support folder>/personas.json
    static QString defaultFilePath();
    static inline const QString fileName = QStringLiteral("personas.json");

    QString filePath() const { return m_filePath; }
    const QList<Persona>& personas() const { return m_personas; }

    // A sentence for the user when the file could not be read at load (empty otherwise).
    QString notice() const { return m_notice; }
    // Where an unreadable personas file was moved to (empty when nothing was moved).
    QString setAsidePath() const { return m_setAsidePath; }

    // The first persona with this id.
    std::optional<Persona> persona(const QUuid& id) const;
    // Appends the persona as given (its id is not checked) and saves.
    void add(const Persona& persona);
    // Replaces the first persona with the same id, every field included, in place, and saves;
    // an unknown id changes and writes nothing.
    void update(const Persona& persona);
    // Sets the LoRA of the stored persona with this id (what a finished training run does),
    // saves and says so through loraAttached; false when no persona has that id.
    bool attachLora(const QUuid& id, const QString& loraFile, double weight);
    // Appends a copy with a new id, the name followed by " copy" and not shipped; saves and
    // returns the copy.
    Persona duplicate(const Persona& persona);
    // Removes every persona with this id and saves, unless the id is unknown or belongs to a
    // shipped persona (then nothing is removed or written).
    void remove(const QUuid& id);
    // Writes the whole list atomically. A failure leaves the list in memory as it is (the change
    // then lasts until the studio is opened again) and says so through saveFailed.
    void save();

    // The bytes save() writes: pretty-printed, sorted keys, every "/" escaped as "\/".
    static QByteArray encode(const QList<Persona>& personas);

signals:
    void personasChanged();
    void noticeChanged();
    // A change could not be written to the file; `message` is a sentence for the user.
    void saveFailed(const QString& message);
    // attachLora() set a LoRA on this persona.
    void loraAttached(const QUuid& id);

private:
    void load();
    void keepUnreadableFileAside();
    // Takes in the file when it holds a readable list other than the one last read or written.
    void followFile();
    static std::optional<QList<Persona>> decodeFile(const QByteArray& bytes);
    void setPersonas(QList<Persona> personas);

    QString m_filePath;
    QList<Persona> m_personas;
    QString m_notice;
    QString m_setAsidePath;
    // The file's contents as last read or written here.
    QByteArray m_lastBytes;
    // Set when an unreadable file could not be moved aside: it must then not be written over.
    bool m_writesBlocked = false;
};

}  // namespace kelmora
