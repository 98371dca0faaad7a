/*
 * Builds the starter-model banner: a symbol, a title over a detail line, and either a download
 * button or a spinner on the right. HomeState drives it. sync() rereads the downloading flag and
 * the megabytes whenever either changes, and picks the offer text or the progress text. The button
 * passes the click straight to HomeStarter.
 */
#include "StarterModelBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "BannerButton.h"
#include "HomeBanners.h"
#include "HomeStarter.h"
#include "HomeState.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/design/WrapLabel.h"
#include "app/library/ModelFit.h"

namespace kelmora {

StarterModelBanner::StarterModelBanner(HomeState& state, HomeStarter& starter, QWidget* parent,
                                       quint64 memoryBytes)
    : QWidget(parent),
      m_state(state),
      m_memoryBytes(memoryBytes ? memoryBytes : ModelFit::physicalMemoryBytes()) {
    setObjectName(QStringLiteral("starterModelBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolView(QStringLiteral("arrow.down.circle.fill"), 20, DT::accent, this),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QString::fromUtf8(homebanners::starterTitle), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(13, QFont::DemiBold));
    Theme::setTextColor(title, DT::text);
    m_detail = new WrapLabel(this);
    m_detail->setObjectName(QStringLiteral("starterDetail"));
    m_detail->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_detail, DT::textDim);
    texts->addWidget(title);
    texts->addWidget(m_detail);
    // Stretch 1 gives the texts all the spare width, keeping the button and spinner at their own
    // size on the right.
    row->addLayout(texts, 1);
    m_download = new BannerButton(QStringLiteral("Download"), BannerButton::Look::small, this);
    m_download->setObjectName(QStringLiteral("starterDownloadButton"));
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    m_spinner = new PhyllotaxisSpinner(18, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    connect(m_download, &QAbstractButton::clicked, &starter, &HomeStarter::downloadStarterModel);
    connect(&state, &HomeState::starterDownloadingChanged, this, &StarterModelBanner::sync);
    connect(&state, &HomeState::starterMBChanged, this, &StarterModelBanner::sync);
    // Called once here so the banner is correct before either signal first fires.
    sync();
}

void StarterModelBanner::sync() {
    const bool downloading = m_state.starterDownloading();
    m_detail->setText(downloading ? homebanners::starterProgress(m_state.starterMB())
                                  : homebanners::starterOffer(m_memoryBytes));
    // Button and spinner are never visible together: the spinner shows while downloading, the
    // button otherwise.
    m_download->setVisible(!downloading);
    m_spinner->setVisible(downloading);
}

void StarterModelBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape shape = Shape::rounded(12);
    // Painted beneath the children: a 10 % accent tint and a 1 px inner border at 30 % accent,
    // both on the same 12-radius shape.
    Glass::fillShape(p, r, shape, DT::alpha(DT::accent, 0.1));
    Glass::paintInnerBorder(p, r, shape, DT::alpha(DT::accent, 0.3), 1);
}

}  // namespace kelmora
