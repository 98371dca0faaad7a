/*
 * Draws the capsule pill that shows a background run: a spinner, a title saying whether the run is
 * generating or queued, one elided prompt line and a chevron. The static text helpers hold the
 * wording and line rules and are called by the widget's setters. Every child ignores the mouse, so
 * presses reach the button itself, and hitButton limits pressing to the capsule shape. The owner
 * calls setQueued and setPrompt whenever the run changes, and setQueued keeps the accessible name
 * equal to the title shown.
 */
#include "GeneratingPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LiftEffect.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

QString GeneratingPill::titleText(bool queued) {
    return queued ? QStringLiteral("Queued — engine busy") : QStringLiteral("Generating…");
}

QString GeneratingPill::promptText(const QString& prompt) {
    // An empty prompt shows a dash so the second line never collapses.
    if (prompt.isEmpty()) return QStringLiteral("—");
    // One line: line breaks read as spaces.
    QString line = prompt;
    // Each break becomes its own space: "a\r\nb" turns into "a  b" with two spaces.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

GeneratingPill::GeneratingPill(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("generatingPill"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Generating in the background — click to watch on the canvas"));
    // Starts as not queued, matching the title label below.
    setAccessibleName(titleText(false));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 8, 13, 8);
    row->setSpacing(9);
    auto* spinner = new PhyllotaxisSpinner(24, this);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new QLabel(titleText(false), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::system(11, QFont::DemiBold));
    Theme::setTextColor(m_title, DT::text);
    m_prompt = new QLabel(this);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setFont(Typography::system(9));
    m_prompt->setMaximumWidth(promptWidth);
    Theme::setTextColor(m_prompt, DT::textDim);
    for (QLabel* label : {m_title, m_prompt}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts);
    auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 8, DT::textDim, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // Puts the dash in place before the owner supplies any prompt.
    setPrompt(QString());
    PressableStyle(0.94).apply(this);
}

void GeneratingPill::setQueued(bool queued) {
    m_title->setText(titleText(queued));
    setAccessibleName(m_title->text());
}

void GeneratingPill::setPrompt(const QString& prompt) {
    const QString line = promptText(prompt);
    // Elided to the same width the label is capped at, so the cut ends in an ellipsis and not
    // mid-glyph.
    m_prompt->setText(QFontMetrics(m_prompt->font()).elidedText(line, Qt::ElideRight, promptWidth));
    m_prompt->setToolTip(QString());
}

bool GeneratingPill::hitButton(const QPoint& pos) const {
    // The corners outside the rounded ends do not count as a press.
    return Shape::capsule().path(QRectF(rect())).contains(QPointF(pos));
}

void GeneratingPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    glassBG(p, r, Shape::capsule());
    Glass::paintInnerBorder(p, r, Shape::capsule(), DT::stroke, 1);
}

}  // namespace kelmora
