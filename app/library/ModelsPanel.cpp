/*
 * Assembles the left column's model library panel and keeps it in step with engine and library
 * state. The constructor stacks the header, search field, category chips, import block, a divider,
 * the engine error line and the list. It then connects engine, library, privacy and settings
 * signals to syncList or syncError. Both rebuild from the current state and ignore what the signal
 * carried. syncList applies the private lock to both the header count and the sectioned list.
 * Fetching goes only through ModelLibraryActions::loadIfNeeded.
 */
#include "ModelsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "LibraryControls.h"
#include "LibraryList.h"
#include "ModelLibraryActions.h"
#include "ModelListView.h"
#include "ModelsPanelParts.h"
#include "PanelHeader.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/SymbolView.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// A one-pixel line in the hairline colour.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // The widget fills itself with its palette's Window colour, set to DT::stroke just below.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, DT::stroke);
    line->setPalette(p);
    return line;
}

// Wraps a child in a box with the given margins, since the panel's column has no margins or
// spacing of its own.
QWidget* inset(QWidget* child, const QMargins& margins, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

}  // namespace

ModelsPanel::ModelsPanel(WindowContext& context, ModelLibraryActions& actions, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_actions(actions),
      m_rows{actions, context.state.library(), context.engine()} {
    setObjectName(QStringLiteral("modelsPanel"));
    LibraryState& library = context.state.library();
    EngineClient& engine = context.engine();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PanelHeader(QStringLiteral("Models"), true, this);
    column->addWidget(m_header);
    m_search = new LibrarySearchField(library, this);
    column->addWidget(inset(m_search, QMargins(12, 0, 12, 8), this));
    m_chips = new CategoryChipStrip(library, this);
    column->addWidget(inset(m_chips, QMargins(0, 0, 0, 8), this));
    m_import = new ModelImportBlock(engine, context.state.overlays(), this);
    column->addWidget(inset(m_import, QMargins(12, 0, 12, 8), this));
    column->addWidget(divider(this));

    m_errorLine = new QWidget(this);
    m_errorLine->setObjectName(QStringLiteral("engineOfflineLine"));
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(12, 12, 12, 12);
    errorRow->setSpacing(5);
    errorRow->addWidget(new SymbolView(QStringLiteral("bolt.slash"), 11, DT::orange, this));
    // Empty until syncError sets the engine's last error.
    m_errorLabel =
        librarycontrols::label({}, Typography::font(TextStyle::caption), DT::orange, m_errorLine);
    errorRow->addWidget(m_errorLabel, 1);
    column->addWidget(m_errorLine);

    m_list = new ModelListView(m_rows, this);
    column->addWidget(m_list, 1);

    connect(m_header, &PanelHeader::refreshClicked, this, [this] { m_actions.refresh(); });
    // Both a new model list and new download statistics rebuild the whole list.
    for (auto signal : {&EngineClient::dtModelsChanged, &EngineClient::downloadStatsChanged})
        connect(&engine, signal, this, &ModelsPanel::syncList);
    connect(&engine, &EngineClient::lastErrorChanged, this, &ModelsPanel::syncError);
    connect(&engine, &EngineClient::onlineChanged, this, [this] {
        // Rows of running downloads say when the engine is gone, and follow it when back.
        syncList();
        // Fetches only while shown; a hidden panel fetches on its next lasting show instead.
        if (isVisible()) load();
    });
    for (auto signal : {&LibraryState::modelSearchChanged, &LibraryState::modelCategoryChanged,
                        &LibraryState::nsfwModelsChanged})
        connect(&library, signal, this, &ModelsPanel::syncList);
    // Unlocking and a changed pass hash alter what the private lock hides, so the list and count
    // are rebuilt.
    connect(&context.state.privacy(), &PrivacyState::unlockedChanged, this, &ModelsPanel::syncList);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            &ModelsPanel::syncList);
    // Fills the count, list and error line once from the current state, before any signal arrives.
    syncList();
    syncError();
    // The list is fetched, when it must be, once each time the panel appears.
    onLastingShow(this, [this] { load(); });
}

void ModelsPanel::syncList() {
    const QList<DTModel>& models = m_context.engine().dtModels();
    // The lock pairs the window's locked flag with the names the library marked NSFW.
    const PrivateLock lock{m_context.state.privateLocked(), m_context.state.library().nsfwModels()};
    // While the private lock is closed the count leaves out what it hides.
    m_header->setCount(ModelRules::visibleModelCount(models, lock));
    // Sections are built from the same models and lock as the count, filtered by the library's
    // search and category.
    m_list->setItems(LibraryList::sections(models, m_context.state.library().filter(), lock));
}

void ModelsPanel::syncError() {
    const auto& error = m_context.engine().lastError();
    // With no error the label is emptied and the whole line hidden, so it takes no space.
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLine->setVisible(error.has_value());
}

void ModelsPanel::load() {
    m_actions.loadIfNeeded();
}

void ModelsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Glass::paintFill paints the whole panel rect; the children draw on top of it.
    Glass::paintFill(p, QRectF(rect()));
}

}  // namespace kelmora
