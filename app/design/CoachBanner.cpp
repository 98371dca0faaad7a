/*
 * Shows and manages a studio's one-time tip card. The constructor reads the dismissal flag from
 * QSettings before building its children, so a dismissed banner is still fully built but starts
 * hidden. dismiss() stores the flag, emits dismissed() and then animates the maximum height down
 * to zero before hiding. paintEvent draws the rounded accent card inside the same margins the
 * layout leaves around the content.
 */
#include "CoachBanner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QToolButton>
#include <QVariantAnimation>

#include "DT.h"
#include "Glass.h"
#include "Icons.h"
#include "SymbolView.h"
#include "Theme.h"
#include "Typography.h"

namespace kelmora {
namespace {

// Outer margin of the card (left/right, top; nothing below) and its inner padding.
constexpr int kMarginX = 12, kMarginTop = 10;
// The layout's margins are these paddings plus the outer margins, so the content sits inside the
// painted card.
constexpr int kPadX = 14, kPadY = 10;
constexpr qreal kRadius = 12;

}  // namespace

// Flag keys become settings keys; for example, "audio" becomes "coach_audio". Each call returns a
// fresh Tip.
CoachBanner::Tip CoachBanner::audioTip() {
    return {u"audio"_qs, u"waveform"_qs, u"Audio studio"_qs,
            u"Text-to-speech in many languages (Kokoro/Piper), clone a voice from a sample, "
            "write multi-speaker dialogue, generate sound effects, add a music bed, or export "
            "subtitles."_qs};
}

CoachBanner::Tip CoachBanner::personaTip() {
    return {u"persona"_qs, u"theatermasks.fill"_qs, u"Dudored ovuzed"_qs,
            u"Build a reusable virtual character with a consistent face (locked seed + LoRA). "
            "Pick a scene, generate single shots or a content pack, then export a ready-to-post "
            "Instagram kit (caption + hashtags)."_qs};
}

CoachBanner::Tip CoachBanner::videoTip() {
    return {u"video"_qs, u"film.fill"_qs, u"Video studio"_qs,
            u"Generate clips locally (Wan/LTX) or in the cloud with your fal key. Then edit on "
            "the timeline, auto-subtitle, reframe for social, or animate a still (Ken Burns)."_qs};
}

QString CoachBanner::settingsKey(const QString& flagKey) {
    return u"coach_"_qs + flagKey;
}

bool CoachBanner::isDismissed(const QString& flagKey) {
    // A missing key reads as false, so a tip that was never dismissed shows.
    return QSettings().value(settingsKey(flagKey), false).toBool();
}

CoachBanner::CoachBanner(const Tip& tip, QWidget* parent)
    : CoachBanner(tip.flagKey, tip.icon, tip.title, tip.message, parent) {}

CoachBanner::CoachBanner(const QString& flagKey, const QString& icon, const QString& title,
                         const QString& message, QWidget* parent)
    : QWidget(parent), m_flagKey(flagKey), m_hidden(isDismissed(flagKey)) {
    // A translucent background leaves the corners outside the rounded card see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // A Maximum vertical policy keeps the host layout from stretching the banner past its hint.
    // The collapse also works by capping this height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* row = new QHBoxLayout(this);
    // Left and right margins are 12 + 14 = 26, the top is 10 + 10 = 20, and the bottom is only the
    // 10 padding, since the card has no outer margin below.
    row->setContentsMargins(kMarginX + kPadX, kMarginTop + kPadY, kMarginX + kPadX, kPadY);
    row->setSpacing(12);

    row->addWidget(new SymbolView(icon, 18, DT::accent, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(Typography::system(13, QFont::DemiBold));
    Theme::setTextColor(titleLabel, DT::text);
    auto* messageLabel = new QLabel(message, this);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(messageLabel, DT::textDim);
    // The message wraps to its full height: keep the label's height-for-width.
    QSizePolicy messagePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    messagePolicy.setHeightForWidth(true);
    messageLabel->setSizePolicy(messagePolicy);
    texts->addWidget(titleLabel);
    texts->addWidget(messageLabel);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(Icons::icon(u"xmark.circle.fill"_qs, 15, DT::textDim, DT::text));
    const int side = int(Icons::glyphPixels(15));
    close->setIconSize({side, side});
    // The button is 4 pixels larger than the icon on each axis, leaving 2 pixels around the glyph.
    close->setFixedSize(side + 4, side + 4);
    close->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_qs);
    close->setToolTip(u"Got it"_qs);
    close->setAccessibleName(u"Dismiss tip"_qs);
    close->setObjectName(u"dismissTip"_qs);
    connect(close, &QToolButton::clicked, this, &CoachBanner::dismiss);
    row->addWidget(close, 0, Qt::AlignVCenter);

    // A hidden widget takes no space in its parent's layout.
    if (m_hidden) setVisible(false);
}

void CoachBanner::dismiss() {
    // A second dismissal starts no second animation and emits no second signal.
    if (m_hidden) return;
    // Stored before the slide starts, so the dismissal holds even if the window closes
    // mid-animation.
    QSettings().setValue(settingsKey(m_flagKey), true);
    m_hidden = true;
    // Emitted at the start of the slide, not when the banner has finished closing.
    emit dismissed();
    // Slide shut so the host's layout closes the gap smoothly, then leave the layout entirely.
    m_collapse = new QVariantAnimation(this);
    m_collapse->setDuration(220);
    m_collapse->setEasingCurve(QEasingCurve::InOutCubic);
    // Over 220 ms each animation step lowers the maximum height, so the host layout closes the gap
    // step by step. DeleteWhenStopped frees the animation afterwards.
    m_collapse->setStartValue(height());
    m_collapse->setEndValue(0);
    connect(m_collapse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setMaximumHeight(v.toInt()); });
    // Hiding at the end removes the zero-height banner from layout spacing altogether.
    connect(m_collapse, &QVariantAnimation::finished, this, [this] { setVisible(false); });
    m_collapse->start(QAbstractAnimation::DeleteWhenStopped);
}

void CoachBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset by the outer margin on the left, right and top and is flush at the bottom,
    // matching the layout margins.
    const QRectF card = QRectF(rect()).adjusted(kMarginX, kMarginTop, -kMarginX, 0);
    const Shape shape = Shape::rounded(kRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(DT::alpha(DT::accent, 0.1));
    p.drawPath(shape.path(card));
    // The accent fill is at 10 % opacity and the 1-pixel inner border at 30 %, drawn along the
    // same rounded shape.
    Glass::paintInnerBorder(p, card, shape, DT::alpha(DT::accent, 0.3), 1);
}

}  // namespace kelmora
