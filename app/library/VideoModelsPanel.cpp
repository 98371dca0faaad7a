/*
 * Builds the video models panel: a header, a one-pixel divider, and a list view that syncList
 * fills with the note and one row per video catalog model. syncList rebuilds the whole list each
 * time the engine's models or download stats, or the library's NSFW model set, change.
 */
#include "VideoModelsPanel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "LibraryList.h"
#include "ModelLibraryActions.h"
#include "ModelListView.h"
#include "PanelHeader.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/window/WindowContext.h"

namespace kelmora {

VideoModelsPanel::VideoModelsPanel(WindowContext& context, ModelLibraryActions& actions,
                                   QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_rows{actions, context.state.library(), context.engine()} {
    setObjectName(QStringLiteral("videoModelsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PanelHeader(QStringLiteral("Video Models"), false, this);
    column->addWidget(m_header);
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    // Auto-fill makes Qt paint the palette's Window colour, so the divider shows as a
    // stroke-coloured line.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, DT::stroke);
    line->setPalette(p);
    column->addWidget(line);
    m_list = new ModelListView(m_rows, this);
    m_list->setContentMargins(QMargins(12, 10, 12, 12));
    m_list->setSpacing(8);
    column->addWidget(m_list, 1);

    // `actions` is captured by reference, so it must outlive the panel.
    connect(m_header, &PanelHeader::refreshClicked, this, [&actions] { actions.refresh(); });
    EngineClient& engine = context.engine();
    for (auto signal : {&EngineClient::dtModelsChanged, &EngineClient::downloadStatsChanged})
        connect(&engine, signal, this, &VideoModelsPanel::syncList);
    connect(&context.state.library(), &LibraryState::nsfwModelsChanged, this,
            &VideoModelsPanel::syncList);
    // The first fill happens here, before any of these signals fires.
    syncList();
}

void VideoModelsPanel::syncList() {
    // The note always comes first, so an empty catalog still shows it.
    QList<LibraryListItem> items{LibraryListItem::note(note)};
    for (const DTModel& model : LibraryList::videoModelCatalog(m_context.engine().dtModels()))
        items.append(LibraryListItem::row(model));
    m_list->setItems(std::move(items));
}

void VideoModelsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Glass::paintFill(p, QRectF(rect()));
}

}  // namespace kelmora
