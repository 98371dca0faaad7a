// The audio studio's tools on one clip (subtitles, filler removal, clean-up, levelling, a
// talking video, a music bed) and the word-edit sheet's state and requests.
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "AudioLibrary.h"
#include "AudioStudio.h"
#include "engine/core/EngineClient.h"
#include "kit/ProjectFolder.h"

namespace kelmora {

namespace {

QString toolErrorText(const std::optional<QString>& error) {
    return error ? *error : QStringLiteral("unknown");
}

// Reduces a clip path to its bare file name. Every engine request in this file names the clip this
// way, and passes the project on its own.
QString fileNameOf(const QString& clip) {
    return QFileInfo(clip).fileName();
}

// Shown in the word-edit sheet when the engine returns no word list at all, which is kept apart
// from a list that is empty.
const QString kTranscriptionFailed =
    QStringLiteral("transcription failed or timed out — check the engine and try again.");

}  // namespace

// ---- clip tools ------------------------------------------------------------------------------

QString AudioStudio::talkingVideoKeyMessage() {
    return QStringLiteral("A talking video needs a fal key — add it in Preferences → Cloud Video "
                          "& Voice. Local lip-sync isn't available on this computer yet.");
}

void AudioStudio::refuseTalkingVideo() {
    // The condition goes over as a lambda, so it reads the engine's fal key state each time it is
    // called rather than once here.
    refuse(talkingVideoKeyMessage(), [this] { return !m_engine.cloudFal(); });
}

// Shared frame for the clip tools that send one request: it marks the studio busy, shows
// `running`, awaits the request, then hands the produced file to onSuccess or shows failurePrefix
// followed by the error. Callers check m_busy first, so a second tool asked for while one runs is
// dropped.
QCoro::Task<> AudioStudio::runTool(QString running,
                                   std::function<QCoro::Task<FileResult>()> request,
                                   std::function<void(const QString& file)> onSuccess,
                                   QString failurePrefix) {
    // Captured before the suspension so that, after co_await, the coroutine can tell whether the
    // studio was destroyed while the engine worked and then return without touching any member.
    const QPointer<AudioStudio> self(this);
    m_busy = true;
    setStatus(running);
    const FileResult result = co_await request();
    if (!self) co_return;
    // Cleared before onSuccess runs, so a success handler that reloads or starts more work already
    // sees the studio free.
    m_busy = false;
    // A result counts as success only by carrying a file; the error text is read only otherwise,
    // with "unknown" when it is empty.
    if (result.file)
        onSuccess(*result.file);
    else
        setStatus(failurePrefix + toolErrorText(result.error));
}

void AudioStudio::exportSRT(const QString& clip) {
    if (m_busy) return;
    // The project, file name and tools handle are copied now because the request lambda runs later
    // inside runTool. The shared_ptr keeps the tools object alive for that lambda whatever happens
    // to m_tools.
    const QString projectNow = project();
    const QString file = fileNameOf(clip);
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    runTool(
        QStringLiteral("Exporting subtitles…"),
        [tools, projectNow, file] { return tools->audioSRT(projectNow, file); },
        [this, projectNow](const QString& srt) {
            // `srt` is the name the engine gives back, which is then resolved inside the project
            // folder of the request, not the one selected now.
            setStatus(QStringLiteral("✓ ") + srt + QStringLiteral(" exported"));
            // Only a bare name inside the project folder the request named is ever shown.
            const std::optional<QString> folder = ProjectFolder::current(projectNow);
            if (!folder) return;
            const std::optional<QString> path = ProjectFolder::file(*folder, srt);
            // m_reveal is called only when the name resolves to a path and that path is an
            // existing regular file.
            if (path && QFileInfo(*path).isFile()) m_reveal(*path);
        },
        QStringLiteral("SRT failed: "));
}

// Same shape as exportSRT. On success the clip list is reloaded so the cleaned-up result is
// listed.
void AudioStudio::enhanceVoice(const QString& clip) {
    if (m_busy) return;
    const QString projectNow = project();
    const QString file = fileNameOf(clip);
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    runTool(
        QStringLiteral("Cleaning up audio…"),
        [tools, projectNow, file] { return tools->audioEnhance(projectNow, file); },
        [this](const QString&) {
            setStatus(QStringLiteral("✓ Cleaned up (denoise + level)"));
            reload();
        },
        QStringLiteral("Enhance failed: "));
}

// Same shape as enhanceVoice, with a reload after success.
void AudioStudio::autoLevel(const QString& clip) {
    if (m_busy) return;
    const QString projectNow = project();
    const QString file = fileNameOf(clip);
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    runTool(
        QStringLiteral("Leveling volume…"),
        [tools, projectNow, file] { return tools->audioLevel(projectNow, file); },
        [this](const QString&) {
            setStatus(QStringLiteral("✓ Leveled to −16 LUFS"));
            reload();
        },
        QStringLiteral("Leveling failed: "));
}

void AudioStudio::removeFillers(const QString& clip) {
    if (m_busy) return;
    // Goes through runDefiller rather than runTool because the engine answers with a count of
    // removed words, not a file.
    runDefiller(fileNameOf(clip));
}

QCoro::Task<> AudioStudio::runDefiller(QString file) {
    const QPointer<AudioStudio> self(this);
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    m_busy = true;
    setStatus(QStringLiteral("Finding filler words…"));
    // project() is read before the first suspension, so the request names the project selected
    // when the tool was started.
    const DefillerResult result = co_await tools->audioDefiller(project(), file);
    if (!self) co_return;
    m_busy = false;
    // Three outcomes: an error, some words removed (status plus reload), or none removed, which
    // changes nothing and so reloads nothing.
    if (result.error) {
        setStatus(QStringLiteral("De-filler failed: ") + *result.error);
    } else if (result.removed != 0) {
        // Example: removed == 1 gives "✓ Removed 1 filler"; removed == 3 gives "✓ Removed 3
        // fillers".
        setStatus(QStringLiteral("✓ Removed ") + QString::number(result.removed) +
                  QStringLiteral(" filler") + (result.removed == 1 ? QString() : QStringLiteral("s")));
        reload();
    } else {
        setStatus(QStringLiteral("No filler words detected in this clip."));
    }
}

// The project folder is resolved on the calling thread; only the copy runs on a worker thread. The
// future yields nullopt when there is no project folder or when AudioLibrary::copyInput gives
// none.
QFuture<std::optional<QString>> AudioStudio::copyIn(const QString& source, const QString& prefix,
                                                    const QString& defaultExtension) {
    const std::optional<QString> folder = projectFolder();
    return QtConcurrent::run([source, folder, prefix, defaultExtension]() -> std::optional<QString> {
        if (!folder) return std::nullopt;
        return AudioLibrary::copyInput(source, *folder, prefix, defaultExtension);
    });
}

void AudioStudio::makeTalkingVideo(const QString& clip, const QString& portrait) {
    if (m_busy) return;
    // The key is checked before the copy starts, so no portrait is copied into the project when
    // the video could not be made.
    if (!m_engine.cloudFal()) {
        refuseTalkingVideo();
        return;
    }
    // copyIn starts the copy at once; runTalkingVideo awaits it.
    runTalkingVideo(fileNameOf(clip),
                    copyIn(portrait, QStringLiteral("thface_"), QStringLiteral("png")));
}

QCoro::Task<> AudioStudio::runTalkingVideo(QString file, QFuture<std::optional<QString>> copying) {
    const QPointer<AudioStudio> self(this);
    const QString running =
        QStringLiteral("Making the talking video with fal — takes about a minute…");
    // The studio is taken while the picture is copied (off the window's thread).
    m_busy = true;
    setStatus(running);
    // The studio stays busy from the copy through to the engine's answer. If the copy fails, busy
    // is released here, because runTool is never reached to do it.
    const std::optional<QString> copy = co_await copying;
    if (!self) co_return;
    if (!copy) {
        m_busy = false;
        setStatus(QStringLiteral("Couldn't import the portrait."));
        co_return;
    }
    // Read only after the copy has finished, so the request names the project current at that
    // moment.
    const QString projectNow = project();
    const QString image = *copy;
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    // Named first: GCC 12 mishandles temporary lambdas inside a coroutine's full expressions.
    std::function<QCoro::Task<FileResult>()> request = [tools, projectNow, image, file] {
        return tools->talkingHead(projectNow, image, file);
    };
    // The result is a video, which the video studio lists: nothing to reload here.
    std::function<void(const QString&)> done = [this](const QString&) {
        setStatus(QStringLiteral("✓ Talking video ready — open the Video studio to see it."));
    };
    const QString failed = QStringLiteral("Talking video failed: ");
    // runTool sets busy and the same status again, so nothing visible changes between the copy and
    // the request.
    runTool(running, std::move(request), std::move(done), failed);
}

void AudioStudio::addMusicBed(const QString& clip, const QString& music) {
    if (m_busy) return;
    // No key check here: the music is copied with a "music_" prefix and "mp3" as its default
    // extension, then mixed under the clip.
    runMusicBed(fileNameOf(clip), copyIn(music, QStringLiteral("music_"), QStringLiteral("mp3")));
}

QCoro::Task<> AudioStudio::runMusicBed(QString file, QFuture<std::optional<QString>> copying) {
    const QPointer<AudioStudio> self(this);
    const QString running = QStringLiteral("Mixing music bed (ducking under speech)…");
    // The studio is taken while the music is copied (off the window's thread).
    m_busy = true;
    setStatus(running);
    const std::optional<QString> copy = co_await copying;
    if (!self) co_return;
    // A failed copy ends the run here and frees the studio, as in runTalkingVideo.
    if (!copy) {
        m_busy = false;
        setStatus(QStringLiteral("Couldn't import the music"));
        co_return;
    }
    const QString projectNow = project();
    const QString bed = *copy;
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    // Named first: GCC 12 mishandles temporary lambdas inside a coroutine's full expressions.
    std::function<QCoro::Task<FileResult>()> request = [tools, projectNow, file, bed] {
        return tools->musicBed(projectNow, file, bed);
    };
    std::function<void(const QString&)> done = [this](const QString&) {
        setStatus(QStringLiteral("✓ Music-bed mix ready"));
        // Unlike the talking video, the mix is an audio file, so the clip list is reloaded.
        reload();
    };
    const QString failed = QStringLiteral("Mix failed: ");
    runTool(running, std::move(request), std::move(done), failed);
}

// ---- word editing ----------------------------------------------------------------------------

QString AudioStudio::trimBlanks(const QString& text) {
    // Only spaces and tabs count as blanks, so newlines and other whitespace stay. Example: "
    // hi\t" becomes "hi", and an all-blank string becomes empty.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

void AudioStudio::clearWordState() {
    // Leaves m_weItem, m_weBusy and m_weLoad alone; callers decide whether the sheet itself stays.
    m_weWords.clear();
    m_weSelected.reset();
    m_weReplacement.clear();
    m_weError.reset();
    m_weNoWords = false;
}

void AudioStudio::editWords(const QString& clip) {
    // Each call gets a fresh id, so reopening the same clip counts as a new sheet: the view
    // replaces any sheet whose id differs, and answers tagged with the old id no longer fill or
    // close it.
    m_weItem = WEItem{QUuid::createUuid(), clip};
    m_weBusy = false;
    loadWords(clip);
}

void AudioStudio::loadWords(const QString& clip) {
    if (!m_weItem) return;
    clearWordState();
    // Bumping the load counter makes any transcription still in flight for an earlier load get
    // dropped when it returns.
    const int load = ++m_weLoad;
    // Emitted before the request, so the sheet shows its cleared state while the words load.
    emit changed();
    runWords(m_weItem->id, load, fileNameOf(clip));
}

QCoro::Task<> AudioStudio::runWords(QUuid item, int load, QString file) {
    const QPointer<AudioStudio> self(this);
    // A visit that ends and restarts between the request and its answer changes m_visit, and the
    // answer is then discarded.
    const int visit = m_visit;
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    const std::optional<WordList> words = co_await tools->audioWords(project(), file);
    // Only the latest transcription of the sheet that is open fills it: an answer for an
    // earlier opening would put another clip's words under this one.
    if (!self || visit != m_visit || !m_weItem || m_weItem->id != item || load != m_weLoad)
        co_return;
    // No list means the request failed; an empty list means the clip has no words, and the sheet
    // shows the two differently.
    if (!words)
        m_weError = kTranscriptionFailed;
    else if (words->words.isEmpty())
        m_weNoWords = true;
    else
        m_weWords = words->words;
    emit changed();
}

void AudioStudio::selectWord(int index) {
    // Out-of-range indices are ignored. The replacement box starts as the chosen word with spaces
    // and tabs trimmed.
    if (index < 0 || index >= m_weWords.size()) return;
    m_weSelected = index;
    m_weReplacement = trimBlanks(m_weWords[index].word);
    emit changed();
}

void AudioStudio::setWeReplacement(const QString& text) {
    // Setting the same text again emits nothing.
    if (m_weReplacement == text) return;
    m_weReplacement = text;
    emit changed();
}

bool AudioStudio::canApplyWordEdit() const {
    // The index is checked against the current list as well, so a selection left over from before
    // a reload cannot reach the request. A replacement made only of blanks does not count.
    return m_weItem && !m_weBusy && m_weSelected && *m_weSelected < m_weWords.size() &&
           !trimBlanks(m_weReplacement).isEmpty();
}

void AudioStudio::applyWordEdit(const QString& clip) {
    if (!canApplyWordEdit()) return;
    // Busy is set and announced before the request, so the sheet can show it and closeWordEdit
    // refuses to close while the edit runs.
    m_weBusy = true;
    emit changed();
    // The index and trimmed replacement are taken now; later typing in the sheet does not change
    // the request.
    runWordEdit(m_weItem->id, fileNameOf(clip), *m_weSelected, trimBlanks(m_weReplacement));
}

QCoro::Task<> AudioStudio::runWordEdit(QUuid item, QString file, int index, QString replacement) {
    const QPointer<AudioStudio> self(this);
    const int visit = m_visit;
    const std::shared_ptr<EngineAudioTools> tools = m_tools;
    const FileResult result = co_await tools->audioWordEdit(project(), file, index, replacement);
    if (!self || visit != m_visit) co_return;
    m_weBusy = false;
    if (result.file) {
        // The sheet is closed only if it is still the one that sent the edit; a sheet opened since
        // then stays.
        if (m_weItem && m_weItem->id == item) {
            m_weItem.reset();
            clearWordState();
        }
        setStatus(QStringLiteral("✓ Word replaced"));
        reload();
    } else {
        // The sheet stays with its choice and replacement, so Replace can be pressed again.
        setStatus(QStringLiteral("Word edit failed: ") + toolErrorText(result.error));
    }
}

void AudioStudio::closeWordEdit() {
    // Closing is refused while an edit is in flight, so the sheet stays with the edit it started.
    if (m_weBusy || !m_weItem) return;
    m_weItem.reset();
    clearWordState();
    emit changed();
}

}  // namespace kelmora
