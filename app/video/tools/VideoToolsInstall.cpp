/*
 * Wires a VideoClipTools instance into a VideoView. A private host adapter forwards each host call
 * straight to the view's VideoStudio. The header tools get hooks back into that studio, the clip
 * menu gets rows, and the voiceover sheet follows the tools. The host, the tools and the header
 * are all parented to the view. The host also filters the view's events, resetting the tools
 * whenever the program itself hides the view. The header re-syncs on the studio's change,
 * video-list and selection signals.
 */
#include "app/video/tools/VideoToolsInstall.h"

#include <QEvent>
#include <QMenu>

#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/video/tools/VideoClipTools.h"
#include "app/video/tools/VideoHeaderTools.h"
#include "app/video/tools/VoiceoverSheet.h"

namespace kelmora {

namespace {

// The studio as the tools see it; also ends the tools' visit with the studio's.
class StudioHost : public QObject, public VideoToolsHost {
public:
    StudioHost(VideoStudio& studio, QObject* parent) : QObject(parent), m_studio(studio) {}

    bool busy() const override { return m_studio.busy(); }
    bool beginJob(const QString& running) override { return m_studio.beginJob(running); }
    quint64 job() const override { return m_studio.job(); }
    bool stopped(quint64 job) const override { return m_studio.jobStopped(job); }
    void endJob(quint64 job, const QString& result, bool reload) override {
        m_studio.endJob(job, result, reload);
    }
    void engineStopped(quint64 job, const QString& what) override {
        m_studio.engineStopped(job, what);
    }
    void setStatus(const QString& text) override { m_studio.setStatus(text); }
    void refuse(const QString& text, std::function<bool()> holds) override {
        m_studio.refuse(text, std::move(holds));
    }
    QString project() const override { return m_studio.project(); }
    bool selecting() const override { return m_studio.selecting(); }
    void setSelecting(bool on) override { m_studio.setSelecting(on); }
    QStringList selected() const override { return m_studio.selected(); }

    // Set by installVideoTools only after the tools exist, because the tools' constructor already
    // needs this host; the filter checks for null so an early Hide does nothing.
    VideoClipTools* tools = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only non-spontaneous hides count, meaning hide() called from inside the program; hides
        // reported by the window system, such as minimising, leave the tools as they are. The
        // event is never swallowed: the base filter passes it on.
        if (event->type() == QEvent::Hide && !event->spontaneous() && tools) tools->reset();
        return QObject::eventFilter(watched, event);
    }

private:
    VideoStudio& m_studio;
};

}  // namespace

VideoClipTools& installVideoTools(VideoView& view) {
    VideoStudio& studio = view.studio();
    // The host is made first because VideoClipTools takes it by reference; parenting it to the
    // view ties its lifetime and its event filter to that view.
    auto* host = new StudioHost(studio, &view);
    auto* tools = new VideoClipTools(studio.engine(), *host, &view);
    host->tools = tools;
    view.installEventFilter(host);

    VideoHeaderTools::Hooks hooks;
    hooks.videos = [&studio] { return studio.videos(); };
    // The first list the header passes is dropped; only `initial` reaches the studio.
    hooks.openTimeline = [&studio](const QStringList&, const QStringList& initial) {
        studio.openTimeline(initial);
    };
    hooks.canOpenTimeline = [&studio] { return studio.canOpenTimeline(); };
    hooks.reload = [&studio] { studio.reload(); };
    auto* header = new VideoHeaderTools(*tools, *host, std::move(hooks), &view);
    header->addTo(view.headerTools(), view.headerTrailing());
    // All three studio signals lead to the same sync, so the header rereads its whole state
    // whatever changed.
    QObject::connect(&studio, &VideoStudio::changed, header, &VideoHeaderTools::sync);
    QObject::connect(&studio, &VideoStudio::videosChanged, header, &VideoHeaderTools::sync);
    QObject::connect(&studio, &VideoStudio::selectionChanged, header, &VideoHeaderTools::sync);

    // The menu callback holds a QPointer, so a menu built after the tools are gone gets no tool
    // rows instead of touching a deleted object.
    view.addClipMenuTools([tools = QPointer<VideoClipTools>(tools)](QMenu& menu,
                                                                   const QString& path) {
        if (tools) VideoHeaderTools::addClipMenuRows(menu, *tools, path);
    });
    // From here on the voiceover sheet opens and closes over the view as the tools name or drop a
    // clip.
    VoiceoverSheet::follow(*tools, &view);
    return *tools;
}

}  // namespace kelmora
