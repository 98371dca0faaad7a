/*
 * Builds the context menu of one history image. Each action captures the generation by value and
 * the window context by pointer. Items tied to an optional window hook are disabled when the hook
 * is empty, and a disabled-item colour rule is added to the menu so they read as unavailable.
 * Tools that read the image file first go through a check that reports a missing file instead of
 * starting. Connections use the history actions object or the menu as their context, so they end
 * when that object is destroyed.
 */
#include "ImageMenu.h"

#include <QMenu>

#include "HistoryActions.h"
#include "app/canvas/QuickActions.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/generate/GenerationRules.h"
#include "app/tools/SmartCrop.h"
#include "app/window/WindowContext.h"

namespace kelmora::ImageMenu {

namespace {

QIcon iconOf(const QString& symbol) {
    // Every icon in this menu shares one size and one pair of colours.
    return Icons::icon(symbol, 13, DT::text, QColor(Qt::white));
}

// An item that runs `run` when its tool is there, disabled otherwise.
template <class Hook, class Run>
QAction* toolItem(QMenu& menu, const QString& symbol, const QString& title, const Hook& hook,
                  Run run) {
    // An empty symbol gives an item with no icon, as used for the social and motion entries.
    QAction* action = menu.addAction(symbol.isEmpty() ? QIcon() : iconOf(symbol), title);
    // An empty hook converts to false, which disables the item.
    action->setEnabled(bool(hook));
    // The menu is the connection's context, so the action stops running once the menu is gone.
    QObject::connect(action, &QAction::triggered, &menu, run);
    return action;
}

// `run` for a tool that reads the image's file. A file moved or deleted outside the studio is
// said in the canvas's quick actions' words before the tool starts, rather than by each tool's
// own vaguer failure ("Couldn't export", "Motion failed: …").
template <class Run>
auto needingFile(WindowContext* ctx, const StoredGeneration& item, Run run) {
    // The generation is copied into the closure, so the action stays valid after the caller's item
    // changes or goes away.
    return [ctx, item, run] {
        if (!QuickActions::saysFileGone(item, *ctx)) run();
    };
}

}  // namespace

const QList<std::pair<QString, QString>>& motions() {
    // Each pair is a visible title and the name passed to the motion hook.
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("Zoom in"), QStringLiteral("zoom_in")},
        {QStringLiteral("Zoom out"), QStringLiteral("zoom_out")},
        {QStringLiteral("Pan right"), QStringLiteral("pan_right")},
        {QStringLiteral("Pan left"), QStringLiteral("pan_left")},
    };
    return list;
}

void fill(QMenu& menu, WindowContext& context, HistoryActions& actions,
          const StoredGeneration& item, Options options) {
    // A tool this window lacks reads as unavailable, not only its icon.
    const QString dimmed = QStringLiteral("QMenu::item:disabled { color: %1; }")
                               .arg(DT::alpha(DT::text, 0.35).name(QColor::HexArgb));
    // The check keeps a menu that is filled again from collecting the same rule twice.
    if (!menu.styleSheet().contains(dimmed)) menu.setStyleSheet(menu.styleSheet() + dimmed);
    WindowContext* ctx = &context;
    HistoryActions* history = &actions;
    const WindowActions& hooks = context.actions;

    QAction* load = menu.addAction(iconOf(QStringLiteral("slider.horizontal.3")),
                                   QStringLiteral("Load settings"));
    // Settings and seed go through `HistoryActions`, which is always present, so these items are
    // never disabled.
    QObject::connect(load, &QAction::triggered, history,
                     [history, item] { history->loadSettings(item); });

    QAction* init = menu.addAction(iconOf(QStringLiteral("photo.badge.plus")),
                                   QStringLiteral("Use as init image"));
    QObject::connect(init, &QAction::triggered, history,
                     [ctx, item] { GenerationRules::useAsInitImage(ctx->model(), item); });

    QMenu* removeBg = menu.addMenu(iconOf(QStringLiteral("person.crop.rectangle.badge.xmark")),
                                   QStringLiteral("Remove background"));
    removeBg->setObjectName(QStringLiteral("removeBackgroundMenu"));
    toolItem(*removeBg, QStringLiteral("bolt.fill"), QStringLiteral("Fast (instant)"),
             hooks.removeBackground, needingFile(ctx, item, [ctx, item] {
                 WindowActions::call(ctx->actions.removeBackground, item);
             }));
    toolItem(*removeBg, QStringLiteral("sparkles"), QStringLiteral("AI (best edges)"),
             hooks.removeBackgroundAI, needingFile(ctx, item, [ctx, item] {
                 WindowActions::call(ctx->actions.removeBackgroundAI, item);
             }));
    // The submenu stays open to use when at least one of its two tools exists.
    removeBg->menuAction()->setEnabled(hooks.removeBackground || hooks.removeBackgroundAI);

    QAction* replaceBg = menu.addAction(iconOf(QStringLiteral("photo.on.rectangle.angled")),
                                        QStringLiteral("Replace background…"));
    // This item depends on the caller's option, not on a window hook.
    replaceBg->setEnabled(options.replaceBackground);
    QObject::connect(replaceBg, &QAction::triggered, history, needingFile(ctx, item, [ctx, item] {
                         // The prompt is cleared before the overlay receives its item, so the
                         // overlay opens without the previous prompt.
                         ctx->state.tools().setReplaceBgPrompt(QString());
                         ctx->state.overlays().setReplaceBgItem(item);
                     }));

    toolItem(menu, QStringLiteral("square.grid.2x2"), QStringLiteral("Generate 4 variations"),
             hooks.generateVariations,
             [ctx, item] { WindowActions::call(ctx->actions.generateVariations, item, 4); });

    QAction* seed =
        menu.addAction(iconOf(QStringLiteral("die.face.5")), QStringLiteral("Use same seed"));
    QObject::connect(seed, &QAction::triggered, history,
                     [history, item] { history->useSameSeed(item); });

    QAction* reveal =
        menu.addAction(iconOf(QStringLiteral("folder")), QStringLiteral("Show in file manager"));
    QObject::connect(reveal, &QAction::triggered, history,
                     [history, item] { history->showInFileManager(item); });

    toolItem(menu, QStringLiteral("square.and.arrow.down"), QStringLiteral("Export"),
             hooks.exportImage, needingFile(ctx, item, [ctx, item] {
                 WindowActions::call(ctx->actions.exportImage, item);
             }));

    QMenu* social =
        menu.addMenu(iconOf(QStringLiteral("crop")), QStringLiteral("Export for social…"));
    social->setObjectName(QStringLiteral("socialMenu"));
    social->menuAction()->setEnabled(bool(hooks.exportSocial));
    // The count is read once and captured, so the "All sizes" loop uses the same indices as the
    // per-preset items listed below.
    const int presetCount = int(SmartCrop::presets().size());
    toolItem(*social, QString(), QStringLiteral("All sizes"), hooks.exportSocial,
             needingFile(ctx, item, [ctx, item, presetCount] {
                 // One job that finds the subject once, when the export offers it.
                 if (ctx->actions.exportSocialAll) {
                     ctx->actions.exportSocialAll(item);
                     return;
                 }
                 // Without the combined job, each preset is exported separately. With three
                 // presets, that is three calls with indices 0, 1 and 2.
                 for (int i = 0; i < presetCount; ++i)
                     WindowActions::call(ctx->actions.exportSocial, item, i);
             }));
    social->addSeparator();
    // Each preset's item passes its own index, captured by value so that each closure keeps its
    // own index.
    for (int i = 0; i < presetCount; ++i)
        toolItem(*social, QString(), SmartCrop::presets().at(i).label, hooks.exportSocial,
                 needingFile(ctx, item, [ctx, item, i] {
                     WindowActions::call(ctx->actions.exportSocial, item, i);
                 }));

    QMenu* motion = menu.addMenu(iconOf(QStringLiteral("video.badge.plus")),
                                 QStringLiteral("Make video (motion)…"));
    motion->setObjectName(QStringLiteral("motionMenu"));
    motion->menuAction()->setEnabled(bool(hooks.kenBurns));
    for (const auto& [title, name] : motions())
        toolItem(*motion, QString(), title, hooks.kenBurns,
                 needingFile(ctx, item, [ctx, item, name = name] {
                     WindowActions::call(ctx->actions.kenBurns, item, name);
                 }));

    menu.addSeparator();
    // Deletes at once: this item asks no confirmation (the window's Delete command does).
    QAction* del = menu.addAction(iconOf(QStringLiteral("trash")), QStringLiteral("Delete"));
    del->setObjectName(QStringLiteral("deleteImage"));
    // The item is deleted through `HistoryActions` on the first trigger, with no confirmation step
    // in this menu.
    QObject::connect(del, &QAction::triggered, history,
                     [history, item] { history->deleteGen(item); });
}

}  // namespace kelmora::ImageMenu
