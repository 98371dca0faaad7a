#include "HistoryActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

#include "SettingsTransfer.h"
#include "app/canvas/FileReveal.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/FileNaming.h"

namespace kelmora {

HistoryActions::HistoryActions(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    setObjectName(QStringLiteral("historyActions"));
}

void HistoryActions::navigateHistory(int delta) {
    const QList<StoredGeneration> history = m_context.model().history();
    if (history.isEmpty()) return;
    CanvasState& canvas = m_context.state.canvas();
    qsizetype current = 0;
    if (const auto shown = featured::pick(history, canvas.featuredID())) {
        const auto it = std::find_if(history.begin(), history.end(),
                                     [&](const StoredGeneration& e) { return e.id == shown->id; });
        if (it != history.end()) current = it - history.begin();
    }
    const qsizetype next = std::clamp<qsizetype>(current + delta, 0, history.size() - 1);
    canvas.setFeaturedID(history.at(next).id);
}

void HistoryActions::deleteGen(const StoredGeneration& item) {
    deleteTask(item);
}

QCoro::Task<> HistoryActions::deleteTask(StoredGeneration item) {
    if (!m_context.engine().online()) {
        // Nothing is deleted and the engine is not started.
        m_context.refuseOffline();
        co_return;
    }
    QPointer<HistoryActions> self(this);
    // The image on the canvas as the user asked: the history may be read again while the engine
    // deletes (the project's manifest changes on disk, see HistoryWatch).
    const std::optional<StoredGeneration> shown =
        featured::pick(m_context.model().history(), m_context.state.canvas().featuredID());
    // Only a generation's own file in its project folder is ever named to the engine; the
    // client refuses anything else too, and the engine a second time.
    OptionalText unreached;
    if (FileNaming::isBareName(item.file))
        unreached = co_await m_context.engine().deleteGeneration(item.project, item.file);
    if (!self) co_return;
    if (unreached) {
        // The engine was not there (it stopped or crashed since it last answered): nothing was
        // deleted, the image stays where it is, and the user hears why.
        m_context.showToast(m_context.engine().online() ? deleteFailedPrefix + *unreached
                                                        : m_context.offlineText());
        co_return;
    }
    CanvasState& canvas = m_context.state.canvas();
    const bool wasOnCanvas = canvas.featuredID() == item.id;
    if (wasOnCanvas) canvas.setFeaturedID(std::nullopt);
    // The model of this moment: the output folder may have changed while the engine worked.
    const std::shared_ptr<StudioModel> model = m_context.app.model();
    co_await model->refresh();
    if (!self || model != m_context.app.model()) co_return;
    // The engine answered but kept the image (a project folder it may not change, a history it
    // cannot read): it is still listed, so it stays on the canvas and the user hears it.
    const QList<StoredGeneration>& history = model->history();
    if (std::any_of(history.begin(), history.end(), [&item](const StoredGeneration& g) {
            return g.id == item.id && g.file == item.file;
        })) {
        if (wasOnCanvas && !m_context.state.canvas().featuredID())
            m_context.state.canvas().setFeaturedID(item.id);
        m_context.showToast(deleteFailedPrefix + stillListedText);
        co_return;
    }
    // The image that takes the deleted one's place on the canvas sets the generation size, as
    // a newly featured image does: an area left at the deleted image's size would make the next
    // Generate a region edit of the image now shown.
    if (shown && shown->id == item.id)
        featured::syncAreaToFeatured(*model, m_context.state.canvas());
}

void HistoryActions::loadSettings(const StoredGeneration& item) {
    SettingsTransfer::load(m_context.model(), m_context.state.canvas(), item);
}

void HistoryActions::copySettings() {
    const QString text = SettingsTransfer::copyText(m_context.model());
    if (text.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    m_context.showToast(QStringLiteral("Settings copied"));
}

void HistoryActions::pasteSettings() {
    const QString text = QGuiApplication::clipboard()->text();
    const auto result = text.isEmpty() ? SettingsTransfer::PasteResult::invalid
                                       : SettingsTransfer::paste(m_context.model(), text);
    m_context.showToast(SettingsTransfer::pasteToast(result));
}

void HistoryActions::useSameSeed(const StoredGeneration& item) {
    m_context.model().setSeedText(QString::number(item.seed));
}

void HistoryActions::showInFileManager(const StoredGeneration& item) {
    if (const auto path = m_context.model().imageURL(item))
        FileReveal::showOrSay(*path, this,
                              [this](const QString& text) { m_context.showToast(text); });
}

}  // namespace kelmora
