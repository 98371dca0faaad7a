/*
 * Builds the sampler section as glass tabs over a caption, and binds the tabs both ways to the
 * studio model's scheduler. Picking a tab writes the scheduler, and a scheduler change moves the
 * selection.
 */
#include "SamplerControl.h"

#include <QBoxLayout>
#include <QLabel>

#include "ModelWatch.h"
#include "SettingsRules.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

SamplerControl::SamplerControl(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("samplerControl"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_tabs = new GlassTabs(this);
    m_tabs->setObjectName(QStringLiteral("samplerTabs"));
    QList<GlassTabs::Item> items;
    // One tab per entry in SettingsRules' sampler choices, with the choice's value carried as the
    // tab's data.
    for (const auto& [value, title] : SettingsRules::samplerChoices)
        items.append({QVariant(QString(value)), QString(title)});
    m_tabs->setItems(items);
    connect(m_tabs, &GlassTabs::activated, this,
            [this](const QVariant& value) { m_context.model().setScheduler(value.toString()); });
    column->addWidget(m_tabs);
    auto* caption = new QLabel(SettingsRules::samplerCaption, this);
    caption->setWordWrap(true);
    caption->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(caption, DT::textDim);
    column->addWidget(caption);

    ModelWatch::connect(context.app, this, {&StudioModel::schedulerChanged},
                        [this] { m_tabs->setSelection(m_context.model().scheduler()); });
    // Sets the starting selection, since the watch fires only on later changes.
    m_tabs->setSelection(context.model().scheduler());
}

}  // namespace kelmora
