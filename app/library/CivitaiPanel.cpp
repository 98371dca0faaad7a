/*
 * Builds the Civitai panel as a header, a search field, a Checkpoint/LoRA tab row with a Search
 * button, a scrolling list, and a key row, and keeps them in step with two sources: the engine's
 * Civitai object (results, searching flag, download, whether a key is held) and the model-tools
 * state (query, type, notice, typed key). Widgets write user input into the state and send user
 * actions to the Civitai flow. Each sync method reads its source afresh and sets its widgets, so
 * any of them may run at any time; the constructor runs them once after wiring so the panel starts
 * current.
 */
#include "CivitaiPanel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CivitaiPanelFlow.h"
#include "CivitaiPanelRow.h"
#include "CivitaiPanelRules.h"
#include "ModelToolsArea.h"
#include "ModelToolsState.h"
#include "ModelToolsWidgets.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/GlassTabs.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/SheetFrame.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"
#include "engine/media/EngineCivitai.h"

namespace kelmora {

CivitaiPanel::CivitaiPanel(WindowContext& context, ModelToolsServices& services, QWidget* parent)
    : QWidget(parent), m_context(context), m_services(services) {
    setObjectName(QStringLiteral("civitaiPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QLabel* header = modeltools::label(QStringLiteral("Civitai"),
                                       Typography::font(TextStyle::headline), DT::text, this);
    header->setObjectName(QStringLiteral("header"));
    header->setContentsMargins(14, 12, 14, 8);
    layout->addWidget(header);
    layout->addWidget(buildSearchField());
    layout->addWidget(buildTypeRow());
    layout->addWidget(modeltools::divider(this));
    layout->addWidget(buildList(), 1);
    layout->addWidget(modeltools::divider(this));
    layout->addWidget(buildTokenRow());

    ModelToolsState& state = services.state();
    EngineCivitai& civitai = services.civitai();
    connect(&civitai, &EngineCivitai::civitaiResultsChanged, this, &CivitaiPanel::rebuildRows);
    // A change in the searching flag also redraws the empty state, which hides while a search
    // runs.
    connect(&civitai, &EngineCivitai::civitaiSearchingChanged, this, [this] {
        syncSearching();
        syncEmpty();
    });
    connect(&civitai, &EngineCivitai::civitaiDownloadChanged, this, &CivitaiPanel::syncDownload);
    // Whether a key is held decides the token placeholder, the empty-state text and colour, and
    // whether the key button shows.
    connect(&civitai, &EngineCivitai::civitaiHasTokenChanged, this, [this] {
        syncToken();
        syncEmpty();
    });
    connect(&state, &ModelToolsState::civitaiNoticeChanged, this, &CivitaiPanel::syncNotice);
    // The query is written back only when it differs, so the state change that typing here causes
    // does not reset the field's text and cursor.
    connect(&state, &ModelToolsState::civitaiQueryChanged, this, [this, &state] {
        if (m_query->text() != state.civitaiQuery()) m_query->setText(state.civitaiQuery());
    });
    connect(&state, &ModelToolsState::civitaiTypeChanged, this,
            [this, &state] { m_type->setSelection(state.civitaiType()); });
    connect(&state, &ModelToolsState::civitaiTokenInputChanged, this, &CivitaiPanel::syncToken);
    // A new checkpoint list only updates the rows' checkpoint choices; the rows themselves are not
    // rebuilt.
    connect(&context.engine(), &EngineClient::dtModelsChanged, this,
            &CivitaiPanel::syncCheckpoints);
    // The flow asks through this signal before a LoRA download would overwrite a file already in
    // the library.
    connect(&services.civitaiFlow(), &CivitaiPanelFlow::replaceAsked, this,
            &CivitaiPanel::askToReplace);

    rebuildRows();
    syncSearching();
    syncDownload();
    syncNotice();
    syncToken();
    // Whether the engine holds a key decides the placeholder and the empty state: asked once
    // each time the panel appears. So is the download status: a download the engine runs
    // without a flow of ours (one started before the studio restarted) is followed from here.
    onLastingShow(this, [this] {
        m_services.civitaiFlow().refreshToken();
        m_services.civitaiFlow().followRunningDownload();
    });
}

QWidget* CivitaiPanel::buildSearchField() {
    ModelToolsState& state = m_services.state();
    auto* inset = new QWidget(this);
    auto* insetLayout = new QHBoxLayout(inset);
    insetLayout->setContentsMargins(12, 0, 12, 6);
    auto* card = new modeltools::Card(DT::card, std::nullopt, 8, inset);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"),
                                  Typography::pixelSize(TextStyle::caption2), DT::textDim, card));
    // The field starts from the stored query; textEdited fires only for user edits, not for
    // setText, so syncing the field never echoes back into the state.
    m_query = new QLineEdit(state.civitaiQuery(), card);
    m_query->setObjectName(QStringLiteral("civitaiQuery"));
    m_query->setPlaceholderText(QStringLiteral("search model/LoRA…"));
    m_query->setFont(Typography::font(TextStyle::callout));
    m_query->setFrame(false);
    m_query->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; "
                       "padding: 0px; }"));
    connect(m_query, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.setCivitaiQuery(text); });
    // Return in the field starts the same search as the Search button.
    connect(m_query, &QLineEdit::returnPressed, this,
            [this] { m_services.civitaiFlow().search(); });
    row->addWidget(m_query, 1);
    insetLayout->addWidget(card);
    return inset;
}

QWidget* CivitaiPanel::buildTypeRow() {
    ModelToolsState& state = m_services.state();
    auto* inset = new QWidget(this);
    auto* row = new QHBoxLayout(inset);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(6);
    // Each tab carries the state's type constant as its value, and the selection is written back
    // to the state as a string.
    m_type = new GlassTabs({{ModelToolsState::checkpointType, QStringLiteral("Checkpoint")},
                            {ModelToolsState::loraType, QStringLiteral("LoRA")}},
                           state.civitaiType(), inset);
    m_type->setObjectName(QStringLiteral("civitaiType"));
    connect(m_type, &GlassTabs::selectionChanged, this,
            [this, &state] { state.setCivitaiType(m_type->selection().toString()); });
    row->addWidget(m_type, 1);

    m_search = modeltools::smallButton(QStringLiteral("Search"), inset, true);
    m_search->setObjectName(QStringLiteral("search"));
    // The minimum width is fixed from the labelled size, so the button keeps its width when
    // syncSearching empties its text.
    m_search->setMinimumWidth(m_search->sizeHint().width());
    // The spinner is a child of the button, not in a layout, placed over its centre by
    // syncSearching, and it lets clicks through to the button beneath.
    m_searchSpinner = new PhyllotaxisSpinner(12, m_search);
    m_searchSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_searchSpinner->hide();
    // Never disabled: pressing it again while a search runs starts another.
    connect(m_search, &QPushButton::clicked, this, [this] { m_services.civitaiFlow().search(); });
    row->addWidget(m_search);
    return inset;
}

QWidget* CivitaiPanel::buildList() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("civitaiList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    // The running download.
    m_downloadLine = new QWidget(body);
    m_downloadLine->setObjectName(QStringLiteral("downloadLine"));
    auto* line = new QHBoxLayout(m_downloadLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new PhyllotaxisSpinner(12, m_downloadLine));
    m_downloadText = modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::text,
                                       m_downloadLine);
    line->addWidget(m_downloadText, 1);
    // Cancel goes to the flow; the whole line is shown or hidden by syncDownload according to
    // whether the download is busy.
    m_cancel =
        modeltools::plainButton(QStringLiteral("Cancel"), Typography::font(TextStyle::caption2),
                                DT::textDim, m_downloadLine);
    m_cancel->setObjectName(QStringLiteral("cancelDownload"));
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { m_services.civitaiFlow().cancelDownload(); });
    line->addWidget(m_cancel);
    layout->addWidget(m_downloadLine);

    // The outcome of the last download-and-use.
    m_notice =
        new modeltools::Card(DT::alpha(DT::accent, 0.12), DT::alpha(DT::accent, 0.4), 8, body);
    m_notice->setObjectName(QStringLiteral("notice"));
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(8, 8, 8, 8);
    notice->setSpacing(6);
    notice->addWidget(
        new SymbolView(QStringLiteral("checkmark.seal.fill"),
                       Typography::pixelSize(TextStyle::caption), DT::accent, m_notice),
        0, Qt::AlignTop);
    m_noticeText = modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::text,
                                     m_notice, true);
    m_noticeText->setObjectName(QStringLiteral("noticeText"));
    // The notice text can be selected with the mouse, so it can be copied out.
    m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice->addWidget(m_noticeText, 1, Qt::AlignTop);
    QPushButton* close = modeltools::symbolButton(QStringLiteral("xmark"),
                                                  Typography::pixelSize(TextStyle::caption2),
                                                  DT::textDim, QStringLiteral("Dismiss"), m_notice);
    close->setObjectName(QStringLiteral("dismissNotice"));
    // Dismissing clears the notice in the state, and syncNotice then hides the card.
    connect(close, &QPushButton::clicked, this,
            [this] { m_services.state().setCivitaiNotice(std::nullopt); });
    notice->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(m_notice);

    // The results.
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    layout->addLayout(m_list);

    // Nothing found yet.
    m_empty = new QWidget(body);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 8, 0, 0);
    empty->setSpacing(6);
    m_emptyText = modeltools::label(QString(), Typography::font(TextStyle::caption2), DT::textDim,
                                    m_empty, true);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    empty->addWidget(m_emptyText);
    m_keyButton = modeltools::smallButton(QStringLiteral("Get a free Civitai API key"), m_empty);
    m_keyButton->setObjectName(QStringLiteral("getKey"));
    m_keyButton->setFont(Typography::font(TextStyle::caption2, QFont::Medium));
    m_keyButton->setIcon(Icons::icon(QStringLiteral("key.fill"), 10, DT::text));
    // The account page URL comes from the rules; when it is not valid, the click does nothing.
    connect(m_keyButton, &QPushButton::clicked, this, [] {
        const QUrl page = CivitaiPanelRules::accountPageUrl();
        if (page.isValid()) QDesktopServices::openUrl(page);
    });
    empty->addWidget(m_keyButton, 0, Qt::AlignLeft);
    layout->addWidget(m_empty);
    layout->addStretch(1);

    scroll->setWidget(body);
    // setWidget fills the body; the panel's glass shows through instead.
    body->setAutoFillBackground(false);
    return scroll;
}

QWidget* CivitaiPanel::buildTokenRow() {
    ModelToolsState& state = m_services.state();
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    m_token = new QLineEdit(row);
    m_token->setObjectName(QStringLiteral("civitaiToken"));
    // A key is a secret: masked, never copied out, no input method keeps or suggests it.
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_token->setContextMenuPolicy(Qt::NoContextMenu);
    m_token->setFont(Typography::font(TextStyle::caption2));
    m_token->setStyleSheet(QStringLiteral("QLineEdit { padding: 3px 7px; border-radius: 6px; }"));
    // Each keystroke goes into the state's token input; syncToken enables Save only while that
    // input is not empty.
    connect(m_token, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.setCivitaiTokenInput(text); });
    layout->addWidget(m_token, 1);
    m_save = modeltools::smallButton(QStringLiteral("Save"), row);
    m_save->setObjectName(QStringLiteral("saveToken"));
    connect(m_save, &QPushButton::clicked, this, [this] { m_services.civitaiFlow().saveToken(); });
    layout->addWidget(m_save);
    return row;
}

// Rows are rebuilt from the engine's current results on every results change, and each new row
// gets the current busy flag and checkpoint list here, since syncDownload and syncCheckpoints only
// reach rows that exist when they run; old rows are deleted later, m_rows is cleared now.
void CivitaiPanel::rebuildRows() {
    for (CivitaiPanelRow* row : m_rows) row->deleteLater();
    m_rows.clear();
    QWidget* body = m_list->parentWidget();
    const bool busy = CivitaiPanelRules::isBusy(m_services.civitai().civitaiDownload());
    const QList<DTModel>& checkpoints = m_context.engine().dtModels();
    for (const CivitaiModel& model : m_services.civitai().civitaiResults()) {
        auto* row = new CivitaiPanelRow(model, m_services.thumbs(), body);
        row->setBusy(busy);
        row->setCheckpoints(checkpoints);
        // A row's request reaches the flow without the third argument; only askToReplace passes
        // true.
        connect(row, &CivitaiPanelRow::downloadRequested, this,
                [this](const CivitaiModel& m, const CivitaiChoice& choice) {
                    m_services.civitaiFlow().downloadAndUse(m, choice);
                });
        // As wide as its content, centred in the list.
        m_list->addWidget(row, 0, Qt::AlignHCenter);
        m_rows.append(row);
    }
    syncEmpty();
}

// Only one replace question is open at a time: a new request first closes any box still open. open
// makes it window-modal and returns at once; Replace runs downloadAndUse again with true as its
// third argument, while Cancel, the default, and any other way of closing do nothing. The lambda
// keeps its own copies of model and choice, so they outlive this call.
void CivitaiPanel::askToReplace(const QString& file, const CivitaiModel& model,
                                const CivitaiChoice& choice) {
    if (m_replace) m_replace->close();
    QMessageBox* box = SheetFrame::question(
        window(), QStringLiteral("Replace this LoRA?"),
        QStringLiteral("“%1” is already in the library. Downloading “%2” replaces it; to keep "
                       "it, rename it in the LoRA folder first.")
            .arg(file, model.name));
    box->setObjectName(QStringLiteral("replaceLoraDialog"));
    box->setIcon(QMessageBox::Warning);
    QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    connect(box, &QMessageBox::finished, this, [this, box, replace, model, choice] {
        if (box->clickedButton() == replace)
            m_services.civitaiFlow().downloadAndUse(model, choice, true);
    });
    m_replace = box;
    box->open();
}

void CivitaiPanel::syncSearching() {
    const bool searching = m_services.civitai().civitaiSearching();
    m_search->setText(searching ? QString() : QStringLiteral("Search"));
    m_searchSpinner->setVisible(searching);
    if (searching) {
        // Centred by hand from the button's size at this moment. Example: a 60×24 button with a
        // 12×12 spinner places it at (24, 6).
        const QSize s = m_searchSpinner->sizeHint();
        m_searchSpinner->setGeometry(QRect(
            QPoint((m_search->width() - s.width()) / 2, (m_search->height() - s.height()) / 2), s));
    }
}

// The same busy flag drives the download line and every row; the text is set even while the line
// is hidden.
void CivitaiPanel::syncDownload() {
    const auto& download = m_services.civitai().civitaiDownload();
    const bool busy = CivitaiPanelRules::isBusy(download);
    m_downloadLine->setVisible(busy);
    m_downloadText->setText(CivitaiPanelRules::downloadLineText(download));
    for (CivitaiPanelRow* row : m_rows) row->setBusy(busy);
}

// A notice of nullopt hides the card and leaves its text empty.
void CivitaiPanel::syncNotice() {
    const auto& notice = m_services.state().civitaiNotice();
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
}

// Only the typed text comes from the state; a saved key is never shown, only whether one is held,
// through the placeholder.
void CivitaiPanel::syncToken() {
    const bool hasToken = m_services.civitai().civitaiHasToken();
    const QString& typed = m_services.state().civitaiTokenInput();
    if (m_token->text() != typed) m_token->setText(typed);
    m_token->setPlaceholderText(CivitaiPanelRules::tokenPlaceholder(hasToken));
    m_save->setEnabled(!typed.isEmpty());
}

// The empty state shows only when there are no results and no search is running; without a key its
// text turns orange and the key button appears.
void CivitaiPanel::syncEmpty() {
    const EngineCivitai& civitai = m_services.civitai();
    const bool hasToken = civitai.civitaiHasToken();
    m_empty->setVisible(civitai.civitaiResults().isEmpty() && !civitai.civitaiSearching());
    m_emptyText->setText(CivitaiPanelRules::emptyStateText(hasToken));
    Theme::setTextColor(m_emptyText, hasToken ? DT::textDim : DT::orange);
    m_keyButton->setVisible(!hasToken);
}

void CivitaiPanel::syncCheckpoints() {
    const QList<DTModel>& checkpoints = m_context.engine().dtModels();
    for (CivitaiPanelRow* row : m_rows) row->setCheckpoints(checkpoints);
}

// Paints the glass background across the whole panel; the list's viewport and body leave their
// backgrounds unfilled so it shows through.
void CivitaiPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    glassBGFill(p, QRectF(rect()));
}

}  // namespace kelmora
