/*
 * Builds the header's clip-tool controls as children of the given widget and keeps them in step
 * with the host's select mode, picks and library through sync(). Clicks forward to VideoClipTools
 * or to the Hooks. After a toggle or a combine, sync() runs at once so the header shows the new
 * state without waiting for the studio. addClipMenuRows is static, and each of its rows checks a
 * QPointer first, so a row triggered after the tools are destroyed does nothing.
 */
#include "app/video/tools/VideoHeaderTools.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Typography.h"
#include "app/video/tools/VideoClipTools.h"

namespace kelmora {

namespace {

// A borderless text button in one colour, 12 px medium, optionally with a symbol before it.
QPushButton* plainButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(Typography::system(12, QFont::Medium));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    PressableStyle(0.94).apply(button);
    return button;
}

// The whole style sheet is replaced on each call, so calling it again recolours the button;
// HexArgb keeps any alpha.
void paintPlain(QPushButton* button, const QColor& color) {
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent;"
                                         " border: none; padding: 2px 2px; }")
                              .arg(color.name(QColor::HexArgb)));
}

}  // namespace

VideoHeaderTools::VideoHeaderTools(VideoClipTools& tools, VideoToolsHost& host, Hooks hooks,
                                   QWidget* parent)
    : QObject(parent), m_tools(tools), m_host(host), m_hooks(std::move(hooks)) {
    // Parented to the header widget, not to this QObject, so the widget tree owns and deletes the
    // controls.
    m_export = new QToolButton(parent);
    m_export->setObjectName(QStringLiteral("videoExportMenu"));
    m_export->setFont(Typography::system(12, QFont::DemiBold));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_export->setIcon(Icons::icon(QStringLiteral("square.and.arrow.up"), 12, Qt::white));
    // InstantPopup opens the menu on any click; the menu-indicator rule hides its arrow.
    m_export->setPopupMode(QToolButton::InstantPopup);
    m_export->setCursor(Qt::PointingHandCursor);
    m_export->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1;"
                                           " border: none; border-radius: 13px;"
                                           " padding: 6px 12px; }"
                                           "QToolButton::menu-indicator { image: none; width: 0; }")
                                .arg(DT::accent.name(QColor::HexArgb)));
    m_exportMenu = new QMenu(m_export);
    m_export->setMenu(m_exportMenu);

    m_select = plainButton(QStringLiteral("Select"), parent);
    m_select->setObjectName(QStringLiteral("videoSelectButton"));
    m_select->setToolTip(selectHelp);
    connect(m_select, &QPushButton::clicked, this, [this] {
        m_tools.toggleSelecting();
        // Synced right away so the button text and the export button follow the new mode.
        sync();
    });

    m_timeline = plainButton(QStringLiteral("Timeline"), parent);
    m_timeline->setObjectName(QStringLiteral("videoTimelineButton"));
    m_timeline->setIcon(Icons::icon(QStringLiteral("timeline.selection"), 12, DT::textDim));
    m_timeline->setToolTip(timelineHelp);
    paintPlain(m_timeline, DT::textDim);
    connect(m_timeline, &QPushButton::clicked, this, [this] {
        // Opens with the whole library and no initial clips; nothing happens if either hook is
        // unset.
        if (m_hooks.openTimeline && m_hooks.videos) m_hooks.openTimeline(m_hooks.videos(), {});
    });

    m_refresh = new QToolButton(parent);
    m_refresh->setObjectName(QStringLiteral("videoRefreshButton"));
    m_refresh->setIcon(Icons::icon(QStringLiteral("arrow.clockwise"), 12, DT::textDim, DT::text));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    PressableStyle(0.94).apply(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        // Does nothing when no reload hook is given.
        if (m_hooks.reload) m_hooks.reload();
    });
    // The first sync sets visibility and texts before addTo places the controls.
    sync();
}

void VideoHeaderTools::addTo(QHBoxLayout* middle, QHBoxLayout* trailing) {
    middle->addWidget(m_export);
    middle->addWidget(m_select);
    middle->addWidget(m_timeline);
    trailing->addWidget(m_refresh);
}

void VideoHeaderTools::rebuildExportMenu(int picks) {
    // m_menuPicks starts at -1, so the first call always builds the menu; after that it is rebuilt
    // only when the pick count changes, since the row texts depend only on it.
    if (picks == m_menuPicks) return;
    m_menuPicks = picks;
    m_exportMenu->clear();
    for (const QString& aspect : VideoClipTools::aspects()) {
        QAction* row = m_exportMenu->addAction(QStringLiteral("Export %1 → %2").arg(picks).arg(aspect));
        // Each row captures its aspect by value; clear() deletes the old actions and with them
        // their connections.
        connect(row, &QAction::triggered, this, [this, aspect] {
            m_tools.combine(aspect);
            sync();
        });
    }
}

void VideoHeaderTools::sync() {
    const bool selecting = m_host.selecting();
    const int picks = int(m_host.selected().size());
    m_export->setVisible(selecting && picks > 0);
    // With no picks, the text and menu stay as they were, since the button is hidden anyway.
    if (picks > 0) {
        m_export->setText(QStringLiteral("Export %1").arg(picks));
        rebuildExportMenu(picks);
    }
    m_select->setText(selecting ? QStringLiteral("Done") : QStringLiteral("Select"));
    paintPlain(m_select, selecting ? DT::accent : DT::textDim);
    // An unset canOpenTimeline counts as yes; an unset openTimeline or videos hook hides the
    // button.
    const bool editor =
        m_hooks.openTimeline && (!m_hooks.canOpenTimeline || m_hooks.canOpenTimeline());
    m_timeline->setVisible(editor && m_hooks.videos && !m_hooks.videos().isEmpty());
}

void VideoHeaderTools::addClipMenuRows(QMenu& menu, VideoClipTools& tools, const QString& clip) {
    // Only a weak guard is captured, so the menu may outlive the tools.
    QPointer<VideoClipTools> guard(&tools);
    auto run = [guard](std::function<void(VideoClipTools&)> action) {
        return [guard, action] {
            if (guard) action(*guard);
        };
    };
    // "&&" shows one literal ampersand in a Qt action's text.
    menu.addAction(Icons::icon(QStringLiteral("waveform.and.mic"), 13, DT::text),
                   QStringLiteral("Add voiceover && captions…"),
                   run([clip](VideoClipTools& t) { t.openVoiceover(clip); }));
    menu.addAction(Icons::icon(QStringLiteral("captions.bubble"), 13, DT::text),
                   QStringLiteral("Auto-subtitle (from speech)"),
                   run([clip](VideoClipTools& t) { t.autoSubtitle(clip); }));
    QMenu* reframe = menu.addMenu(Icons::icon(QStringLiteral("crop"), 13, DT::text),
                                  QStringLiteral("Reframe for social…"));
    reframe->addAction(QStringLiteral("All sizes (Reels · Feed · TikTok)"),
                       run([clip](VideoClipTools& t) { t.reframeAll(clip); }));
    reframe->addSeparator();
    // The same three aspects as socialSizes(), each with its menu title.
    const QList<QPair<QString, QString>> sizes = {
        {QStringLiteral("Story / Reels / TikTok 9:16"), QStringLiteral("9:16")},
        {QStringLiteral("Square 1:1"), QStringLiteral("1:1")},
        {QStringLiteral("Portrait 4:5"), QStringLiteral("4:5")},
    };
    for (const auto& [title, aspect] : sizes)
        reframe->addAction(title, run([clip, aspect](VideoClipTools& t) { t.reframe(clip, aspect); }));
    menu.addAction(Icons::icon(QStringLiteral("arrow.up.backward.and.arrow.down.forward"), 13,
                               DT::text),
                   QStringLiteral("Upscale to 1080p (HD)"),
                   run([clip](VideoClipTools& t) { t.upscale(clip, 1080); }));
    menu.addAction(Icons::icon(QStringLiteral("4k.tv"), 13, DT::text),
                   QStringLiteral("Upscale to 4K"),
                   run([clip](VideoClipTools& t) { t.upscale(clip, 2160); }));
}

}  // namespace kelmora
