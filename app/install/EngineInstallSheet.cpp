/*
 * Shows the engine installer's progress in a modal sheet and maps each installer phase to visible
 * parts and buttons. `refresh` runs on every `phaseChanged`: it decides the spiral or checkmark,
 * the progress bar, the status colour, the tip box and which buttons show. One application-wide
 * timer rotates the tips and ticks only while some sheet is shown; each sheet registers through
 * `listenToTips`. Return and Escape press the visible forward button or the visible cancel-type
 * button. Later, Start the engine and the window's close button all go through callbacks, with
 * `m_closing` guarding against reentry.
 */
#include "EngineInstallSheet.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/LiftEffect.h"
#include "app/design/PhyllotaxisView.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

using Kind = EngineInstaller::Phase::Kind;

constexpr int kWidth = 430;
constexpr int kMargin = 28;
constexpr int kSpacing = 16;
constexpr int kBarWidth = 330;
constexpr int kTipWidth = 340;
constexpr int kTipHeight = 34;
// The bar counts in thousandths, so a fraction of 0.4567 shows as 457.
constexpr int kBarSteps = 1000;

QLabel* centredLabel(QWidget* parent, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    Theme::setTextColor(label, colour);
    return label;
}

}  // namespace

// Built once on first call and shared by every sheet.
const QStringList& EngineInstallSheet::tips() {
    static const QStringList list{
        QStringLiteral("Dudored Ovuzed keeps one character consistent across shots and outfits."),
        QStringLiteral(
            "Video Studio turns a still photo into motion, with voiceover and subtitles."),
        QStringLiteral("Audio Studio does text-to-speech, voice cloning and sound effects."),
        QStringLiteral(
            "The Models tab flags licence and RAM fit for your computer before you download."),
        QStringLiteral("Everything runs locally — no account, and nothing leaves your computer."),
    };
    return list;
}

namespace {

// The tip timer every sheet shares and the count of sheets on screen it ticks for: it runs only
// while there is one, so a closed sheet leaves nothing ticking behind it.
class SheetTips : public QObject {
public:
    explicit SheetTips(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
        m_timer->setInterval(EngineInstallSheet::tipIntervalMs);
        m_timer->setTimerType(Qt::CoarseTimer);
    }

    QTimer* timer() const { return m_timer; }

    // The first sheet on screen starts the timer; the last one to go stops it.
    void sheetShown(bool shown) {
        // Each sheet calls this at most once per state, because `listenToTips` skips repeats, so
        // the count stays balanced.
        m_shown += shown ? 1 : -1;
        // `start` on an active timer would restart its interval, so a second sheet leaves the
        // running timer as it is.
        if (m_shown > 0 && !m_timer->isActive())
            m_timer->start();
        else if (m_shown == 0)
            m_timer->stop();
    }

    // Made on first use and owned by the application.
    static SheetTips* shared() {
        // The QPointer becomes null if the application deletes the object, and a later call then
        // makes a new one.
        static QPointer<SheetTips> tips;
        if (!tips) tips = new SheetTips(QCoreApplication::instance());
        return tips;
    }

private:
    QTimer* m_timer;
    int m_shown = 0;
};

}  // namespace

QTimer* EngineInstallSheet::tipTimer() {
    return SheetTips::shared()->timer();
}

void EngineInstallSheet::listenToTips(bool listen) {
    // Show, hide and the destructor can each call this; the flag makes a sheet count once, so
    // hiding and then destroying it lowers the count only once.
    if (m_listening == listen) return;
    m_listening = listen;
    SheetTips::shared()->sheetShown(listen);
}

double EngineInstallSheet::progressValue(const EngineInstaller::Phase& phase) {
    switch (phase.kind) {
        case Kind::downloading:
            // A download fraction outside 0…1 is clamped (1.2 shows as full). Verifying holds at
            // 0.98, and every other kind counts as complete.
            return std::clamp(phase.fraction, 0.0, 1.0);
        case Kind::verifying:
            return 0.98;
        default:
            return 1.0;
    }
}

EngineInstallSheet::EngineInstallSheet(EngineInstaller& installer, std::function<void()> onClose,
                                       std::function<void()> onInstalled, int tipIndex,
                                       QWidget* parent)
    : QDialog(parent),
      m_installer(installer),
      m_onClose(std::move(onClose)),
      m_onInstalled(std::move(onInstalled)),
      m_tipIndex(((tipIndex % tipCount) + tipCount) % tipCount) {
    setObjectName(QStringLiteral("EngineInstallSheet"));
    setWindowTitle(QStringLiteral("Set up the local engine"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, DT::panel);
    setPalette(p);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);
    column->setAlignment(Qt::AlignHCenter);

    m_spiral = new PhyllotaxisView(1.0, 110, this);
    m_spiral->setFixedSize(m_spiral->sizeHint());
    // The spiral is dimmed to 0.55 through this effect when nothing runs.
    m_spiralFade = new QGraphicsOpacityEffect(m_spiral);
    m_spiral->setGraphicsEffect(m_spiralFade);
    column->addWidget(m_spiral, 0, Qt::AlignHCenter);
    m_check = new SymbolView(QStringLiteral("checkmark.circle.fill"), 40, DT::green, this);
    m_check->setFixedSize(m_check->sizeHint());
    column->addWidget(m_check, 0, Qt::AlignHCenter);

    auto* title =
        centredLabel(this, Typography::font(TextStyle::title3, QFont::DemiBold), DT::text);
    title->setText(QStringLiteral("Set up the local engine"));
    column->addWidget(title);

    auto* description = centredLabel(this, Typography::font(TextStyle::callout), DT::textDim);
    description->setText(QStringLiteral("A one-time ") + QStringLiteral("~530 MB") +
                         QStringLiteral(" download installs everything the app needs to run on "
                                        "your computer — no Terminal, no package manager, no "
                                        "extra tools."));
    column->addWidget(description);

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(kBarWidth, 6);
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(DT::white(0.1).name(QColor::HexArgb), DT::accent.name(QColor::HexArgb)));
    column->addWidget(m_bar, 0, Qt::AlignHCenter);

    m_status = centredLabel(this, Typography::font(TextStyle::caption), DT::textDim);
    m_status->setObjectName(QStringLiteral("status"));
    column->addWidget(m_status);

    // The tip sits in a fixed box so that a longer or shorter tip never moves the buttons.
    m_tipBox = new QWidget(this);
    m_tipBox->setFixedSize(kTipWidth, kTipHeight);
    auto* tipLayout = new QVBoxLayout(m_tipBox);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    m_tip = centredLabel(m_tipBox, Typography::font(TextStyle::caption), DT::textDim);
    tipLayout->addWidget(m_tip, 0, Qt::AlignTop);
    m_tipOpacity = new QGraphicsOpacityEffect(m_tip);
    m_tipOpacity->setOpacity(1.0);
    m_tip->setGraphicsEffect(m_tipOpacity);
    // Each tip change replays this fade from transparent to opaque.
    m_fade = new QPropertyAnimation(m_tipOpacity, "opacity", this);
    m_fade->setDuration(tipFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    column->addWidget(m_tipBox, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto add = [&](const QString& text) {
        QPushButton* b = addButton(text);
        buttons->addWidget(b);
        return b;
    };
    m_install = add(QStringLiteral("Install"));
    m_retry = add(QStringLiteral("Try again"));
    m_startEngine = add(QStringLiteral("Start the engine"));
    m_cancel = add(QStringLiteral("Cancel"));
    m_later = add(QStringLiteral("Later"));
    buttons->addStretch(1);
    for (QPushButton* b : {m_install, m_retry, m_startEngine}) Theme::setAccentButton(b);

    // Install and Try again both start the installer; the sheet then follows it only through
    // `phaseChanged`.
    connect(m_install, &QPushButton::clicked, this, [this] { m_installer.start(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { m_installer.start(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_installer.cancel(); });
    connect(m_later, &QPushButton::clicked, this, [this] {
        // If the callback closes the window, `closeEvent` sees the flag and does not call
        // `onClose` a second time.
        m_closing = true;
        if (m_onClose) m_onClose();
        m_closing = false;
    });
    connect(m_startEngine, &QPushButton::clicked, this, [this] {
        m_closing = true;
        if (m_onInstalled) m_onInstalled();
        m_closing = false;
    });

    connect(&m_installer, &EngineInstaller::phaseChanged, this, &EngineInstallSheet::refresh);
    // Every sheet hears the shared tick and advances its own tip.
    connect(tipTimer(), &QTimer::timeout, this, &EngineInstallSheet::advanceTip);
    m_tip->setText(tips().at(m_tipIndex));
    // Sets the parts for the installer's current phase before the sheet is first shown.
    refresh();
}

QPushButton* EngineInstallSheet::addButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setMinimumHeight(32);
    button->setFont(Typography::font(TextStyle::body, QFont::Medium));
    // Return and Escape are the sheet's own business (keyPressEvent), whatever has the focus.
    button->setAutoDefault(false);
    PressableStyle().apply(button);
    return button;
}

void EngineInstallSheet::refresh() {
    const EngineInstaller::Phase phase = m_installer.phase();
    const bool busy = phase.isBusy();
    const double value = progressValue(phase);

    // The checkmark replaces the spiral only when the phase is done.
    m_check->setVisible(phase.kind == Kind::done);
    m_spiral->setVisible(phase.kind != Kind::done);
    // When nothing runs the spiral shows as full.
    m_spiral->setProgress(busy ? value : 1.0);
    m_spiralFade->setOpacity(busy ? 1.0 : 0.55);

    m_bar->setVisible(busy);
    // For verifying, 0.98 becomes 980 of 1000.
    m_bar->setValue(int(std::lround(value * kBarSteps)));

    m_status->setText(m_installer.statusLine());
    Theme::setTextColor(m_status, phase.kind == Kind::failed ? DT::orange : DT::textDim);

    m_tipBox->setVisible(busy);

    // Install, Try again and Start the engine each depend on a different phase kind, so at most
    // one of them shows.
    m_install->setVisible(phase.kind == Kind::idle);
    m_retry->setVisible(phase.kind == Kind::failed);
    m_later->setVisible(phase.kind == Kind::idle || phase.kind == Kind::failed);
    m_cancel->setVisible(busy);
    m_startEngine->setVisible(phase.kind == Kind::done);
    // Parts appear and disappear with each phase; the width is fixed, so only the height follows.
    adjustSize();
}

void EngineInstallSheet::advanceTip() {
    // The tip box shows only while busy; otherwise the shared tick is ignored and the index stays
    // put.
    if (!m_tipBox->isVisibleTo(this)) return;
    m_tipIndex = (m_tipIndex + 1) % tipCount;
    m_tip->setText(tips().at(m_tipIndex));
    // Stopping first restarts the fade from transparent even when the previous fade has not
    // finished.
    m_fade->stop();
    m_fade->start();
}

QList<QPushButton*> EngineInstallSheet::visibleButtons() const {
    QList<QPushButton*> out;
    for (QPushButton* b : {m_install, m_retry, m_startEngine, m_cancel, m_later})
        if (b->isVisibleTo(this)) out.append(b);
    return out;
}

// Return presses whichever forward button the phase shows, or nothing when none does.
QPushButton* EngineInstallSheet::defaultButton() const {
    for (QPushButton* b : {m_install, m_retry, m_startEngine})
        if (b->isVisibleTo(this)) return b;
    return nullptr;
}

// Cancel shows while busy and Later when idle or failed; when the phase is done neither shows, and
// Escape does nothing.
QPushButton* EngineInstallSheet::cancelButton() const {
    for (QPushButton* b : {m_cancel, m_later})
        if (b->isVisibleTo(this)) return b;
    return nullptr;
}

void EngineInstallSheet::keyPressEvent(QKeyEvent* event) {
    QPushButton* target = nullptr;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        target = defaultButton();
    else if (event->key() == Qt::Key_Escape)
        target = cancelButton();
    else
        return QDialog::keyPressEvent(event);
    // Return, Enter and Escape are accepted even with no target, so QDialog's own Escape handling,
    // which would close the sheet, never runs.
    if (target) target->click();
    event->accept();
}

EngineInstallSheet::~EngineInstallSheet() {
    // A sheet destroyed while shown still gives back its place in the count, so the timer can
    // stop.
    listenToTips(false);
}

void EngineInstallSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    listenToTips(true);
}

void EngineInstallSheet::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hiding stops this sheet's part in the tip ticking; the next `showEvent` restores it.
    listenToTips(false);
}

void EngineInstallSheet::closeEvent(QCloseEvent* event) {
    // Closing the window's frame is "Later": the installer keeps its phase, and a download
    // under way goes on, so the next showing picks it up.
    if (!m_closing && m_onClose) {
        // Prevents a second `onClose` when the callback itself closes the window, and skips it
        // when Later or Start the engine is already closing the sheet.
        m_closing = true;
        m_onClose();
        m_closing = false;
    }
    QDialog::closeEvent(event);
}

}  // namespace kelmora
