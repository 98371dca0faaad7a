/*
 * Lays out one LoRA file's row from its own copy of the LoRAFile and turns each control's click or
 * slider move into a signal of its own, without touching any model. The owner pushes state back
 * in: setOn changes the switch's symbol and colour and shows or hides the weight slider, and
 * setMismatch shows or hides the family warning. The NSFW badge, icon and tooltip are set only at
 * construction, so a change of mark needs a new row, which LoraList supplies by rebuilding.
 */
#include "LoraRow.h"

#include <QBoxLayout>
#include <QLabel>

#include "IconButton.h"
#include "LoraSelection.h"
#include "SettingsRules.h"
#include "SliderRow.h"
#include "app/design/DT.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

LoraRow::LoraRow(const LoRAFile& lora, bool nsfw, QWidget* parent) : QWidget(parent), m_lora(lora) {
    setObjectName(QStringLiteral("loraRow"));
    setProperty("file", lora.file);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // Starts in the off look; the real state comes only from setOn.
    m_switch = new IconButton(QStringLiteral("circle"), 14, DT::textDim, this);
    m_switch->setObjectName(QStringLiteral("loraSwitch"));
    // The switch is an icon with no text, so the file name is what it is announced by.
    m_switch->setAccessibleName(lora.file);
    line->addWidget(m_switch);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(4);
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("loraName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(Typography::font(TextStyle::caption2));
    // An ignored horizontal hint lets a long file name give way to the size, mark and delete
    // buttons instead of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(lora.file);
    name->setToolTip(lora.file);
    Theme::setTextColor(name, DT::text);
    nameLine->addWidget(name, 1);
    m_badge = new QLabel(QStringLiteral("18+"), this);
    m_badge->setObjectName(QStringLiteral("nsfwBadge"));
    m_badge->setFont(Typography::system(7, QFont::Bold));
    m_badge->setContentsMargins(3, 0, 3, 0);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel#nsfwBadge { color: %1; background: %2; "
                       "border-radius: 3px; }")
            .arg(DT::red.name(QColor::HexArgb), DT::alpha(DT::red, 0.18).name(QColor::HexArgb)));
    // Fixed for the row's lifetime; nothing later changes the badge.
    m_badge->setVisible(nsfw);
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nameLine->addWidget(m_badge, 0, Qt::AlignVCenter);
    names->addLayout(nameLine);
    // The base line exists only for a file with a known family, so such rows are one line shorter.
    if (lora.base) {
        auto* base = new QLabel(QStringLiteral("Base: ") + *lora.base, this);
        base->setObjectName(QStringLiteral("loraBase"));
        base->setTextFormat(Qt::PlainText);
        base->setFont(Typography::system(10));
        Theme::setTextColor(base, DT::blue);
        names->addWidget(base);
    }
    line->addLayout(names, 1);

    auto* size = new QLabel(QString::number(lora.sizeMB) + QStringLiteral(" MB"), this);
    size->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(size, DT::textDim);
    line->addWidget(size);
    // Icon, colour and tooltip all follow the nsfw value given at construction.
    m_nsfw = new IconButton(LoraSelection::nsfwIcon(nsfw), 12, nsfw ? DT::red : DT::textDim, this);
    m_nsfw->setObjectName(QStringLiteral("loraNsfw"));
    m_nsfw->setToolTip(LoraSelection::nsfwTooltip(nsfw));
    m_nsfw->setAccessibleName(LoraSelection::nsfwTooltip(nsfw));
    line->addWidget(m_nsfw);
    m_delete = new IconButton(QStringLiteral("trash"), 12, DT::textDim, this);
    m_delete->setObjectName(QStringLiteral("loraDelete"));
    m_delete->setToolTip(QStringLiteral("Delete"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    line->addWidget(m_delete);
    column->addLayout(line);

    m_mismatchRow = new QWidget(this);
    auto* warning = new QHBoxLayout(m_mismatchRow);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(4);
    warning->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 10,
                                      DT::orange, m_mismatchRow),
                       0, Qt::AlignTop);
    m_mismatch = new QLabel(m_mismatchRow);
    m_mismatch->setObjectName(QStringLiteral("loraMismatch"));
    m_mismatch->setWordWrap(true);
    m_mismatch->setFont(Typography::system(10));
    Theme::setTextColor(m_mismatch, DT::orange);
    warning->addWidget(m_mismatch, 1);
    // Hidden until setMismatch receives text.
    m_mismatchRow->hide();
    column->addWidget(m_mismatchRow);

    m_weight =
        new SliderRow(QStringLiteral("Weight"), LoraSelection::minWeight, LoraSelection::maxWeight,
                      LoraSelection::weightStep, DT::blue, &SettingsRules::twoDecimals, this);
    m_weight->setObjectName(QStringLiteral("loraWeight"));
    // Hidden until setOn switches the row on.
    m_weight->hide();
    column->addWidget(m_weight);

    // The click only emits toggled; the switch's look changes only when the owner calls setOn with
    // the model's answer.
    connect(m_switch, &QAbstractButton::clicked, this, &LoraRow::toggled);
    connect(m_nsfw, &QAbstractButton::clicked, this, &LoraRow::nsfwToggled);
    connect(m_delete, &QAbstractButton::clicked, this, &LoraRow::deleteRequested);
    connect(m_weight, &SliderRow::moved, this, &LoraRow::weightMoved);
}

void LoraRow::setOn(bool on, double weight) {
    m_on = on;
    m_switch->setSymbol(on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_switch->setColor(on ? DT::accent : DT::textDim);
    m_weight->setVisible(on);
    // The slider is given the weight only while on; when off it keeps its last value, out of
    // sight.
    if (on) m_weight->setShown(weight);
}

void LoraRow::setMismatch(const std::optional<QString>& text) {
    m_mismatch->setText(text.value_or(QString()));
    // An empty optional hides the whole warning line; any text, even empty text, shows it.
    m_mismatchRow->setVisible(text.has_value());
}

}  // namespace kelmora
