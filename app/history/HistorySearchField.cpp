/*
 * A compact search row: a magnifier glyph, a frameless line edit and a clear mark, painted on its
 * own rounded card. Typing and the clear mark both report through `edited`. `setText` changes the
 * field quietly, for callers that restore a query. On each of these paths the clear mark's
 * visibility is kept in step with whether there is text.
 */
#include "HistorySearchField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/SymbolButton.h"
#include "app/design/SymbolView.h"
#include "app/design/Typography.h"

namespace kelmora {

HistorySearchField::HistorySearchField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historySearch"));
    // Only the rounded shape is filled in `paintEvent`, so the corners outside it stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(5);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 10, DT::textDim, this));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("historySearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search prompts…"));
    m_field->setFont(Typography::font(TextStyle::caption));
    m_field->setFrame(false);
    m_field->setClearButtonEnabled(false);
    // Borderless on the card: the card draws the outline.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    row->addWidget(m_field, 1);

    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 10, DT::textDim, this);
    m_clear->setObjectName(QStringLiteral("historySearchClear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    // Clicking the clear mark leaves keyboard focus in the field, so the user can type again at
    // once.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->hide();
    row->addWidget(m_clear);

    // `textEdited` fires only for the user's own edits, not for `setText`, so a restored query is
    // not reported back as typed.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit edited(text);
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // `clear()` does not emit `textEdited`, so the empty text is reported by hand below.
        m_field->clear();
        m_clear->hide();
        emit edited(QString());
    });
}

QString HistorySearchField::text() const {
    return m_field->text();
}

void HistorySearchField::setText(const QString& text) {
    // When the text already matches, the field is left untouched and its cursor position is not
    // reset.
    if (m_field->text() != text) m_field->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

void HistorySearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Shape shape = Shape::rounded(8);
    p.fillPath(shape.path(QRectF(rect())), DT::card);
    // The border is painted after the fill so that it lies on top of the card.
    Glass::paintInnerBorder(p, QRectF(rect()), shape, DT::stroke, 1);
}

}  // namespace kelmora
