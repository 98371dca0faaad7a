#pragma once
// The audio studio: the workspace shown in place of the canvas while the workspace is audio.
// Header, the studio's tip, the clip library (or its empty state) and the generation bar; a
// clip's "Delete" asks first, its talking video and music bed ask for a file, and "Edit a word"
// opens the word-edit sheet. Each visit starts afresh: leaving the workspace drops the script,
// lists and player, and coming back lists the folder and asks the engine again.

#include <QPointer>
#include <QSet>
#include <functional>

#include "app/design/StudioPage.h"

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace kelmora {

class AudioClipRow;
class AudioGenerationBar;
class AudioStudio;
class AudioWordEditSheet;
struct WindowContext;

class AudioView : public StudioPage {
    Q_OBJECT
public:
    AudioView(WindowContext& context, QWidget* parent = nullptr);

    // What quitting asks while the studio is making something.
    static inline const QString quitQuestionText =
        QStringLiteral("The audio studio is still making audio. Quit anyway?");
    ~AudioView() override;

    // The files a clip tool asks for.
    enum class Pick { portrait, music };
    // Asks the user for one file of the kind and hands its path on (never when cancelled).
    using FilePicker =
        std::function<void(QWidget* parent, Pick kind, std::function<void(QString)> use)>;
    void setFilePicker(FilePicker picker) { m_pickFile = std::move(picker); }

    AudioStudio& studio() { return *m_studio; }
    AudioGenerationBar* bar() const { return m_bar; }
    // The clip rows made so far, in list order: a row is made once it comes in or near view.
    QList<AudioClipRow*> rows() const;
    QWidget* emptyState() const { return m_empty; }
    // Asks before deleting the clip (what a row's "Delete" does).
    void confirmDelete(const QString& path);
    // A row's "Make a talking video…" and "Add music bed…": nothing while the studio is busy,
    // the key message without a fal key, else the file picker.
    void startTalkingVideo(const QString& path);
    void startMusicBed(const QString& path);
    // The open word-edit sheet, if any.
    AudioWordEditSheet* wordEditSheet() const;

protected:
    void visitStarted() override;
    void visitEnded() override;

private:
    void rebuildRows();
    // Scrolls the list so the row of the clip at `index` shows whole.
    void scrollToRow(int index);
    // Places the rows made so far and makes those that have come in or near view.
    void followRows();
    void syncWordEdit();

    AudioStudio* m_studio = nullptr;
    QStackedLayout* m_centre = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    // One entry per clip of the library; null until the clip's row is made.
    QList<AudioClipRow*> m_rows;
    // The clips of the last listing, to tell a new one.
    QSet<QString> m_listed;
    QWidget* m_empty = nullptr;
    AudioGenerationBar* m_bar = nullptr;
    QPointer<AudioWordEditSheet> m_sheet;
    FilePicker m_pickFile;
    QMetaObject::Connection m_projectConnection;
};

}  // namespace kelmora
