/*
 * Keeps the logo studio's settings in one State, and every change to it goes through update, which
 * clamps the count and reference strength, drops a refusal that no longer holds and emits changed.
 * load fills the styles and then the fonts from the engine. generateTask first refuses a wordmark
 * without a font or a reference whose file is gone, then marks the state busy, sends one request
 * built by requestFor and puts the returned batch in front of the older results. The save and
 * export tasks find the logo's file with sourcePath, do the file work on the worker pool, and
 * report through exportDone or exportFailed before emitting exportEnded. Each coroutine keeps a
 * QPointer to the studio and stops after an await if the studio has been destroyed.
 */
#include "LogoStudio.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "app/product/FilePanels.h"
#include "app/product/IconExport.h"
#include "app/tools/EngineEditCall.h"
#include "app/tools/ImageMenuTools.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "kit/AppPaths.h"
#include "kit/FileNaming.h"
#include "kit/GoneFile.h"
#include "kit/TextTrim.h"

namespace kelmora {

// The first row has no id, so choosing "Auto" leaves the model unset in the request that
// requestFor builds.
const QList<LogoStudio::ModelRow>& LogoStudio::models() {
    static const QList<ModelRow> rows = {
        {std::nullopt, QStringLiteral("Auto")},
        {QStringLiteral("z-image-turbo"), QStringLiteral("Crystal / gem")},
        {QStringLiteral("schnell"), QStringLiteral("Fast (FLUX)")},
        {QStringLiteral("flux_2_klein_4b_q6p.ckpt"), QStringLiteral("Detailed")},
    };
    return rows;
}

// load uses these only when the engine's style list comes back empty.
const QList<LogoStyle>& LogoStudio::fallbackStyles() {
    static const QList<LogoStyle> rows = {
        {QStringLiteral("crystal"), QStringLiteral("Crystal")},
        {QStringLiteral("amethyst"), QStringLiteral("Amethyst gem")},
        {QStringLiteral("gold"), QStringLiteral("Gold")},
        {QStringLiteral("chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("glass"), QStringLiteral("Glass")},
        {QStringLiteral("neon"), QStringLiteral("Neon")},
        {QStringLiteral("gradient"), QStringLiteral("Flat gradient")},
        {QStringLiteral("matte3d"), QStringLiteral("Soft 3D")},
        {QStringLiteral("emblem"), QStringLiteral("Emblem")},
    };
    return rows;
}

const QList<std::pair<QString, QString>>& LogoStudio::kinds() {
    static const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("lettermark"), QStringLiteral("Lettermark")},
        {QStringLiteral("symbol"), QStringLiteral("Symbol")},
        {QStringLiteral("wordmark"), QStringLiteral("Wordmark")},
    };
    return rows;
}

// Any kind other than symbol or wordmark, an unknown one included, gets the lettermark hint.
QString LogoStudio::kindHint(const QString& kind) {
    if (kind == u"symbol")
        return QStringLiteral("Describe a symbol/icon (a flower, an owl, a mountain). The style "
                              "applies its material.");
    if (kind == u"wordmark")
        return QStringLiteral("Your text set in an exact font — a clean brand wordmark, no AI.");
    return QStringLiteral("A letter or short word, styled in the chosen material.");
}

LogoStudio::LogoStudio(EngineClient& engine, QObject* parent)
    : QObject(parent), m_engine(engine) {}

void LogoStudio::update(const std::function<void(State&)>& change) {
    change(m_state);
    // These run after every change, so no caller can leave the values out of range. For example, a
    // count of 9 becomes 6, a count of 0 becomes 1, and a strength of 0.95 becomes 0.9.
    m_state.count = std::clamp(m_state.count, minCount, maxCount);
    m_state.referenceStrength = std::clamp(m_state.referenceStrength, 0.2, 0.9);
    // This check comes after the change is applied, so the same edit that ends a refusal's
    // condition can also take the refusal off the error line.
    if (m_refusal.gone(m_state.error)) m_state.error.reset();
    emit changed();
}

QCoro::Task<> LogoStudio::load() {
    // After each co_await the coroutine resumes only to find out, through this pointer, whether
    // the studio still exists.
    QPointer<LogoStudio> self(this);
    EngineImageTools tools(m_engine);
    // Styles are awaited before fonts, so the two requests run one after the other and the style
    // chips can appear before the font menu fills.
    QList<LogoStyle> styles = co_await tools.logoStyles();
    if (!self) co_return;
    if (styles.isEmpty()) styles = fallbackStyles();
    update([&styles](State& s) { s.styles = styles; });
    const QList<LogoFont> fonts = co_await tools.logoFonts();
    if (!self) co_return;
    update([&fonts](State& s) { s.fonts = fonts; });
}

LogoStudio::Request LogoStudio::requestFor(const State& s) {
    Request r;
    r.text = text::trimSpaces(s.text);
    r.kind = s.kind;
    r.style = s.style;
    r.color = s.color.isEmpty() ? QStringLiteral("violet") : s.color;
    // A wordmark always asks for one image, whatever the stepper shows.
    r.count = s.kind == u"wordmark" ? 1 : s.count;
    r.transparent = s.transparent;
    r.project = project;
    r.font = s.font;
    // Any kind besides wordmark and symbol counts as a lettermark here, matching kindHint's
    // default.
    const bool lettermark = s.kind != u"wordmark" && s.kind != u"symbol";
    // Without a reference, referenceStrength keeps the Request default of 0.
    if (lettermark && s.referencePath) {
        r.reference = s.referencePath;
        r.referenceStrength = s.referenceStrength;
    }
    r.model = s.modelID;
    return r;
}

QString LogoStudio::referenceGoneText(const QString& path) {
    return GoneFile::refusal(QStringLiteral("The reference"), path);
}

bool LogoStudio::canGenerate() const {
    // The text is trimmed, so a text made only of spaces keeps Generate disabled.
    return !m_state.busy && !text::trimSpaces(m_state.text).isEmpty() && m_engine.online();
}

void LogoStudio::generate() {
    generateTask();
}

QCoro::Task<> LogoStudio::generateTask() {
    // A second press while a run is in flight does nothing, since generate discards the task it
    // starts.
    if (m_state.busy) co_return;
    if (m_state.kind == u"wordmark" && !m_state.font) {
        // The condition is stored with the refusal and repeats the check, so a later update can
        // find that the refusal no longer holds and clear it.
        m_refusal.set(noFontText, [this] { return m_state.kind == u"wordmark" && !m_state.font; });
        update([](State& s) { s.error = noFontText; });
        co_return;
    }
    // A reference moved or deleted since it was chosen: nothing is sent, and the line names the
    // file until another is chosen or it is removed.
    const auto goneReference = [this]() -> std::optional<QString> {
        // The reference is read through requestFor, so a path left over on a wordmark or symbol is
        // never sent and never blocks Generate.
        const std::optional<QString> ref = requestFor(m_state).reference;
        if (!ref || QFileInfo(*ref).isFile()) return std::nullopt;
        return referenceGoneText(*ref);
    };
    if (const std::optional<QString> gone = goneReference()) {
        // The stored condition copies goneReference, so the file is looked up again on each later
        // update until it is back or the reference changes.
        m_refusal.set(*gone, [goneReference] { return goneReference().has_value(); });
        update([&gone](State& s) { s.error = *gone; });
        co_return;
    }
    // Clearing both lines and setting busy in one update gives the screen a single sync, with
    // Generate disabled by the time the request is built.
    update([](State& s) {
        s.error.reset();
        s.notice.reset();
        s.busy = true;
    });
    const Request r = requestFor(m_state);
    QPointer<LogoStudio> self(this);
    EngineImageTools tools(m_engine);
    // The reference the user picked reaches the engine as a private copy, kept until it answers.
    const std::optional<EngineEditCall::HandedPick> reference =
        EngineEditCall::handOverIfSet(r.reference);
    const LogoGeneration outcome = co_await tools.logoGenerate(
        r.text, r.kind, r.style, r.color, r.font, EngineEditCall::pathOf(reference),
        r.referenceStrength, r.model, r.count, r.transparent, r.project);
    // If the studio is gone, the state is left alone and generationEnded is not emitted.
    if (!self) co_return;
    // On an error the results stay as they were. On success the new batch goes in front: a reply
    // of [A, B] over results [C] gives [A, B, C].
    update([&outcome](State& s) {
        s.busy = false;
        if (outcome.error)
            s.error = outcome.error;
        else
            s.results = outcome.results + s.results;
    });
    // This is emitted after the final update, so listeners already see busy as false.
    emit generationEnded();
}

std::optional<QString> LogoStudio::sourcePath(const LogoResult& result) {
    // Only bare names are joined. Anything else yields no path, and each export then takes its
    // failure branch.
    if (!FileNaming::isBareName(result.project) || !FileNaming::isBareName(result.file))
        return std::nullopt;
    return QDir(QDir(AppPaths::projectsRoot()).filePath(result.project)).filePath(result.file);
}

QString LogoStudio::suggestedName() const {
    // A slash cannot stand in a file name: the save panel would take what comes before it for
    // a folder and offer only the rest. It becomes a hyphen, as in a project's folder name.
    QString text = text::trimSpaces(m_state.text);
    // For example, text "A/B" with style crystal gives "A-B-crystal.png".
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return text + u"-"_qs + m_state.style + u".png"_qs;
}

namespace {

// Runs an export of the logo's file on the worker pool: false when it throws.
template <typename Work>
QFuture<bool> exportOffThread(const std::optional<QString>& source, Work work) {
    // The source and the work are captured by copy, so the pool job owns them while it runs.
    return QtConcurrent::run([source, work] {
        try {
            // A missing path is raised as a load error rather than returned separately, so the
            // caller sees a plain false.
            if (!source) throw IconExport::Error(IconExport::Err::load);
            work(*source);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
}

}  // namespace

void LogoStudio::save(const LogoResult& result, const QString& destination) {
    saveTask(result, destination);
}

QCoro::Task<> LogoStudio::saveTask(LogoResult result, QString destination) {
    QPointer<LogoStudio> self(this);
    const QString target = FilePanels::withSuffix(destination, QStringLiteral("png"));
    const std::optional<QString> source = sourcePath(result);
    // The panel closed as if the copy were made: a copy that could not be made says why.
    QFuture<std::optional<QString>> copied =
        QtConcurrent::run([source, target]() -> std::optional<QString> {
            // Only a regular file is copied: a pipe would block the copy.
            if (!source || !QFileInfo(*source).isFile())
                return QStringLiteral("the image file is missing.");
            // The reason returned on a failed copy is appended to saveFailedPrefix by the caller.
            return ImageMenuTools::copyImage(*source, target);
        });
    const std::optional<QString> failure = co_await copied;
    if (!self) co_return;
    // For example, a missing file shows "Couldn't save the copy: the image file is missing."
    if (failure)
        exportFailed(saveFailedPrefix + *failure);
    else
        exportDone(savedText(target));
    emit exportEnded();
}

void LogoStudio::exportICNS(const LogoResult& result, const QString& destination) {
    exportICNSTask(result, destination);
}

QCoro::Task<> LogoStudio::exportICNSTask(LogoResult result, QString destination) {
    QPointer<LogoStudio> self(this);
    // The .icns destination is used as given. Unlike save, no suffix is added.
    QFuture<bool> written = exportOffThread(
        sourcePath(result),
        [destination](const QString& source) { IconExport::writeICNS(source, destination); });
    const bool done = co_await written;
    if (!self) co_return;
    if (done)
        exportDone(savedText(destination));
    else
        exportFailed(icnsFailedText);
    emit exportEnded();
}

void LogoStudio::exportPack(const LogoResult& result, const QString& folder) {
    exportPackTask(result, folder);
}

QCoro::Task<> LogoStudio::exportPackTask(LogoResult result, QString folder) {
    QPointer<LogoStudio> self(this);
    const std::optional<QString> source = sourcePath(result);
    // The future is named: GCC destroys a lambda made inside a co_await expression twice.
    QFuture<std::optional<QStringList>> written =
        QtConcurrent::run([source, folder]() -> std::optional<QStringList> {
            try {
                if (!source) throw IconExport::Error(IconExport::Err::load);
                // writePack returns the names of the files it wrote, and packSavedText reads that
                // list.
                return IconExport::writePack(*source, folder);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    const std::optional<QStringList> files = co_await written;
    if (!self) co_return;
    // An empty list still counts as success here and reports 0 PNG sizes.
    if (files)
        exportDone(packSavedText(folder, *files));
    else
        exportFailed(packFailedText);
    emit exportEnded();
}

QString LogoStudio::savedText(const QString& path) {
    // The folder is made absolute and shown with the platform's separators.
    const QFileInfo file(path);
    return QStringLiteral("✓ Saved “%1” in “%2”.")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

QString LogoStudio::packSavedText(const QString& folder, const QStringList& files) {
    // Only names ending in .png are counted. For example, [a.png, b.png, AppIcon.icns] gives "2
    // PNG sizes and AppIcon.icns".
    const qsizetype pngs =
        std::count_if(files.begin(), files.end(),
                      [](const QString& f) { return f.endsWith(QLatin1String(".png")); });
    const QString where = QDir::toNativeSeparators(QDir(folder).absolutePath());
    const QString sizes = pngs == 1 ? QStringLiteral("1 PNG size")
                                    : QStringLiteral("%1 PNG sizes").arg(pngs);
    // The .icns is found by its exact name in the list. If it is absent, the notice says it could
    // not be made while the PNGs still count.
    if (files.contains(QStringLiteral("AppIcon.icns")))
        return QStringLiteral("✓ Icon pack saved in “%1”: %2 and AppIcon.icns.").arg(where, sizes);
    return QStringLiteral("✓ Icon pack saved in “%1”: %2 (AppIcon.icns could not be made).")
        .arg(where, sizes);
}

// These texts mark an error as an export's own, which lets exportDone clear it without clearing
// generation refusals or engine errors. A save failure carries a varying reason, so it is matched
// by its prefix.
bool LogoStudio::isExportFailure(const QString& text) {
    return text == icnsFailedText || text == packFailedText || text.startsWith(saveFailedPrefix);
}

void LogoStudio::exportDone(const QString& notice) {
    update([&notice](State& s) {
        s.notice = notice;
        // An earlier export's failure is no longer the last word; a refusal that still holds
        // stays.
        if (s.error && isExportFailure(*s.error)) s.error.reset();
    });
}

void LogoStudio::exportFailed(const QString& error) {
    update([&error](State& s) {
        // The old notice goes, so an earlier success is never shown beside the new failure.
        s.notice.reset();
        s.error = error;
    });
}

}  // namespace kelmora
