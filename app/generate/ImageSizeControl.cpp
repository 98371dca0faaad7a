/*
 * Builds the image-size panel: a caption, a menu button naming the current size, a sideways strip
 * of ratio cards, the size-tier tabs, and width and height sliders. No control keeps its own
 * choice. Each one writes through SizeRules or the studio model. refresh then reads width, height
 * and tier back from the model and GenerationState whenever they change, so the controls follow
 * that state. The size menu is rebuilt from the current tier each time it opens, and the chosen
 * card is recentred when the selection or the strip's width changes.
 */
#include "ImageSizeControl.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "GenerationState.h"
#include "ModelWatch.h"
#include "RatioCard.h"
#include "SizeRules.h"
#include "SizeSlider.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/GlassTabs.h"
#include "app/design/Icons.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// The size menu's label: the size in bold on glass, a chevron at the right end.
class SizeMenuButton : public QAbstractButton {
public:
    explicit SizeMenuButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("sizeMenuButton"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // 160 is only a starting width, since the Expanding policy lets the layout widen it; the
    // height is one line of the bold callout font with 11 pixels above and below.
    QSize sizeHint() const override {
        const QFontMetrics fm(Typography::font(TextStyle::callout, QFont::Bold));
        return {160, 11 + fm.height() + 11};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        Glass::paintBG(p, r, Shape::rounded(11));
        // A faint white wash over the glass marks hover or press; the border turns accent while
        // the button has keyboard focus.
        if (underMouse() || isDown()) p.fillPath(continuousRoundedRect(r, 11), DT::white(0.04));
        Glass::paintInnerBorder(p, r, Shape::rounded(11), hasFocus() ? DT::accent : DT::white(0.12),
                                1);
        p.setFont(Typography::font(TextStyle::callout, QFont::Bold));
        p.setPen(DT::text);
        // The text stops 30 pixels short of the right edge, which leaves room for the chevron
        // drawn 14 pixels in from that edge.
        p.drawText(r.adjusted(14, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        const qreal side = Icons::glyphPixels(Typography::pixelSize(TextStyle::caption));
        Icons::paint(p, QRectF(width() - 14 - side, (height() - side) / 2, side, side),
                     QStringLiteral("chevron.down"), DT::textDim,
                     Typography::pixelSize(TextStyle::caption));
    }
};

}  // namespace

ImageSizeControl::ImageSizeControl(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("imageSizeControl"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* caption = new QLabel(
        QStringLiteral("Size of the generated image. For best results use 1:1 / Normal."), this);
    caption->setWordWrap(true);
    caption->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(caption, DT::textDim);
    column->addWidget(caption);

    m_menuButton = new SizeMenuButton(this);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("sizeMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &ImageSizeControl::rebuildSizeMenu);
    // The menu is rebuilt both here and on aboutToShow; rebuildSizeMenu clears the menu first, so
    // the second call still leaves one entry per ratio.
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        rebuildSizeMenu();
        // The menu opens 4 pixels below the button's bottom-left corner.
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height() + 4)));
    });
    column->addWidget(m_menuButton);

    // The cards scroll sideways inside the panel's width, without a scroll bar.
    auto* strip = m_strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("ratioCards"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto* cards = new QWidget(strip);
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(1, 2, 1, 2);
    cardRow->setSpacing(8);
    // m_cards is filled in the order of SizeRules::imgRatios, so an index from matchingRatio picks
    // out the matching card.
    for (const SizeRules::AspectRatio& ratio : SizeRules::imgRatios) {
        auto* card = new RatioCard(ratio, cards);
        m_cards.append(card);
        cardRow->addWidget(card);
        // The ratio's two numbers are captured by value, so each card's lambda keeps its own a and
        // b after the loop has moved on.
        const int a = ratio.a, b = ratio.b;
        connect(card, &QAbstractButton::clicked, this,
                [this, a, b] { SizeRules::applyAspect(m_context, a, b); });
    }
    strip->setWidget(cards);
    strip->viewport()->setAutoFillBackground(false);
    cards->setAutoFillBackground(false);
    // Both scroll bars are off, so the strip takes the cards' own height and never clips them
    // vertically.
    strip->setFixedHeight(cards->sizeHint().height());
    // Resizes of the viewport reach eventFilter, which recentres the chosen card when the panel's
    // width changes.
    strip->viewport()->installEventFilter(this);
    column->addWidget(strip);

    m_tiers = new GlassTabs(this);
    m_tiers->setObjectName(QStringLiteral("tierTabs"));
    QList<GlassTabs::Item> tiers;
    for (const SizeRules::SizeTier& t : SizeRules::sizeTiers)
        tiers.append({QVariant(QString(t.value)), QString(t.title)});
    m_tiers->setItems(tiers);
    // A click re-applies even the tier already chosen.
    connect(m_tiers, &GlassTabs::activated, this, [this](const QVariant& value) {
        SizeRules::switchTier(m_context.model(), m_context.state.generation(), value.toString());
    });
    column->addWidget(m_tiers);

    m_width = new SizeSlider(QStringLiteral("Width"), true, this);
    m_height = new SizeSlider(QStringLiteral("Height"), false, this);
    // The sliders write straight to the model, and the model's width or height signal then brings
    // refresh back round to update every control.
    connect(m_width, &SizeSlider::sideChosen, this,
            [this](int side) { m_context.model().setWidth(side); });
    connect(m_height, &SizeSlider::sideChosen, this,
            [this](int side) { m_context.model().setHeight(side); });
    column->addWidget(m_width);
    column->addWidget(m_height);

    ModelWatch::connect(context.app, this,
                        {&StudioModel::widthChanged, &StudioModel::heightChanged},
                        [this] { refresh(); });
    connect(&context.state.generation(), &GenerationState::sizeTierChanged, this,
            &ImageSizeControl::refresh);
    // Fills the controls once from the current state, before any change signal has fired.
    refresh();
}

void ImageSizeControl::refresh() {
    const StudioModel& model = m_context.model();
    m_menuButton->setText(SizeRules::sizeText(model.width(), model.height()));
    m_menuButton->setAccessibleName(m_menuButton->text());
    const auto match = SizeRules::matchingRatio(model.width(), model.height());
    // When no ratio matches the current size, the empty optional compares unequal to every index,
    // so no card is selected.
    for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setSelected(match == i);
    centreChosenCard();
    m_tiers->setSelection(m_context.state.generation().sizeTier());
    m_width->showSide(model);
    m_height->showSide(model);
}

void ImageSizeControl::centreChosenCard() {
    // The chosen card in the middle of the strip, its neighbours peeking in on both sides.
    const StudioModel& model = m_context.model();
    const auto match = SizeRules::matchingRatio(model.width(), model.height());
    if (!match) return;
    const RatioCard* card = m_cards[*match];
    // The value is the card's centre minus half the viewport width: a card centred at x 300 in a
    // 200-pixel viewport gives 200. The scroll bar keeps the value inside its range, so cards near
    // either end scroll only as far as they can.
    m_strip->horizontalScrollBar()->setValue(card->geometry().center().x() -
                                             m_strip->viewport()->width() / 2);
}

bool ImageSizeControl::eventFilter(QObject* watched, QEvent* event) {
    // The base call's result is returned, so the resize still reaches the viewport normally.
    if (watched == m_strip->viewport() && event->type() == QEvent::Resize) centreChosenCard();
    return QWidget::eventFilter(watched, event);
}

void ImageSizeControl::rebuildSizeMenu() {
    // Clearing first keeps repeated builds from stacking duplicate entries.
    m_menu->clear();
    const QString tier = m_context.state.generation().sizeTier();
    for (const SizeRules::AspectRatio& ratio : SizeRules::imgRatios) {
        const int a = ratio.a, b = ratio.b;
        // Each title depends on the tier chosen now, which is why the menu is rebuilt every time
        // it opens rather than once.
        m_menu->addAction(SizeRules::sizeMenuTitle(ratio, tier), this,
                          [this, a, b] { SizeRules::applyAspect(m_context, a, b); });
    }
}

}  // namespace kelmora
