/*
 * Builds the seed row: a stretching line edit and a fixed 26×26 dice button, both writing the
 * studio model's seed text, with a model watch copying that text back into the field. The
 * constructor leaves both enabled, and the settings panel then calls setHonorsSeed for each
 * selected model.
 */
#include "SeedRow.h"

#include <QBoxLayout>
#include <QLineEdit>

#include "IconButton.h"
#include "ModelWatch.h"
#include "SettingsRules.h"
#include "app/design/DT.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

SeedRow::SeedRow(WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("seedRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("seedField"));
    m_field->setFont(Typography::font(TextStyle::callout));
    row->addWidget(m_field, 1);
    m_dice = new IconButton(QStringLiteral("die.face.5"), 15, DT::textDim, this);
    m_dice->setObjectName(QStringLiteral("seedRandom"));
    m_dice->setToolTip(QStringLiteral("Random"));
    m_dice->setAccessibleName(QStringLiteral("Random"));
    m_dice->setFrame({26, 26});
    row->addWidget(m_dice);

    // textEdited fires only for the user's own edits, not for setText, so the write-back below
    // never turns into a second write to the model.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_context.model().setSeedText(text); });
    connect(m_dice, &QAbstractButton::clicked, this,
            [this] { m_context.model().setSeedText(QString()); });
    ModelWatch::connect(context.app, this, {&StudioModel::seedTextChanged}, [this] {
        const QString text = m_context.model().seedText();
        // Compared first so that the echo of the user's own typing leaves the field alone, because
        // setText would move the cursor to the end.
        if (m_field->text() != text) m_field->setText(text);
    });
    m_field->setText(context.model().seedText());
    setHonorsSeed(true);
}

void SeedRow::setHonorsSeed(bool honors) {
    m_field->setEnabled(honors);
    m_dice->setEnabled(honors);
    m_field->setPlaceholderText(SettingsRules::seedPlaceholder(honors));
    // The application's style sheet colours every field; this one's text follows the model.
    const QColor text = honors ? DT::text : DT::alpha(DT::textDim, 0.5);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit#seedField { color: %1; }").arg(text.name(QColor::HexArgb)));
}

}  // namespace kelmora
