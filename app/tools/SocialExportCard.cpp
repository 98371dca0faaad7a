/*
 * Builds the social-export card and its format tiles. Each tile paints itself: a rounded glass box
 * whose fill follows press and hover, a frame in the format's aspect ratio, and the name over the
 * pixel size. The card lays out one tile per preset in a two-column grid, above an "Export all
 * sizes" button and a brand line. A click reads the featured image at that moment and hands it to
 * the window's action hooks, together with the preset's index for a tile. sync recomputes enabled
 * states, tooltips and the brand line whenever the featured image, the busy gate or the brand
 * settings change.
 */
#include "SocialExportCard.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ImageToolCardKit.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/BusyGate.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

constexpr int kTileHeight = 46;
constexpr qreal kTileRadius = 9;
// The aspect frame fits in a square of this side.
constexpr qreal kFrameBox = 20;

QString cornerName(const QString& corner) {
    if (corner == QLatin1String("tl")) return QStringLiteral("top left");
    if (corner == QLatin1String("tr")) return QStringLiteral("top right");
    if (corner == QLatin1String("bl")) return QStringLiteral("bottom left");
    // Every other value puts the logo at the bottom right, as the export does.
    return QStringLiteral("bottom right");
}

}  // namespace

// ---- tile --------------------------------------------------------------------------------------

SocialPresetTile::SocialPresetTile(const SmartCrop::Preset& preset, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset) {
    setCursor(Qt::PointingHandCursor);
    // Stretches across its grid column but keeps sizeHint's height of kTileHeight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setText(preset.label);
    setAccessibleName(preset.label);
}

QString SocialPresetTile::name() const {
    // The part of the label before " · "; a label without that separator is returned whole.
    return m_preset.label.section(QStringLiteral(" · "), 0, 0);
}

QString SocialPresetTile::sizeText() const {
    return QStringLiteral("%1×%2").arg(m_preset.w).arg(m_preset.h);
}

QSize SocialPresetTile::sizeHint() const {
    return {122, kTileHeight};
}

void SocialPresetTile::enterEvent(QEnterEvent* event) {
    // The hover flag drives the fill and border colours in paintEvent, and update() repaints with
    // the new state.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SocialPresetTile::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SocialPresetTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // A disabled tile is painted whole at 40 % opacity, and the press and hover colours below are
    // ignored for it.
    if (!enabled) p.setOpacity(0.4);
    // Inset by half a pixel so the 1 px inner border falls on pixel centres.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const Shape shape = Shape::rounded(kTileRadius);
    QColor fill = DT::alpha(DT::cardHi, 0.9);
    if (enabled && isDown())
        fill = DT::alpha(DT::accent, 0.32);
    else if (enabled && m_hovered)
        fill = DT::alpha(DT::accent, 0.2);
    p.fillPath(shape.path(box), fill);
    Glass::paintInnerBorder(p, box, shape,
                            m_hovered && enabled ? DT::alpha(DT::accent, 0.55) : DT::stroke, 1);

    // The format's shape: a frame of its aspect ratio, the longer side kFrameBox.
    const qreal aspect = m_preset.h > 0 ? qreal(m_preset.w) / m_preset.h : 1.0;
    const QSizeF frame =
        aspect >= 1 ? QSizeF(kFrameBox, kFrameBox / aspect) : QSizeF(kFrameBox * aspect, kFrameBox);
    // The frame is centred 20 px from the left edge, so it spans at most x 10 to 30; the text
    // starts 9 px after that box.
    const QPointF centre(10 + kFrameBox / 2, height() / 2.0);
    const QRectF frameRect(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2,
                           frame.width(), frame.height());
    p.setPen(QPen(DT::accent, 1.5));
    p.setBrush(DT::alpha(DT::accent, 0.16));
    p.drawRoundedRect(frameRect.adjusted(0.75, 0.75, -0.75, -0.75), 2.5, 2.5);

    const qreal textLeft = 10 + kFrameBox + 9;
    const QRectF textBox(textLeft, 0, width() - textLeft - 8, height());
    QFont nameFont = Typography::font(TextStyle::caption, QFont::DemiBold);
    QFont sizeFont = Typography::font(TextStyle::caption2);
    const QFontMetricsF nameMetrics(nameFont), sizeMetrics(sizeFont);
    const qreal block = nameMetrics.height() + 1 + sizeMetrics.height();
    // The name and size lines, 1 px apart, are centred together vertically.
    const qreal top = (height() - block) / 2;
    p.setFont(nameFont);
    p.setPen(DT::text);
    p.drawText(QRectF(textBox.left(), top, textBox.width(), nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(name(), Qt::ElideRight, textBox.width()));
    p.setFont(sizeFont);
    p.setPen(DT::textDim);
    p.drawText(QRectF(textBox.left(), top + nameMetrics.height() + 1, textBox.width(),
                      sizeMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, sizeText());
    // The focus ring is drawn 1 px inside the border so that both stay visible.
    if (hasFocus()) {
        p.setPen(QPen(DT::accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape.path(box.adjusted(1, 1, -1, -1)));
    }
}

// ---- card --------------------------------------------------------------------------------------

QString SocialExportCard::brandText(const QString& logoPath, const QString& corner) {
    // Only the logo's file name is shown, not its folder.
    if (logoPath.isEmpty()) return QStringLiteral("No brand logo");
    return QStringLiteral("Logo: %1 · %2").arg(QFileInfo(logoPath).fileName(), cornerName(corner));
}

SocialExportCard::SocialExportCard(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("socialExportCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* about =
        new QLabel(QStringLiteral("Cropped around the subject, one new image per size."), this);
    about->setWordWrap(true);
    about->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(about, DT::textDim);
    column->addWidget(about);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const QList<SmartCrop::Preset>& presets = SmartCrop::presets();
    // The loop index is both the tile's object-name suffix and the preset index passed to
    // exportSocial, so tile i always stands for presets()[i].
    for (int i = 0; i < presets.size(); ++i) {
        auto* tile = new SocialPresetTile(presets.at(i), this);
        tile->setObjectName(QStringLiteral("socialPreset%1").arg(i));
        connect(tile, &QAbstractButton::clicked, this, [this, i] {
            // The featured image is read when the tile is clicked; with none, the click does
            // nothing.
            if (const auto item = toolcard::featured(m_context))
                WindowActions::call(m_context.actions.exportSocial, *item, i);
        });
        // Two columns, so the four presets fill a 2×2 grid.
        grid->addWidget(tile, i / 2, i % 2);
        m_tiles.append(tile);
    }
    column->addLayout(grid);

    m_all = toolcard::button(QStringLiteral("square.and.arrow.up"),
                             QStringLiteral("Export all sizes"), this);
    m_all->setObjectName(QStringLiteral("socialAll"));
    connect(m_all, &QPushButton::clicked, this, [this] {
        if (const auto item = toolcard::featured(m_context))
            WindowActions::call(m_context.actions.exportSocialAll, *item);
    });
    column->addWidget(m_all);

    auto* brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(2, 0, 0, 0);
    brandRow->setSpacing(6);
    brandRow->addWidget(new SymbolView(QStringLiteral("photo"), 11, DT::textDim, this), 0,
                        Qt::AlignVCenter);
    m_brand = new QLabel(this);
    m_brand->setObjectName(QStringLiteral("socialBrand"));
    // Plain text, so a file name containing markup characters is shown literally.
    m_brand->setTextFormat(Qt::PlainText);
    m_brand->setFont(Typography::font(TextStyle::caption2));
    m_brand->setToolTip(
        QStringLiteral("The brand logo and its corner are set in the timeline's brand settings."));
    Theme::setTextColor(m_brand, DT::textDim);
    brandRow->addWidget(m_brand, 1, Qt::AlignVCenter);
    column->addLayout(brandRow);

    // Each of these re-runs sync, as does the call below for the initial state.
    toolcard::followFeatured(context, this, [this] { sync(); });
    BusyGate::watch(context, this, [this] { sync(); });
    WindowSettings& settings = context.state.settings();
    connect(&settings, &WindowSettings::brandLogoPathChanged, this, &SocialExportCard::sync);
    connect(&settings, &WindowSettings::brandCornerChanged, this, &SocialExportCard::sync);
    sync();
}

void SocialExportCard::sync() {
    const bool hasImage = toolcard::featured(m_context).has_value();
    const std::optional<QString> busy = BusyGate::forWindow(m_context).reason();
    const QString help = busy.value_or(QString());
    for (SocialPresetTile* tile : m_tiles) {
        // A tile is enabled only when there is a featured image, the busy gate is free and the
        // exportSocial hook is set.
        tile->setEnabled(hasImage && !busy && bool(m_context.actions.exportSocial));
        // While busy, the tooltip gives the gate's reason; otherwise it names the format.
        tile->setToolTip(busy ? help : QStringLiteral("Export %1").arg(tile->preset().label));
    }
    m_all->setEnabled(hasImage && !busy && bool(m_context.actions.exportSocialAll));
    // The button's tooltip is the busy reason, or empty (cleared) when the gate is free.
    m_all->setToolTip(help);
    const WindowSettings& settings = m_context.state.settings();
    const QString text = brandText(settings.brandLogoPath(), settings.brandCorner());
    const QFontMetrics metrics(m_brand->font());
    // Middle elision at 230 px keeps both the "Logo:" start and the corner at the end visible.
    m_brand->setText(metrics.elidedText(text, Qt::ElideMiddle, 230));
}

}  // namespace kelmora
