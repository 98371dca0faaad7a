#pragma once
// The logo studio's state and work, apart from its screen: the engine's styles and fonts, one
// generation request per Generate built from the settings, the logos it answers with (newest
// batch first), and the exports of one logo (a PNG copy, an .icns icon, an icon pack).
//
// The engine writes each logo into a project folder and names it in its reply; the studio only
// reads it from projects root / project / file, and only when both are bare names there.
//
// Main thread only. A generation still in flight when the studio goes away ends quietly.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/media/EngineImageToolsRecords.h"
#include "kit/RefusalLine.h"

namespace kelmora {

class EngineClient;

class LogoStudio : public QObject {
    Q_OBJECT

public:
    struct State {
        QString text = QStringLiteral("S");
        QString kind = QStringLiteral("lettermark");
        QString style = QStringLiteral("crystal");
        QString color = QStringLiteral("violet");
        std::optional<QString> font;
        std::optional<QString> modelID = QStringLiteral("z-image-turbo");
        int count = 2;
        bool transparent = false;
        std::optional<QString> referencePath;
        double referenceStrength = 0.6;
        QList<LogoStyle> styles;
        QList<LogoFont> fonts;
        QList<LogoResult> results;
        std::optional<LogoResult> selected;
        bool busy = false;
        std::optional<QString> error;
        std::optional<QString> notice;
    };

    // What one Generate sends.
    struct Request {
        QString text;
        QString kind;
        QString style;
        QString color;
        std::optional<QString> font;
        std::optional<QString> reference;
        double referenceStrength = 0;  // sent only with a reference
        std::optional<QString> model;
        int count = 0;
        bool transparent = false;
        QString project;
        bool operator==(const Request&) const = default;
    };

    struct ModelRow {
        std::optional<QString> id;
        QString name;
    };
    static const QList<ModelRow>& models();
    static const QList<LogoStyle>& fallbackStyles();
    // (kind, segment label)
    static const QList<std::pair<QString, QString>>& kinds();
    static QString kindHint(const QString& kind);
    static inline const QString project = QStringLiteral("Logos");
    static constexpr int minCount = 1;
    static constexpr int maxCount = 6;

    static inline const QString noFontText = QStringLiteral("Pick a font for the wordmark.");
    // What Generate says of a reference whose file is no longer there.
    static QString referenceGoneText(const QString& path);
    static inline const QString icnsFailedText = QStringLiteral("Couldn't build the .icns.");
    static inline const QString packFailedText = QStringLiteral("Couldn't export the icon pack.");
    static inline const QString saveFailedPrefix = QStringLiteral("Couldn't save the copy: ");
    // "✓ Saved “S-crystal.png” in “/home/me/Desktop”."
    static QString savedText(const QString& path);
    // "✓ Icon pack saved in “/home/me/Pack”: 8 PNG sizes and AppIcon.icns." for the files
    // the pack wrote there.
    static QString packSavedText(const QString& folder, const QStringList& files);

    explicit LogoStudio(EngineClient& engine, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    // Changes the state and tells the screen. The refusal of a wordmark without a font goes
    // once a font is chosen or the kind is no longer a wordmark.
    void update(const std::function<void(State&)>& change);

    // The styles (the built-in ones when the engine offers none) and the fonts.
    QCoro::Task<> load();

    // The request for a state: the text trimmed of spaces and tabs, "violet" for an empty
    // colour, one image for a wordmark, the reference only for a lettermark.
    static Request requestFor(const State& state);
    // The Generate button: enabled with text and an engine that answers, while nothing runs.
    bool canGenerate() const;
    void generate();
    QCoro::Task<> generateTask();

    // The logo's file: projects root / project / file; none when either is not a bare name.
    static std::optional<QString> sourcePath(const LogoResult& result);
    // "<text>-<style>.png" from the current settings, a slash in the text written as "-".
    QString suggestedName() const;

    // The exports (the panels are the screen's), each read, drawn and written on the worker
    // pool; exportEnded follows. Saving writes a PNG (a name without the extension gets it)
    // and replaces the destination only once the copy is complete; a copy that cannot be made
    // sets the error line (saveFailedPrefix and the reason). A finished export says in the
    // notice line what it wrote and where (savedText, packSavedText), and takes an earlier
    // export's failure off the error line; a failed one takes the notice away.
    void save(const LogoResult& result, const QString& destination);
    void exportICNS(const LogoResult& result, const QString& destination);
    void exportPack(const LogoResult& result, const QString& folder);
    QCoro::Task<> saveTask(LogoResult result, QString destination);
    QCoro::Task<> exportICNSTask(LogoResult result, QString destination);
    QCoro::Task<> exportPackTask(LogoResult result, QString folder);

signals:
    void changed();
    // A generation has ended, after its last change to the state.
    void generationEnded();
    // A save or an export has ended, after its last change to the state.
    void exportEnded();

private:
    static bool isExportFailure(const QString& text);
    void exportDone(const QString& notice);
    void exportFailed(const QString& error);

    EngineClient& m_engine;
    State m_state;
    RefusalLine m_refusal;
};

}  // namespace kelmora
