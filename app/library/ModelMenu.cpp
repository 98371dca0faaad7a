/*
 * A QMenu whose content is rebuilt from ModelPickerModel::menuContent each time it opens: a
 * heading and actions for each section, then a submenu for starring models. A pick goes through
 * pickFromMenu, which selects the model and records it as recent. A click in the submenu only
 * toggles the star. Settings are opened anew for each build and each click, so the menu always
 * reads what is stored now.
 */
#include "ModelMenu.h"

#include <QSettings>

#include "ModelPickerModel.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/MenuHeading.h"
#include "kit/StudioModel.h"

namespace kelmora {

ModelMenu::ModelMenu(std::function<StudioModel&()> model, std::function<bool()> unlocked,
                     QWidget* parent)
    : QMenu(parent), m_model(std::move(model)), m_unlocked(std::move(unlocked)) {
    setObjectName(QStringLiteral("modelMenu"));
    // Hooking aboutToShow makes every opening reread the catalogue, the selection and the stars.
    // The rebuild below fills the menu before its first showing.
    connect(this, &QMenu::aboutToShow, this, &ModelMenu::rebuild);
    rebuild();
}

void ModelMenu::rebuild() {
    // clear() drops the actions but not the submenus they opened; let those go too.
    for (QMenu* old : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    clear();
    QSettings settings;
    ModelPickerModel picker(settings);
    StudioModel& model = m_model();
    // With no unlocked callback the lock counts as closed, so the models it hides stay out.
    const PrivateLock lock = PrivateLock::read(settings, m_unlocked ? m_unlocked() : false);
    const ModelMenuContent content =
        picker.menuContent(model.effectiveCatalog(), model.selectedModelID(), lock);
    const auto iconFor = [](const QString& symbol) {
        return symbol.isEmpty() ? QIcon() : Icons::icon(symbol, 14, DT::text);
    };
    for (const ModelMenuSection& section : content.sections) {
        MenuHeading::add(this, section.title);
        for (const ModelMenuItem& item : section.items) {
            QAction* action = addAction(iconFor(item.symbol), item.title);
            action->setData(item.id);
            // The id is copied into each slot because `content` is local and is gone once rebuild
            // returns.
            const QString id = item.id;
            connect(action, &QAction::triggered, this, [this, id] {
                QSettings s;
                // m_model() is called when the click happens rather than when the menu is built,
                // so the pick reaches the model current at that time.
                ModelPickerModel(s).pickFromMenu(m_model(), id);
            });
        }
    }
    QMenu* manage = addMenu(content.manageTitle);
    manage->setObjectName(QStringLiteral("manageFavorites"));
    for (const ModelMenuSection& section : content.manageSections) {
        MenuHeading::add(manage, section.title);
        for (const ModelMenuItem& item : section.items) {
            QAction* action = manage->addAction(iconFor(item.symbol), item.title);
            action->setData(item.id);
            const QString id = item.id;
            connect(action, &QAction::triggered, this, [id] {
                QSettings s;
                ModelPickerModel(s).toggleFavModel(id);
            });
        }
    }
}

}  // namespace kelmora
