/*
 * Registers the preferences area with one window's view registry. A setup step creates that
 * window's PrefsActions and points the top bar's new-project action at it, and five left-panel
 * factories build the projects, privacy, keys, preferences and storage panels around that same
 * object. The shared QPointer carries the setup's object to the factories, and each factory
 * dereferences it, so the setup has to have run before any of these panels is built.
 */
#include "PrefsArea.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "KeysPanel.h"
#include "PrefsActions.h"
#include "PreferencesPanel.h"
#include "PrivacyPanel.h"
#include "ProjectActions.h"
#include "ProjectsPanel.h"
#include "StoragePanel.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerPrefs(ViewRegistry& registry) {
    // One registry belongs to one window, so these services are that window's.
    auto services = std::make_shared<QPointer<PrefsActions>>();

    registry.addSetup([services](WindowContext& context, QObject* owner) {
        // The owner is handed over twice: as the widget, through qobject_cast, which gives null
        // when the owner is not a QWidget, and as the last argument.
        auto* actions = new PrefsActions(context, qobject_cast<QWidget*>(owner), {}, owner);
        *services = actions;
        // The "New project…" alert of the top bar.
        context.actions.addProject = [services,
                                      &context](const QString& name) -> std::optional<QString> {
            PrefsActions* prefs = *services;
            // Once the actions object is destroyed, its QPointer reads null, and the alert gets no
            // message back and no project is added.
            if (!prefs) return std::nullopt;
            // The name is written into the state first because ProjectActions::add is given the
            // state, not the name.
            prefs->state().setNewProject(name);
            return ProjectActions::add(context, prefs->state());
        };
    });

    // Every factory reaches the one PrefsActions through the same shared pointer, so all five
    // panels of a window share its state.
    registry.addLeftPanel(LeftPanel::projects,
                          [services](WindowContext& context, QWidget* parent) {
                              return new ProjectsPanel(context, **services, parent);
                          });
    registry.addLeftPanel(LeftPanel::privacy, [services](WindowContext& context, QWidget* parent) {
        return new PrivacyPanel(context, **services, parent);
    });
    registry.addLeftPanel(LeftPanel::keys, [services](WindowContext& context, QWidget* parent) {
        return new KeysPanel(context, **services, parent);
    });
    registry.addLeftPanel(LeftPanel::prefs, [services](WindowContext& context, QWidget* parent) {
        return new PreferencesPanel(context, **services, parent);
    });
    registry.addLeftPanel(LeftPanel::storage, [services](WindowContext& context, QWidget* parent) {
        return new StoragePanel(context, **services, parent);
    });
}

}  // namespace kelmora
