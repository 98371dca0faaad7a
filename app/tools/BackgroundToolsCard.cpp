/*
 * Builds the card's three buttons and keeps their state current. Each click reads the featured
 * image at that moment and does nothing without one. Fast and AI call the window's action hooks,
 * while Replace only clears the prompt and sets the overlay item for the sheet. sync runs at
 * construction, when the featured image changes and when replaceBgBusy changes. It sets the
 * enabled state, the Replace tooltip and the spinner from those.
 */
#include "BackgroundToolsCard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ImageToolCardKit.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

BackgroundToolsCard::BackgroundToolsCard(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("backgroundToolsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* about =
        new QLabel(QStringLiteral("Cut the subject out, or set it on a scene you describe."), this);
    about->setWordWrap(true);
    about->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(about, DT::textDim);
    column->addWidget(about);

    auto* remove = new QHBoxLayout;
    remove->setContentsMargins(0, 0, 0, 0);
    remove->setSpacing(8);
    m_fast = toolcard::button(QStringLiteral("bolt.fill"), QStringLiteral("Fast (instant)"), this);
    m_fast->setObjectName(QStringLiteral("removeBgFast"));
    m_fast->setToolTip(QStringLiteral("Remove background on this computer"));
    connect(m_fast, &QPushButton::clicked, this, [this] {
        // The item is looked up at click time, so the click acts on whatever image is featured
        // now.
        if (const auto item = toolcard::featured(m_context))
            WindowActions::call(m_context.actions.removeBackground, *item);
    });
    remove->addWidget(m_fast);
    m_ai = toolcard::button(QStringLiteral("sparkles"), QStringLiteral("AI (best edges)"), this);
    m_ai->setObjectName(QStringLiteral("removeBgAI"));
    m_ai->setToolTip(QStringLiteral("Remove background with the engine's model"));
    connect(m_ai, &QPushButton::clicked, this, [this] {
        if (const auto item = toolcard::featured(m_context))
            WindowActions::call(m_context.actions.removeBackgroundAI, *item);
    });
    remove->addWidget(m_ai);
    column->addLayout(remove);

    m_replace = toolcard::button(QStringLiteral("photo.on.rectangle.angled"),
                                 QStringLiteral("Replace background…"), this);
    m_replace->setObjectName(QStringLiteral("replaceBg"));
    // A spinner at the button's right end while a replacement runs.
    auto* face = new QHBoxLayout(m_replace);
    face->setContentsMargins(0, 0, 9, 0);
    face->addStretch(1);
    m_spinner = new PhyllotaxisSpinner(12, m_replace, context.app.sharedClock());
    // Clicks on the spinner reach the button underneath.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addWidget(m_spinner, 0, Qt::AlignVCenter);
    connect(m_replace, &QPushButton::clicked, this, [this] {
        const auto item = toolcard::featured(m_context);
        if (!item) return;
        // As the image menu's entry: a fresh description for this image.
        m_context.state.tools().setReplaceBgPrompt(QString());
        m_context.state.overlays().setReplaceBgItem(*item);
    });
    column->addWidget(m_replace);

    toolcard::followFeatured(context, this, [this] { sync(); });
    connect(&context.state.tools(), &ToolsState::replaceBgBusyChanged, this,
            &BackgroundToolsCard::sync);
    sync();
}

void BackgroundToolsCard::sync() {
    const bool hasImage = toolcard::featured(m_context).has_value();
    const WindowActions& hooks = m_context.actions;
    // Fast and AI are enabled only with a featured image and a set hook; an unset hook keeps its
    // button disabled.
    m_fast->setEnabled(hasImage && bool(hooks.removeBackground));
    m_ai->setEnabled(hasImage && bool(hooks.removeBackgroundAI));
    const bool busy = m_context.state.tools().replaceBgBusy();
    // Without a registry the sheet counts as available. With one, Replace also needs the registry
    // to return a sheet.
    const bool hasSheet = !m_context.registry || bool(m_context.registry->replaceBackgroundSheet());
    // A running replacement disables Replace, so no second one starts from here.
    m_replace->setEnabled(hasImage && hasSheet && !busy);
    m_replace->setToolTip(busy ? QStringLiteral("A background replacement is running.")
                               : QStringLiteral("Keep the subject, generate a new scene"));
    // The spinner shows exactly while replaceBgBusy is true and hides again when it clears.
    m_spinner->setVisible(busy);
}

}  // namespace kelmora
