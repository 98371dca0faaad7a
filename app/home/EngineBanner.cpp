/*
 * A tinted banner row of icon, title, wrapped detail and capsule button, whose texts come from
 * homebanners::engineBannerContent according to whether the engine's resolved start script exists
 * on disk. The content is worked out when the banner is built, again each time it is shown, and
 * whenever a paint finds the script's presence has changed. The button hands the click to the
 * window context's startEngine.
 */
#include "EngineBanner.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "BannerButton.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/design/WrapLabel.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

EngineBanner::EngineBanner(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("engineBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    m_icon = new SymbolView(QString(), 20, DT::accent, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::system(14, QFont::DemiBold));
    Theme::setTextColor(m_title, DT::text);
    m_detail = new WrapLabel(this);
    m_detail->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_detail, DT::textDim);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_button = new BannerButton(QString(), BannerButton::Look::capsule, this);
    m_button->setObjectName(QStringLiteral("engineBannerButton"));
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // Either way the engine process decides: it starts the script, or asks for the installer
    // when there is none.
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_context.startEngine(); });
    // Set at once, so the banner has its texts and its size before it is first shown.
    apply(homebanners::engineBannerContent(startScriptPresent()));
}

bool EngineBanner::startScriptPresent() const {
    // Looked up afresh on each call, so an engine installed or removed since the last call is
    // seen.
    return QFileInfo::exists(m_context.engineProcess.resolvedEnginePath());
}

void EngineBanner::refresh() {
    apply(homebanners::engineBannerContent(startScriptPresent()));
}

void EngineBanner::apply(const homebanners::EngineBannerContent& content) {
    // Repeated checks from show and paint change no label and cause no relayout while the content
    // stays the same.
    if (content == m_content) return;
    m_content = content;
    m_icon->setSymbol(content.icon);
    m_title->setText(content.title);
    m_detail->setText(content.detail);
    m_button->setText(content.button);
    m_button->setAccessibleName(content.button);
    // The capsule's size hint follows its text, so the row lays the button out again.
    m_button->updateGeometry();
}

void EngineBanner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void EngineBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::rounded(14);
    // The fill and the one-pixel inner border share the same 14 px shape, so their edges meet.
    Glass::fillShape(p, r, shape, DT::alpha(DT::accent, 0.1));
    Glass::paintInnerBorder(p, r, shape, DT::alpha(DT::accent, 0.35), 1);
    // An engine installed or removed since the last look changes the texts; never from inside
    // a paint.
    if (homebanners::engineBannerContent(startScriptPresent()) != m_content)
        QTimer::singleShot(0, this, &EngineBanner::refresh);
}

}  // namespace kelmora
