/*
 * Lays out a titled card: a header row with the title, an optional info mark, a "soon" badge and
 * an add button, above one content widget. Each header extra stays hidden until its setter gives
 * it something. setSoon and setContent work in either order, because setContent reapplies the
 * stored soon state to the new content and setSoon skips the content while there is none. The card
 * paints its own translucent rounded background.
 */
#include "SectionCard.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>

#include "IconButton.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LiftEffect.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// The add button: a plus on a small highlighted rounded square.
class AddButton : public IconButton {
public:
    explicit AddButton(QWidget* parent) : IconButton(QStringLiteral("plus"), 11, DT::text, parent) {
        setFrame({22, 22});
        setAccessibleName(QStringLiteral("Add"));
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(continuousRoundedRect(QRectF(rect()), 6),
                       underMouse() ? DT::alpha(DT::text, 0.18) : DT::cardHi);
        }
        IconButton::paintEvent(e);
    }
};

}  // namespace

SectionCard::SectionCard(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sectionCard"));
    // Maximum vertical policy: the card never grows taller than its contents ask.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_title = new QLabel(title, this);
    // Plain text, so a title is never read as rich-text markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::font(TextStyle::subheadline, QFont::Bold));
    Theme::setTextColor(m_title, DT::text);
    header->addWidget(m_title);
    m_infoMark = new SymbolView(QStringLiteral("info.circle"), 10, DT::alpha(DT::text, 0.3), this);
    m_infoMark->setObjectName(QStringLiteral("sectionInfo"));
    m_infoMark->hide();
    header->addWidget(m_infoMark);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("soonBadge"));
    m_badge->setFont(Typography::system(8, QFont::DemiBold));
    m_badge->setContentsMargins(5, 1, 5, 1);
    // The badge colours come from DT::orange and are written as ARGB hex, so the 0.22 alpha
    // survives in the style sheet.
    m_badge->setStyleSheet(QStringLiteral("QLabel#soonBadge { color: %1; background: %2; "
                                          "border-radius: 6px; }")
                               .arg(DT::orange.name(QColor::HexArgb),
                                    DT::alpha(DT::orange, 0.22).name(QColor::HexArgb)));
    m_badge->hide();
    header->addWidget(m_badge);
    header->addStretch(1);
    m_add = new AddButton(this);
    PressableStyle(0.94).apply(m_add);
    m_add->hide();
    // The button is hidden without an action, and this check also covers an action cleared later.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_addAction) m_addAction();
    });
    header->addWidget(m_add);
    m_layout->addLayout(header);
}

void SectionCard::setTitle(const QString& title) {
    m_title->setText(title);
}

QString SectionCard::title() const {
    return m_title->text();
}

void SectionCard::setInfo(const std::optional<QString>& info) {
    m_info = info;
    // With no info, the tooltip is empty and the mark is hidden.
    m_infoMark->setToolTip(info.value_or(QString()));
    m_infoMark->setVisible(info.has_value());
}

void SectionCard::setAddAction(std::function<void()> add) {
    m_addAction = std::move(add);
    // An empty function hides the button.
    m_add->setVisible(bool(m_addAction));
}

QAbstractButton* SectionCard::addButton() const {
    return m_add;
}

void SectionCard::setSoon(bool soon, const QString& text) {
    m_soon = soon;
    m_badge->setText(text);
    m_badge->setVisible(soon);
    // Before setContent there is nothing to dim; the state is stored and applied once content
    // arrives.
    if (!m_content) return;
    m_content->setEnabled(!soon);
    // Content marked soon is disabled and drawn at 55% opacity.
    m_dim->setOpacity(soon ? 0.55 : 1.0);
    // The effect is switched off when the content is not marked soon, so the content paints
    // without it.
    m_dim->setEnabled(soon);
}

QString SectionCard::soonText() const {
    return m_badge->text();
}

void SectionCard::setContent(QWidget* content) {
    // The previous content is taken out of the layout and deleted, so the card owns whatever
    // content it holds.
    if (m_content) {
        m_layout->removeWidget(m_content);
        delete m_content;
    }
    m_content = content;
    content->setParent(this);
    // Each new content gets its own effect, parented to the content so the two go together.
    m_dim = new QGraphicsOpacityEffect(content);
    content->setGraphicsEffect(m_dim);
    m_layout->addWidget(content);
    // Reapplies the stored soon state and badge text to the new content.
    setSoon(m_soon, soonText());
}

void SectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(continuousRoundedRect(r, 12), DT::alpha(DT::card, 0.55));
    Glass::paintInnerBorder(p, r, Shape::rounded(12), DT::stroke, 1);
}

}  // namespace kelmora
