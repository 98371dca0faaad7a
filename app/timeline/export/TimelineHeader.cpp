/*
 * Builds the header row and keeps it in step with TimelineExportState. User actions either go into
 * the state (setCrossfade, setShowBrand, pickMusic) or leave through onExport. Every changed from
 * the state, and every real change through setHasClips, re-runs sync, which rewrites all four
 * controls from the state. The Export button only opens a menu with one item per aspect in
 * TimelineExport::aspects, and choosing one calls onExport with that aspect.
 */
#include "TimelineHeader.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>

#include "TimelineBrand.h"
#include "TimelineExport.h"
#include "TimelineExportState.h"
#include "TimelineLabelButton.h"
#include "TimelineMusic.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

TimelineHeader::TimelineHeader(TimelineExportState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("timelineHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The controls keep their own widths and sit at the row's trailing end.
    row->addStretch(1);

    m_crossfade = new QCheckBox(QStringLiteral("Crossfade"), this);
    m_crossfade->setObjectName(QStringLiteral("timelineCrossfade"));
    m_crossfade->setFont(Typography::font(TextStyle::caption));
    m_crossfade->setCursor(Qt::PointingHandCursor);
    m_crossfade->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::setTextColor(m_crossfade, DT::text);
    // toggled feeds setCrossfade directly; the equality check there and the blocker in sync keep
    // this from looping.
    connect(m_crossfade, &QCheckBox::toggled, &m_state, &TimelineExportState::setCrossfade);
    row->addWidget(m_crossfade);

    m_brand = new TimelineLabelButton(QStringLiteral("paintpalette"), this);
    m_brand->setObjectName(QStringLiteral("timelineBrand"));
    m_brand->setLabel(QStringLiteral("Brand"));
    // Only ever sets showBrand to true; this class never sets it back.
    connect(m_brand, &QAbstractButton::clicked, this, [this] { m_state.setShowBrand(true); });
    row->addWidget(m_brand);

    m_music = new TimelineLabelButton(QStringLiteral("music.note"), this);
    m_music->setObjectName(QStringLiteral("timelineMusic"));
    m_music->setMaximumWidth(220);
    // The panel is parented on the top-level window rather than on this row.
    connect(m_music, &QAbstractButton::clicked, this, [this] { m_state.pickMusic(window()); });
    row->addWidget(m_music);

    m_export = new TimelineLabelButton(QStringLiteral("square.and.arrow.up"), this);
    m_export->setObjectName(QStringLiteral("timelineExport"));
    m_export->setColor(Qt::white);
    m_export->setLabelFont(Typography::font(TextStyle::body, QFont::DemiBold));
    m_export->setCapsule(DT::accent, Qt::transparent, 12, 6);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("timelineExportMenu"));
    for (const QString& aspect : TimelineExport::aspects()) {
        QAction* item = m_menu->addAction(TimelineExport::menuItemText(aspect));
        connect(item, &QAction::triggered, this, [this, aspect] {
            // Checked again at trigger time, so an item chosen after the button became disabled is
            // ignored.
            if (onExport && m_export->isEnabled()) onExport(aspect);
        });
    }
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (!m_export->isEnabled()) return;
        // The menu opens 4 pixels below the button's bottom-left corner.
        m_menu->popup(m_export->mapToGlobal(QPoint(0, m_export->height() + 4)));
    });
    row->addWidget(m_export);

    connect(&m_state, &TimelineExportState::changed, this, &TimelineHeader::sync);
    sync();
}

void TimelineHeader::setHasClips(bool v) {
    if (v == m_hasClips) return;
    m_hasClips = v;
    sync();
}

void TimelineHeader::sync() {
    // Blocked so that setting the box from the state does not emit toggled back into setCrossfade.
    const QSignalBlocker block(m_crossfade);
    m_crossfade->setChecked(m_state.crossfade());

    TimelineBrandSettings& brand = m_state.brand();
    // Drawn in the accent while TimelineBrand::isSet holds for the colour and logo, and dim
    // otherwise.
    m_brand->setColor(TimelineBrand::isSet(brand.color(), brand.logo()) ? DT::accent : DT::textDim);

    // TimelineMusic::label gives "Music" when there is no music, or else the picked file's name.
    m_music->setLabel(TimelineMusic::label(m_state.musicLabel(), QStringLiteral("Music")));
    m_music->setColor(m_state.music() ? DT::accent : DT::textDim);

    const bool busy = m_state.busy();
    m_export->setLabel(busy ? QStringLiteral("Exporting…") : QStringLiteral("Export"));
    // For example, busy with clips reads "Exporting…", is disabled and is drawn at 0.4; not busy
    // with no clips reads "Export" but is still disabled.
    const bool enabled = m_hasClips && !busy;
    m_export->setEnabled(enabled);
    m_export->setDrawOpacity(enabled ? 1.0 : 0.4);
    // Closes a menu that is already open, so no aspect can be picked while the button is disabled.
    if (!enabled) m_menu->hide();
}

}  // namespace kelmora
