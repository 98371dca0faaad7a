/*
 * Builds the glass card on the home page where a prompt is typed and generation is started. The
 * field and the StudioModel prompt mirror each other: typing writes the model, and model changes
 * from elsewhere are written back only when they differ, so no loop forms. Window settings drive
 * the photoreal, speed and cases buttons through syncSettings, and bindModel reconnects to
 * whichever StudioModel the app currently holds. The speed and cases menus are popovers made on
 * first use and reused afterwards, a second click on their button closes them, and choosing a row
 * or submitting dismisses them and hands the work to window actions.
 */
#include "HomeComposer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "HomeComposerMenus.h"
#include "HomeNavigation.h"
#include "HomeComposerParts.h"
#include "HomeComposerRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Popover.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/generate/GenerationRules.h"
#include "app/library/ModelMenu.h"
#include "app/window/HoverTag.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/installer/EngineProcess.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// Card metrics shared by the layout margins and the painted shape.
constexpr qreal cardRadius = 18;
constexpr QMargins cardPadding{16, 12, 16, 12};
constexpr int rowSpacing = 12;
// The prompt keeps at least this much room when the window is narrow; the cases and model
// captions give way first.
constexpr int fieldMinimumWidth = 120;
// The popover's shadow margin and arrow around its content.
constexpr int popoverChrome = 28;
// Space kept between an opened popover and the host's edge, added to popoverChrome when measuring
// room.
constexpr int popoverEdgeRoom = 8;

}  // namespace

HomeComposer::HomeComposer(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("homeComposer"));
    // Fixed vertically: the card keeps its size hint height whatever the page offers.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(cardPadding);
    row->setSpacing(rowSpacing);

    auto* spark = new SymbolView(QStringLiteral("sparkles"), 16, DT::accent, this);
    m_field = new HomeComposerField(this);
    m_field->setMinimumWidth(fieldMinimumWidth);
    m_photoreal =
        new HomeComposerSymbolButton(QStringLiteral("camera.aperture"), 15, {26, 26}, this);
    m_photoreal->setObjectName(QStringLiteral("homeComposerPhotoreal"));
    m_photoreal->setAccessibleName(QStringLiteral("Photoreal boost"));
    m_speed = new HomeComposerSymbolButton(QStringLiteral("bolt"), 15, {24, 26}, this);
    m_speed->setObjectName(QStringLiteral("homeComposerSpeed"));
    m_speed->setAccessibleName(QStringLiteral("Fast mode"));
    m_cases = new HomeComposerCasesButton(this);
    m_model = new HomeComposerModelButton(this);
    m_model->setToolTip(composer::modelHelp());
    m_generate = new HomeComposerGenerateButton(this);

    row->addWidget(spark, 0, Qt::AlignVCenter);
    // Only the field stretches; every button keeps its own width.
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_photoreal, m_speed, m_cases, m_model, m_generate})
        row->addWidget(w, 0, Qt::AlignVCenter);

    connect(m_field, &QTextEdit::textChanged, this, [this] {
        const QString text = m_field->toPlainText();
        // The comparison stops the write when the text already equals the model's prompt, as
        // happens when syncPrompt has just filled the field.
        if (text != m_context.model().prompt()) m_context.model().setPrompt(text);
    });
    connect(m_field, &HomeComposerField::submitted, this, &HomeComposer::submit);
    connect(m_generate, &QAbstractButton::clicked, this, &HomeComposer::submit);
    connect(m_photoreal, &QAbstractButton::clicked, this, [this] {
        // The button only flips the setting; its look follows from photorealBoostChanged and
        // syncSettings.
        WindowSettings& settings = m_context.state.settings();
        settings.setPhotorealBoost(!settings.photorealBoost());
    });
    connect(m_speed, &QAbstractButton::clicked, this, &HomeComposer::openSpeedMenu);
    connect(m_cases, &QAbstractButton::clicked, this, &HomeComposer::openCasesMenu);
    connect(m_model, &QAbstractButton::clicked, this, &HomeComposer::openModelMenu);

    WindowSettings& settings = context.state.settings();
    connect(&settings, &WindowSettings::photorealBoostChanged, this, &HomeComposer::syncSettings);
    connect(&settings, &WindowSettings::fastModeChanged, this, &HomeComposer::syncSettings);
    connect(&settings, &WindowSettings::activeCaseLabelChanged, this, &HomeComposer::syncSettings);
    connect(&context.state.generation(), &GenerationState::fastDownloadingChanged, this,
            &HomeComposer::syncSettings);
    connect(&context.app, &AppContext::modelChanged, this, &HomeComposer::bindModel);
    // A download ending while the cases menu is open changes its rows' readiness.
    const auto refreshCases = [this] {
        if (m_casesMenu && m_casesMenu->isVisible()) showCasesMenu();
    };
    connect(&context.engine(), &EngineClient::dtModelsChanged, this, refreshCases);
    connect(&context.engineProcess, &EngineProcess::fastTiersChanged, this, refreshCases);
    bindModel();
    syncSettings();
}

void HomeComposer::bindModel() {
    // Connections to the previous model are dropped first, so a replaced StudioModel no longer
    // drives the field or caption.
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* model = m_context.app.model().get();
    // The pointer comes from the app on each call, which is why bindModel runs again on
    // modelChanged.
    m_modelConnections
        << connect(model, &StudioModel::promptChanged, this, &HomeComposer::syncPrompt)
        << connect(model, &StudioModel::selectedModelIDChanged, this, &HomeComposer::syncModel)
        << connect(model, &StudioModel::catalogChanged, this, &HomeComposer::syncModel)
        << connect(model, &StudioModel::engineModelsChanged, this, &HomeComposer::syncModel);
    syncPrompt();
    syncModel();
}

void HomeComposer::syncPrompt() {
    const QString prompt = m_context.model().prompt();
    // Typing already wrote the text; only a change from elsewhere (a blueprint, the rail's Home
    // button, another window part) is put back into the field.
    if (m_field->toPlainText() != prompt) {
        m_field->setPlainText(prompt);
        // The cursor goes to the end so typing carries on after the new text.
        m_field->moveCursor(QTextCursor::End);
    }
    // The generate button is enabled only for a prompt that isBlank does not reject.
    m_generate->setEnabled(!composer::isBlank(prompt));
}

void HomeComposer::syncSettings() {
    const WindowSettings& settings = m_context.state.settings();
    const composer::ControlLook photo = composer::photorealLook(settings.photorealBoost());
    m_photoreal->setTint(photo.tint);
    m_photoreal->setToolTip(photo.help);
    HoverTag::apply(m_photoreal, photo.tag.value_or(QString()), photo.tint);

    const composer::ControlLook speed = composer::speedLook(settings.fastMode());
    // The speed symbol comes from GenerationRules with the whole context, so the download state
    // from fastDownloadingChanged can change it too.
    m_speed->setSymbol(GenerationRules::fastIconName(m_context));
    m_speed->setTint(speed.tint);
    m_speed->setToolTip(speed.help);
    HoverTag::apply(m_speed, speed.tag.value_or(QString()), speed.tint);

    const composer::ControlLook cases = composer::casesLook(settings.activeCaseLabel());
    m_cases->setCaption(composer::casesCaption(settings.activeCaseLabel()));
    m_cases->setTint(cases.tint);
    m_cases->setToolTip(cases.help);
}

void HomeComposer::syncModel() {
    m_model->setCaption(composer::modelCaption(m_context.model().selectedModel()));
}

// Both open menus close before entering the studio, so none stays open over the canvas.
void HomeComposer::submit() {
    if (m_speedMenu) m_speedMenu->dismiss();
    if (m_casesMenu) m_casesMenu->dismiss();
    enterStudio(m_context, std::nullopt, true);
}

Popover* HomeComposer::makePopover(const QString& name) {
    // The popover lives in the host that Popover::hostFor picks for this card, and showCasesMenu
    // measures its room against that host.
    auto* popover = new Popover(Popover::hostFor(this));
    popover->setObjectName(name);
    return popover;
}

void HomeComposer::openSpeedMenu() {
    // A second click on the button closes the menu it opened.
    if (m_speedMenu && m_speedMenu->isVisible()) {
        m_speedMenu->dismiss();
        return;
    }
    if (!m_speedMenu) m_speedMenu = makePopover(QStringLiteral("homeComposerSpeedMenu"));
    // A new list is built on each opening, so its rows reflect the current mode.
    auto* list = new HomeComposerSpeedList;
    connect(list, &HomeComposerSpeedList::chosen, this, &HomeComposer::chooseSpeed);
    m_speedMenu->setContent(list);
    m_speedMenu->setContentWidth(HomeComposerSpeedList::width);
    // The keys start on the mode in use.
    m_speedMenu->setMenuKeys(list->row(m_context.state.settings().fastMode()));
    m_speedMenu->showFor(m_speed, Popover::Edge::below);
}

void HomeComposer::openCasesMenu() {
    if (m_casesMenu && m_casesMenu->isVisible()) {
        m_casesMenu->dismiss();
        return;
    }
    if (!m_casesMenu) m_casesMenu = makePopover(QStringLiteral("homeComposerCasesMenu"));
    showCasesMenu();
}

void HomeComposer::showCasesMenu() {
    // Opens on the side with more room, and scrolls when even that is too short.
    QWidget* host = m_casesMenu->parentWidget();
    const QRect anchor(m_cases->mapTo(host, QPoint(0, 0)), m_cases->size());
    // Example: in a host 800 px tall with the button at y 470–500, below is 800 − 500 − 28 − 8 =
    // 264 and above is 470 − 36 = 434.
    const int below = host->height() - anchor.bottom() - popoverChrome - popoverEdgeRoom;
    const int above = anchor.top() - popoverChrome - popoverEdgeRoom;
    const QList<composer::CaseMenuSection> sections =
        composer::casesMenu(m_context.engine().dtModels(), m_context.engineProcess.fastTiers());
    // Measured with no height cap to learn its full height, then thrown away.
    auto* probe = new HomeComposerCasesList(sections, QWIDGETSIZE_MAX);
    const int natural = probe->sizeHint().height();
    delete probe;
    // With 300 px of rows, 300 > 264 and 264 < 434, so the menu opens above, capped at 434 and
    // scrolling past that.
    const bool openBelow = natural <= below || below >= above;
    // Made again while open (the engine's lists changed), it keeps the keys on the same kit.
    QString kitWithKeys;
    // The keys stay on a row only when focus is inside this menu; otherwise kitWithKeys stays
    // empty.
    if (auto* focused = qobject_cast<HomeComposerMenuRow*>(QApplication::focusWidget());
        focused && m_casesMenu->isAncestorOf(focused))
        kitWithKeys = focused->choice();
    auto* list = new HomeComposerCasesList(sections, openBelow ? below : above);
    connect(list, &HomeComposerCasesList::chosen, this, &HomeComposer::chooseKit);
    m_casesMenu->setContent(list);
    m_casesMenu->setMenuKeys(list->row(kitWithKeys));
    m_casesMenu->setContentWidth(HomeComposerCasesList::width);
    m_casesMenu->showFor(m_cases, openBelow ? Popover::Edge::below : Popover::Edge::above);
}

void HomeComposer::openModelMenu() {
    // Made once and kept; the lambdas read the model and the privacy state on each use, so a
    // replaced model is still the one shown.
    if (!m_modelMenu) {
        WindowContext& context = m_context;
        m_modelMenu =
            new ModelMenu([&context]() -> StudioModel& { return context.model(); },
                          [&context] { return context.state.privacy().unlocked(); }, this);
    }
    // Opens 4 px under the model button, in global coordinates.
    m_modelMenu->popup(m_model->mapToGlobal(QPoint(0, m_model->height() + 4)));
}

void HomeComposer::chooseSpeed(const QString& mode) {
    if (m_speedMenu) m_speedMenu->dismiss();
    // The mode goes to the window's selectFastMode action rather than straight to settings; the
    // button's look then follows through syncSettings.
    WindowActions::call(m_context.actions.selectFastMode, mode);
}

void HomeComposer::chooseKit(const QString& kitID) {
    if (m_casesMenu) m_casesMenu->dismiss();
    // Applies a ready kit at once; one that needs downloads asks "Set up this mode?" first.
    WindowActions::call(m_context.actions.startKit, kitID);
}

void HomeComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::rounded(cardRadius);
    Glass::fillShape(p, r, shape, DT::card);
    Glass::paintInnerBorder(p, r, shape, DT::white(0.1), 1);
}

void HomeComposer::mousePressEvent(QMouseEvent* event) {
    // The card around the field is part of it: a click anywhere on it starts typing.
    if (event->button() == Qt::LeftButton) m_field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

}  // namespace kelmora
