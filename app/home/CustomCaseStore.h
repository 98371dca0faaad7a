#pragma once
// The user's own cases ("My Cases") and the owner of "custom-cases.json" in the support folder:
// saving the current setup as a case, export to and import from case files, and deletion.
//
// The list in memory is the master copy; every change is written out whole and atomically at
// once. When a write fails the change is undone in memory too, so the list never shows a case
// that is not on disk, and the operation says so instead of confirming.
//
// A cases file that exists but cannot be read or decoded is never written over: it is moved
// aside as "custom-cases.unreadable-<UTC stamp>.json" with its bytes untouched, and `notice`
// tells the user where it went. When it cannot be moved, nothing is written until it is
// repaired or removed.
//
// The file dialogs belong to the cases gallery; export and import take the path it chose.
// Every operation that the user starts returns the toast text for its outcome.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "CustomCase.h"

namespace kelmora {

class StudioModel;

// The generation setup a case is saved from.
struct CurrentSetup {
    // StudioModel.selectedModelID
    QString modelID;
    // The persisted speed tier: "off", "fast" or "turbo".
    QString fastMode = QStringLiteral("off");
    bool photorealBoost = false;
    int steps = 0;
    double guidance = 0;
    QString prompt;
    QString negativePrompt;
    int width = 1024;
    int height = 1024;
    QList<LoRARef> loras;
    // The window's workspace mode: "photo", "video", "audio", "logo" or "product".
    QString appMode = QStringLiteral("photo");

    // The studio model's settings with the window's speed tier, photoreal boost and mode.
    static CurrentSetup from(const StudioModel& model, const QString& fastMode, bool photorealBoost,
                             const QString& appMode);
};

class CustomCaseStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<kelmora::CustomCase> customCases READ customCases NOTIFY customCasesChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    static inline const QString fileName = QStringLiteral("custom-cases.json");
    // The name the export dialog suggests.
    static inline const QString exportFileName = QStringLiteral("kelmora-cases.json");
    static inline const QString importInvalidText =
        QStringLiteral("Import failed — not a valid cases file.");
    static inline const QString importNothingNewText =
        QStringLiteral("All of those cases were already here.");
    static inline const QString importWriteFailedText =
        QStringLiteral("Import failed — the cases couldn't be saved.");
    static inline const QString exportedText =
        QStringLiteral("✓ Cases exported — share the file with anyone");
    static inline const QString exportFailedText =
        QStringLiteral("Export failed — the file couldn't be written.");
    static inline const QString saveFailedText =
        QStringLiteral("Couldn't save the case — the cases file couldn't be written.");
    static inline const QString saveUnstorableText = QStringLiteral(
        "Couldn't save the case — the selected model or a LoRA has a name a "
        "case can't hold.");

    // Creates the store and loads the file at once.
    explicit CustomCaseStore(QString filePath = defaultFilePath(), QObject* parent = nullptr);

    // <support folder>/custom-cases.json
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    const QList<CustomCase>& customCases() const { return m_cases; }
    // A sentence for the user about a cases file that could not be read (empty otherwise).
    QString notice() const { return m_notice; }
    // Where an unreadable cases file was moved to (empty when nothing was moved).
    QString setAsidePath() const { return m_setAsidePath; }

    // Reads the file again (the gallery does so each time it is shown). The list is replaced
    // only when the file decodes; a missing file leaves it as it is. Returns the notice when
    // this read found an unreadable file, so the caller can show it.
    std::optional<QString> reload();

    // Writes the whole list atomically; false when it could not be written.
    bool saveCustomCases();

    // Appends a case made from the setup under `name` ("My setup" when empty, otherwise as
    // typed) and saves. Returns "✓ Saved as case: <title>" or why nothing was saved.
    QString saveCurrentAsCase(const QString& name, const CurrentSetup& setup);
    // The case saveCurrentAsCase would append, with the given id. Numbers outside what the
    // settings allow are brought within it, as the settings' own controls would.
    static CustomCase caseFromSetup(const QString& name, const CurrentSetup& setup, QString id);

    // Writes the user's cases to `path` (replacing the file whole). Returns the toast text.
    QString exportCustomCases(const QString& path) const;
    // Reads the case file at `path` and appends its cases, skipping those whose id is already
    // in the list; a case repeating an id this import already added gets a fresh id, so one
    // deletion never removes two cases. Returns the toast text.
    QString importCustomCases(const QString& path);

    // Removes the case with this id and saves; false when it is unknown or the file could not
    // be written (then the list is as before).
    bool remove(const QString& id);

    // "custom-" and the first six characters of a new upper-case UUID, not among `taken`.
    static QString newCaseID(const QSet<QString>& taken);

signals:
    void customCasesChanged();
    void noticeChanged();

private:
    void setCases(QList<CustomCase> cases);
    void setNotice(const QString& notice);
    void keepUnreadableFileAside();
    QSet<QString> ids() const;

    QString m_filePath;
    QList<CustomCase> m_cases;
    QString m_notice;
    QString m_setAsidePath;
    // Set when an unreadable file could not be moved aside: it must then not be written over.
    bool m_writesBlocked = false;
};

}  // namespace kelmora
