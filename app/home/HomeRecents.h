#pragma once
// "Recent creations", the last section of the home page: the newest images of every project or
// of one project chosen in the project menu, twelve tiles of the twenty-four loaded. A tile
// opens its image on the canvas, switching the studio to the image's project first.
//
// The images are loaded each time the section appears and when a project is chosen in the
// menu; manifests are read off the main thread. While the private projects are locked, their
// projects and images are left out.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

class QLabel;

namespace kelmora {

struct WindowContext;
class HomeState;
class Popover;
class ProjectFilterButton;
class ProjectMenuList;
class RecentsGrid;

class HomeRecents : public QWidget {
    Q_OBJECT
public:
    HomeRecents(WindowContext& context, HomeState& home, QWidget* parent = nullptr);

    // Refreshes the studio's projects and loads the recent images for the current filter. A
    // newer load wins over one still running.
    QCoro::Task<> reload();
    // The project menu's choice: filter by the project (none: every project) and reload.
    QCoro::Task<> choose(std::optional<QString> project);
    // A tile's click: the image's project becomes the studio's, and the canvas shows it.
    QCoro::Task<> open(StoredGeneration item);

    ProjectFilterButton* filterButton() const { return m_filter; }
    RecentsGrid* grid() const { return m_grid; }
    QWidget* emptyState() const { return m_empty; }
    Popover* projectMenu() const;
    ProjectMenuList* projectMenuList() const;

private:
    void syncItems();
    void syncMenu();
    // The projects listed in the menu and searched for images.
    QStringList visibleProjects() const;
    QStringList hiddenProjects() const;

    WindowContext& m_context;
    HomeState& m_home;
    ProjectFilterButton* m_filter;
    RecentsGrid* m_grid;
    QWidget* m_empty;
    QPointer<Popover> m_popover;
    quint64 m_loads = 0;
};

}  // namespace kelmora
