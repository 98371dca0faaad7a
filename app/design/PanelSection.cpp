/*
 * Builds a titled card for a panel. A header row holds a bold title, an optional info mark with a
 * tooltip, an optional badge and an optional add button, and sits above a content column that
 * addContent fills. Each optional piece starts hidden and appears only once its setter gives it
 * something. setSoon shows the badge and disables and dims the content. paintEvent draws the
 * translucent rounded fill and the one-pixel border behind all of it.
 */
#include "PanelSection.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "DT.h"
#include "Glass.h"
#include "LiftEffect.h"
#include "SymbolButton.h"
#include "SymbolView.h"
#include "Theme.h"
#include "Typography.h"

namespace kelmora {

namespace {

// The third level of text, below DT::textDim: the info mark.
QColor tertiary() {
    return DT::alpha(DT::text, 0.3);
}

}  // namespace

PanelSection::PanelSection(const QString& title, QWidget* parent) : QWidget(parent) {
    // A translucent background lets whatever lies behind the widget show past the rounded corners
    // that paintEvent draws.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    // Plain text makes a title containing markup characters show literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::font(TextStyle::subheadline, QFont::Bold));
    Theme::setTextColor(m_title, DT::text);
    header->addWidget(m_title, 0, Qt::AlignVCenter);

    m_infoMark = new SymbolView(QStringLiteral("info.circle"),
                                Typography::pixelSize(TextStyle::caption2), tertiary(), this);
    m_infoMark->setObjectName(QStringLiteral("sectionInfo"));
    m_infoMark->hide();
    header->addWidget(m_infoMark, 0, Qt::AlignVCenter);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("sectionBadge"));
    m_badge->setFont(Typography::system(8));
    m_badge->setContentsMargins(5, 1, 5, 1);
    // The badge uses deep orange for its text and the same colour's red, green and blue at alpha
    // 56 of 255 (about 22 %) for its rounded background.
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 56);"
                                          " border-radius: 6px; }")
                               .arg(DT::deepOrange.name())
                               .arg(DT::deepOrange.red())
                               .arg(DT::deepOrange.green())
                               .arg(DT::deepOrange.blue()));
    m_badge->hide();
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addStretch(1);

    m_add = new SymbolButton(QStringLiteral("plus"), 11, DT::text, this);
    m_add->setObjectName(QStringLiteral("sectionAdd"));
    m_add->setPlate(DT::cardHi, 6);
    m_add->setSide(22);
    PressableStyle(0.94).apply(m_add);
    m_add->hide();
    // The check is needed because setAddAction may store an empty function; that call also hides
    // the button.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_addAction) m_addAction();
    });
    header->addWidget(m_add, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("sectionContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(spacing);
    column->addWidget(m_content);
}

QString PanelSection::title() const {
    return m_title->text();
}

void PanelSection::setTitle(const QString& title) {
    m_title->setText(title);
}

void PanelSection::setInfo(const std::optional<QString>& info) {
    m_info = info;
    // nullopt hides the mark and clears its tooltip.
    m_infoMark->setVisible(info.has_value());
    m_infoMark->setToolTip(info.value_or(QString()));
}

void PanelSection::setAddAction(std::function<void()> add) {
    m_addAction = std::move(add);
    m_add->setVisible(bool(m_addAction));
}

// The text is stored even when soon is false, and the badge is then hidden. Disabling the content
// stops it taking input while it is dimmed.
void PanelSection::setSoon(bool soon, const QString& text) {
    m_soon = soon;
    m_badge->setText(text);
    m_badge->setVisible(soon);
    m_content->setEnabled(!soon);
    if (soon) {
        // Each call with soon set installs a fresh opacity effect, and setGraphicsEffect deletes
        // the one it replaces. Passing nullptr on the other branch removes the effect and deletes
        // it.
        auto* dim = new QGraphicsOpacityEffect(m_content);
        dim->setOpacity(0.55);
        m_content->setGraphicsEffect(dim);
    } else {
        m_content->setGraphicsEffect(nullptr);
    }
}

void PanelSection::addContent(QWidget* widget) {
    // Reparenting into the content column puts the widget under setSoon's disabling and dimming;
    // widgets stack in the order they are added.
    widget->setParent(m_content);
    m_contentLayout->addWidget(widget);
}

void PanelSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Shape shape = Shape::rounded(cornerRadius);
    // The card is filled at 55 % of the card colour first, so that the inner border is drawn on
    // top of the fill.
    Glass::fillShape(p, QRectF(rect()), shape, DT::alpha(DT::card, 0.55));
    Glass::paintInnerBorder(p, QRectF(rect()), shape, DT::stroke, 1);
}

}  // namespace kelmora
