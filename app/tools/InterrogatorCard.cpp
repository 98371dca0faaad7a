/*
 * Builds the Interrogator card and keeps it in step with the tools state. The button asks the
 * window's Interrogation to describe the featured image. sync() recomputes the button's enabled
 * state, the spinner, the label text and colour, and the first-use note from two inputs: whether
 * an interrogation is running and whether a featured image exists. sync runs once on construction
 * and again whenever the running flag, the featured ID, the app's model or that model's history
 * changes.
 */
#include "InterrogatorCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Interrogation.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/design/WrapLabel.h"
#include "app/generate/GenerationRules.h"
#include "app/window/WindowContext.h"

namespace kelmora {

InterrogatorCard::InterrogatorCard(WindowContext& context, Interrogation& interrogation,
                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_interrogation(interrogation) {
    setObjectName(QStringLiteral("interrogatorCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Both texts wrap: the column's layouts ask their heights again and again while the
    // column settles (a history showing, its scroll bar coming), each kept once per width.
    auto* about = new WrapLabel(
        QStringLiteral("Analyzes an image and produces a prompt for similar generations."), this);
    about->setWordWrap(true);
    about->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(about, DT::textDim);
    column->addWidget(about);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("interrogate"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The prominent accent button; a muted accent while it cannot be pressed.
    const QColor accent = DT::accent;
    // The hover, pressed and disabled shades all derive from the accent: lighter(112),
    // darker(110), and the accent at 30% alpha with the stroke colour as its border. The colours
    // with alpha are written as #AARRGGBB so the style sheet keeps their transparency.
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255, 255, 255, 40);"
                       " border-radius: 8px; padding: 0; min-height: 28px; max-height: 28px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %4; border-color: %5; }")
            .arg(accent.name(), accent.lighter(112).name(), accent.darker(110).name(),
                 DT::alpha(accent, 0.3).name(QColor::HexArgb), DT::stroke.name(QColor::HexArgb)));
    // The label is a row of its own so the spinner can turn beside the text.
    auto* face = new QHBoxLayout(m_button);
    face->setContentsMargins(10, 0, 10, 0);
    face->setSpacing(6);
    face->addStretch(1);
    m_spinner = new PhyllotaxisSpinner(13, m_button, context.app.sharedClock());
    // The spinner and the label pass clicks through to the button beneath them, so pressing on the
    // text or the spinner still presses the button.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_label = new QLabel(m_button);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFont(Typography::font(TextStyle::callout, QFont::DemiBold));
    Theme::setTextColor(m_label, Qt::white);
    face->addWidget(m_label, 0, Qt::AlignVCenter);
    face->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, [this] { m_interrogation.interrogate(); });
    column->addWidget(m_button);

    m_note = new WrapLabel(
        QStringLiteral("The model downloads on first use (~1 GB), which can take a while."), this);
    m_note->setWordWrap(true);
    m_note->setFont(Typography::system(10));
    Theme::setTextColor(m_note, DT::textDim);
    column->addWidget(m_note);

    connect(&context.state.tools(), &ToolsState::interrogatingChanged, this,
            &InterrogatorCard::sync);
    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this,
            &InterrogatorCard::sync);
    // On a model switch, the history connection must move to the new model before the card is
    // re-synced against it.
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        bindModel();
        sync();
    });
    bindModel();
    sync();
}

void InterrogatorCard::bindModel() {
    // The old connection is dropped first so the previous model's historyChanged no longer calls
    // sync after a switch. On the first call the connection is empty and the disconnect does
    // nothing.
    disconnect(m_historyConnection);
    m_historyConnection = connect(m_context.app.model().get(), &StudioModel::historyChanged, this,
                                  &InterrogatorCard::sync);
}

void InterrogatorCard::sync() {
    const bool running = m_context.state.tools().interrogating();
    const bool hasImage = GenerationRules::featured(m_context).has_value();
    m_button->setEnabled(hasImage && !running);
    m_spinner->setVisible(running);
    m_label->setText(running ? QStringLiteral("Analyzing…") : QStringLiteral("Interrogate"));
    // While running, the button is disabled yet the label stays white. Only the idle disabled
    // case, with no featured image, dims the text to 35% of the text colour.
    Theme::setTextColor(
        m_label, m_button->isEnabled() || running ? QColor(Qt::white) : DT::alpha(DT::text, 0.35));
    m_note->setVisible(running);
}

}  // namespace kelmora
