/*
 * Builds a centred glass status card and keeps it current: engine, model, project, folder and
 * error lines, plus the history's first image. A floating toast label sits above the card.
 * bindModel remakes the connections to the studio model whenever AppContext swaps models.
 * updateStatus rereads everything from the model and engine on any relevant signal. Toasts carry a
 * serial: each showToast bumps it and starts a coroutine that clears the toast after
 * toastDuration, unless a newer toast has come since. The view also emits firstShown once and
 * publishes whether there is an image for the menu.
 */
#include "ContentView.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/GlassSurface.h"
#include "app/design/LocalImage.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Every status line is word-wrapped and selectable by mouse, differing only in style and colour.
QLabel* makeLine(QWidget* parent, TextStyle style, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setFont(Typography::font(style));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::setTextColor(label, colour);
    return label;
}

}  // namespace

ContentView::ContentView(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("ContentView"));
    // Auto-fill with the Window role set to DT::bg paints the view's background.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, DT::bg);
    setPalette(p);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);

    m_card = new GlassSurface(Shape::rounded(22), this);
    m_card->setBorder(DT::stroke, 1);
    m_card->setFixedWidth(560);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(24, 22, 24, 22);
    card->setSpacing(8);

    auto* title = makeLine(m_card, TextStyle::title, DT::text);
    title->setText(QStringLiteral("Kelmora Studio"));
    title->setFont(Typography::font(TextStyle::title, QFont::DemiBold));
    card->addWidget(title);

    m_engineLine = makeLine(m_card, TextStyle::body, DT::text);
    m_modelLine = makeLine(m_card, TextStyle::body, DT::text);
    m_projectLine = makeLine(m_card, TextStyle::body, DT::text);
    m_folderLine = makeLine(m_card, TextStyle::caption, DT::textDim);
    m_errorLine = makeLine(m_card, TextStyle::callout, DT::accent);
    for (QLabel* line : {m_engineLine, m_modelLine, m_projectLine, m_folderLine, m_errorLine})
        card->addWidget(line);

    m_latest = new LocalImage(m_card);
    m_latest->setCornerRadius(14);
    m_latest->setFixedHeight(280);
    m_latest->setAspectMode(Qt::KeepAspectRatio);
    card->addWidget(m_latest);

    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // The toast floats above everything else at the top centre.
    m_toastLabel = new QLabel(this);
    // The label is a direct child of the view, outside the layout, so placeToast positions it by
    // hand over the card.
    m_toastLabel->setObjectName(QStringLiteral("toast"));
    m_toastLabel->setFont(Typography::font(TextStyle::callout, QFont::Medium));
    m_toastLabel->setAlignment(Qt::AlignCenter);
    m_toastLabel->setWordWrap(true);
    m_toastLabel->setMaximumWidth(560);
    m_toastLabel->setStyleSheet(
        QStringLiteral("QLabel#toast { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 18px; padding: 10px 16px; }")
            .arg(DT::cardHi.name(QColor::HexArgb), DT::text.name(QColor::HexArgb),
                 DT::stroke.name(QColor::HexArgb)));
    auto* shadow = new QGraphicsDropShadowEffect(m_toastLabel);
    shadow->setColor(DT::black(0.3));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    m_toastLabel->setGraphicsEffect(shadow);
    // Hidden until setToast gives it text.
    m_toastLabel->hide();

    // On a model swap the connections are rebound first, so the refreshes that follow read and
    // listen to the new model.
    connect(&m_context, &AppContext::modelChanged, this, [this] {
        bindModel();
        updateStatus();
        updateMenuActions();
    });
    connect(&engine(), &EngineClient::onlineChanged, this, &ContentView::updateStatus);
    connect(&engine(), &EngineClient::dtModelsChanged, this, &ContentView::updateStatus);
    bindModel();
    updateStatus();
    updateMenuActions();
    setUpEngine();
}

ContentView::~ContentView() = default;

// ---- toast ------------------------------------------------------------------------------------

void ContentView::showToast(const QString& text) {
    setToast(text);
    // For example, toast A takes serial 1 and toast B, shown a second later, takes 2; when A's
    // timer wakes, 1 no longer matches and B keeps its full time.
    expireToast(++m_toastSerial);
}

QCoro::Task<> ContentView::expireToast(quint64 serial) {
    // The view may be destroyed while the coroutine sleeps; the QPointer turns null, and nothing
    // is touched then.
    QPointer<ContentView> self(this);
    auto clock = m_context.sharedClock();
    co_await clock->sleep(toastDuration);
    // Only this message's own timer may clear it; a newer message keeps its full time.
    if (self && self->m_toastSerial == serial) self->setToast(std::nullopt);
}

void ContentView::setToast(std::optional<QString> text) {
    // Repeating the same text returns here without relayout or signal, yet showToast has still
    // bumped the serial, so the visible toast gets a fresh full duration.
    if (m_toast == text) return;
    m_toast = std::move(text);
    m_toastLabel->setText(m_toast.value_or(QString()));
    m_toastLabel->setVisible(m_toast.has_value());
    placeToast();
    // Raised each time, so the toast stays above the card.
    m_toastLabel->raise();
    emit toastChanged();
}

void ContentView::placeToast() {
    if (!m_toast) return;
    // The width is the view width less 32, clamped to 120–560: a 400-wide view gives 368, a
    // 100-wide view 120, and an 800-wide view 560.
    const int width = qMin(560, qMax(120, this->width() - 32));
    // The toast then shrinks to its text's width plus 2 when the text is shorter.
    m_toastLabel->setFixedWidth(qMin(width, m_toastLabel->sizeHint().width() + 2));
    m_toastLabel->adjustSize();
    // The toast is centred horizontally, 16 pixels from the top.
    m_toastLabel->move((this->width() - m_toastLabel->width()) / 2, 16);
}

// ---- menu bar ---------------------------------------------------------------------------------

void ContentView::setMenuActions(AppMenuActions actions) {
    m_menuActions = std::move(actions);
    emit menuActionsChanged();
}

void ContentView::updateMenuActions() {
    // Until the canvas and the history grid arrive there is nothing to run from the menu; the
    // record still says whether there is an image.
    const bool hasImage = !model().history().isEmpty();
    // A signal goes out only when the image flag flips, not on every history change.
    if (hasImage == m_menuActions.hasImage) return;
    AppMenuActions actions = m_menuActions;
    actions.hasImage = hasImage;
    setMenuActions(std::move(actions));
}

// ---- status -----------------------------------------------------------------------------------

void ContentView::bindModel() {
    // Connections to the previous model are dropped so it no longer drives this view.
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* m = m_context.model().get();
    for (auto signal : {&StudioModel::historyChanged, &StudioModel::catalogChanged,
                        &StudioModel::engineModelsChanged, &StudioModel::selectedModelIDChanged,
                        &StudioModel::selectedProjectChanged, &StudioModel::lastErrorChanged,
                        &StudioModel::isGeneratingChanged})
        m_modelConnections.append(connect(m, signal, this, &ContentView::updateStatus));
    // History changes also refresh the menu's image flag.
    m_modelConnections.append(
        connect(m, &StudioModel::historyChanged, this, &ContentView::updateMenuActions));
}

void ContentView::updateStatus() {
    const StudioModel& m = model();
    const EngineClient& e = engine();
    // The engine counts as answering once its status or its model list came back.
    const bool answering = e.online() || !m.engineModels().isEmpty();
    m_engineLine->setText(
        answering ? QStringLiteral("Engine: answering · %1 checkpoints").arg(e.dtModels().size())
                  : QStringLiteral("Engine: not answering"));
    const auto selected = m.selectedModel();
    m_modelLine->setText(QStringLiteral("Model: %1 · %2 models (%3 from the engine)")
                             .arg(selected ? selected->displayName : QStringLiteral("none"))
                             .arg(m.effectiveCatalog().models().size())
                             .arg(m.engineModels().size()));
    const qsizetype images = m.history().size();
    m_projectLine->setText(
        QStringLiteral("Project: %1 · %2 %3")
            .arg(m.selectedProject())
            .arg(images)
            .arg(images == 1 ? QStringLiteral("image") : QStringLiteral("images")));
    m_folderLine->setText(m.service().store().root());
    // While generating, the line shows "Generating…" in place of any last error.
    m_errorLine->setText(m.isGenerating() ? QStringLiteral("Generating…")
                                          : m.lastError().value_or(QString()));
    // The error line takes no space when it has nothing to say.
    m_errorLine->setVisible(!m_errorLine->text().isEmpty());

    std::optional<QString> latest;
    // The history's first entry is shown; with no history the image is cleared and hidden.
    if (!m.history().isEmpty()) latest = m.imageURL(m.history().first());
    m_latest->setPath(latest.value_or(QString()));
    m_latest->setVisible(latest.has_value());
}

// ---- events -----------------------------------------------------------------------------------

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // firstShown fires only on the first show, not on later shows after a hide.
    if (m_shown) return;
    m_shown = true;
    emit firstShown();
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize re-centres the toast and re-clamps its width.
    placeToast();
}

}  // namespace kelmora
