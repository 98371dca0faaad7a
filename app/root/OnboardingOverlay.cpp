/*
 * Builds the first-run welcome card and decides when it is on screen. The constructor lays out a
 * logo, a title, an intro, one row per tourRows() entry, one button per starterChips() entry and
 * the two exit buttons. It then ties sync() to the didOnboard setting, to the sketch editor's
 * visibility and, when the parent is a ContentView, to its install sheet. sync() shows the layer
 * only when all three allow it, sizing it to the parent and centring the card through place().
 * Every button ends in setDidOnboard(true), except a starter chosen while the engine is not
 * online, which leaves the tour up and points to the engine instead.
 */
#include "OnboardingOverlay.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ContentView.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

// Built once, on the first call, as a function-local static; every later call returns the same
// list, so rows are laid out in this order.
const QList<OnboardingOverlay::TourRow>& OnboardingOverlay::tourRows() {
    static const QList<TourRow> rows = {
        {QStringLiteral("shippingbox.fill"), QStringLiteral("1 · Set up the engine"),
         QStringLiteral("First run installs the local engine (one-time ~530 MB, in-app — no "
                        "Terminal). Or add a cloud key and skip it.")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("Four studios"),
         QStringLiteral("Photo · Video · Audio · Product — switch with the logo at the top-left.")},
        {QStringLiteral("cube.fill"), QStringLiteral("Models"),
         QStringLiteral("Download from the Models tab; the catalog flags licence and RAM fit for "
                        "your computer.")},
        {QStringLiteral("key.fill"), QStringLiteral("Cloud keys"),
         QStringLiteral("Add fal / ElevenLabs keys in Preferences → Cloud Video & Voice and a "
                        "Civitai key in Civitai, for cloud video, voices and downloads.")},
        {QStringLiteral("keyboard"), QStringLiteral("Shortcuts"),
         QStringLiteral("Ctrl+↩ generate · Ctrl+S export · Shift+Ctrl+C copy · Ctrl+[ / Ctrl+] "
                        "history · Ctrl+0 fit.")},
    };
    return rows;
}

// The chips appear left to right in this order; each kitID is stored on its button as the "kitID"
// property and handed to chooseStarter when clicked.
const QList<OnboardingOverlay::StarterChip>& OnboardingOverlay::starterChips() {
    static const QList<StarterChip> chips = {
        {QStringLiteral("camera.aperture"), QStringLiteral("Real people"),
         QStringLiteral("pp-fast")},
        {QStringLiteral("bolt"), QStringLiteral("Quick ideas"), QStringLiteral("fc-rush")},
        {QStringLiteral("paintbrush.pointed"), QStringLiteral("Anime"), QStringLiteral("an-fast")},
    };
    return chips;
}

namespace {

// Plain text, so any markup-like characters in the words show as typed; word wrap lets the long
// tour lines break inside the card's fixed width.
QLabel* text(const QString& words, QFont font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(words, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    Theme::setTextColor(label, colour);
    return label;
}

}  // namespace

OnboardingOverlay::OnboardingOverlay(WindowContext& context, QWidget* parent)
    : DimmedLayer(0.6, parent), m_context(context) {
    setObjectName(QStringLiteral("onboarding"));
    OverlayCard::Look look;
    look.radius = 20;
    look.fill = DT::card;
    look.glass = false;
    look.shadow = DT::black(0.33);
    look.shadowOffset = QPointF(0, 0);
    m_card = new OverlayCard(look, this);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(30, 30, 30, 30);
    card->setSpacing(18);

    auto* logo = new QLabel(m_card);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(Icons::pixmap(QStringLiteral("camera.aperture"), 46, DT::accent));
    card->addWidget(logo);
    auto* title = text(QStringLiteral("Kelmora Studio"),
                       Typography::font(TextStyle::title, QFont::Bold), DT::text, m_card);
    title->setAlignment(Qt::AlignCenter);
    card->addWidget(title);
    auto* intro = text(QStringLiteral("A local + cloud studio for images, virtual influencers, "
                                      "video and audio. Two-minute tour:"),
                       Typography::font(TextStyle::callout), DT::textDim, m_card);
    intro->setAlignment(Qt::AlignCenter);
    card->addWidget(intro);

    auto* tour = new QVBoxLayout;
    tour->setContentsMargins(0, 4, 0, 4);
    tour->setSpacing(12);
    // Each row keeps its icon in a fixed 26×22 box aligned to the top, so a description that wraps
    // onto several lines leaves the icon beside its title.
    for (const TourRow& r : tourRows()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* icon = new QLabel(m_card);
        icon->setFixedSize(26, 22);
        icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        icon->setPixmap(Icons::pixmap(r.icon, 17, DT::accent));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(
            text(r.title, Typography::font(TextStyle::callout, QFont::Bold), DT::text, m_card));
        words->addWidget(text(r.text, Typography::font(TextStyle::caption), DT::textDim, m_card));
        row->addLayout(words, 1);
        tour->addLayout(row);
    }
    card->addLayout(tour);

    auto* starters = new QVBoxLayout;
    starters->setSpacing(7);
    starters->addWidget(text(QStringLiteral("What do you want to make first?"),
                             Typography::font(TextStyle::caption, QFont::Bold), DT::textDim,
                             m_card));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const StarterChip& c : starterChips()) {
        auto* chip = new QPushButton(c.title, m_card);
        chip->setObjectName(QStringLiteral("starterChip"));
        chip->setProperty("kitID", c.kitID);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(Icons::icon(c.icon, 11, DT::accent));
        chip->setFont(Typography::system(11, QFont::DemiBold));
        chip->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                           " border-radius: 13px; padding: 7px 10px; }")
                .arg(DT::accent.name(QColor::HexArgb),
                     DT::alpha(DT::accent, 0.14).name(QColor::HexArgb),
                     DT::alpha(DT::accent, 0.4).name(QColor::HexArgb)));
        PressableStyle(0.94).apply(chip);
        // The kit ID is copied out of the loop element so that the lambda holds its own string
        // rather than a reference to the loop variable.
        const QString kit = c.kitID;
        connect(chip, &QPushButton::clicked, this, [this, kit] { chooseStarter(kit); });
        chips->addWidget(chip);
    }
    // The trailing stretch keeps the chips packed to the left instead of spread across the row.
    chips->addStretch(1);
    starters->addLayout(chips);
    card->addLayout(starters);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* explore = new QPushButton(QStringLiteral("Explore first"), m_card);
    explore->setObjectName(QStringLiteral("exploreFirst"));
    explore->setMinimumHeight(34);
    connect(explore, &QPushButton::clicked, this, &OnboardingOverlay::exploreFirst);
    auto* engine = new QPushButton(QStringLiteral("Set up the engine"), m_card);
    engine->setObjectName(QStringLiteral("setUpEngine"));
    engine->setMinimumHeight(34);
    Theme::setAccentButton(engine);
    connect(engine, &QPushButton::clicked, this, &OnboardingOverlay::setUpEngine);
    // Both buttons get stretch factor 1, so they share the row's width equally.
    for (QPushButton* b : {explore, engine}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b, 1);
    }
    card->addLayout(buttons);

    // These connections make sync() run whenever any input to its decision changes.
    WindowSettings& settings = m_context.state.settings();
    connect(&settings, &WindowSettings::didOnboardChanged, this, &OnboardingOverlay::sync);
    connect(&m_context.state.overlays(), &OverlayState::showSketchChanged, this,
            &OnboardingOverlay::sync);
    // The engine installer sheet opens under this layer: the card steps aside while it is up.
    if (auto* view = qobject_cast<ContentView*>(parent))
        connect(view, &ContentView::showInstallerChanged, this, &OnboardingOverlay::sync);
    // Applies the current state once at construction, since none of the signals above has fired
    // yet.
    sync();
}

void OnboardingOverlay::chooseStarter(const QString& kitID) {
    // Every starter sets up a local model, which only the engine can fetch: without it the
    // choice would fail after the tour had gone for good. Say so and lead to the engine's
    // set-up; the tour stays, so the starter can be chosen again once the engine answers.
    if (!m_context.engine().online()) {
        // An existing engine file means the engine is installed but not answering, so it is
        // started; otherwise the install sheet opens. If the parent is not a ContentView, only the
        // toast appears.
        const bool installed = QFileInfo::exists(m_context.engineProcess.resolvedEnginePath());
        m_context.showToast(installed ? engineOfflineText : engineMissingText);
        if (installed)
            m_context.startEngine();
        else if (auto* view = qobject_cast<ContentView*>(parentWidget()))
            view->setShowInstaller(true);
        return;
    }
    // Marking the tour as seen emits didOnboardChanged, so sync() hides this layer before the kit
    // is started.
    m_context.state.settings().setDidOnboard(true);
    // The home screen's cases decide: apply a ready kit, else ask to set it up.
    WindowActions::call(m_context.actions.startKit, kitID);
}

void OnboardingOverlay::exploreFirst() {
    m_context.state.settings().setDidOnboard(true);
}

// Sets didOnboard first so that the tour is gone for good; when the install sheet later closes,
// sync() keeps the layer hidden.
void OnboardingOverlay::setUpEngine() {
    m_context.state.settings().setDidOnboard(true);
    if (auto* view = qobject_cast<ContentView*>(parentWidget())) view->setShowInstaller(true);
}

// Example: with didOnboard false and the sketch editor closed, opening the install sheet hides the
// card; closing it emits showInstallerChanged and the card shows again.
void OnboardingOverlay::sync() {
    const auto* view = qobject_cast<const ContentView*>(parentWidget());
    const bool shown = !m_context.state.settings().didOnboard() &&
                       !m_context.state.overlays().showSketch() &&
                       !(view && view->showInstaller());
    if (shown) {
        // Covers the whole parent so the dimmed backdrop spans the window; with no parent the
        // layer keeps its own rectangle.
        setGeometry(parentWidget() ? parentWidget()->rect() : rect());
        place();
        // The window keeps the layers in their order; showing one never lifts it.
        show();
    } else {
        hide();
    }
}

// The card's width is cardWidth plus a shadow margin on each side, and its height comes from its
// contents. It is then centred: a 500-pixel-wide card in a 1000-pixel-wide layer lands at x 250.
void OnboardingOverlay::place() {
    m_card->setFixedWidth(cardWidth + 2 * OverlayCard::shadowMargin);
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

// Re-centres the card after the base class has handled the new size.
void OnboardingOverlay::resizeEvent(QResizeEvent* event) {
    DimmedLayer::resizeEvent(event);
    place();
}

}  // namespace kelmora
