#pragma once
// The bar along the top of the canvas: the project menu, the number of images, the actions on
// the featured image (show in the file manager, export, the image menu), the selected model's
// cost and, while the tools panel is hidden, the button that shows it. The project menu works
// from the keyboard too: Tab reaches its button, Space opens it on the selected project, and
// the popover's menu keys (Popover::setMenuKeys) move over its rows.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/design/PaintedLayer.h"
#include "app/design/Popover.h"
#include "kit/GenerationStore.h"

class QLabel;
class QToolButton;

namespace kelmora {

struct WindowContext;
class TopIcon;

// The project menu's label: the stack symbol, the project's name and a small chevron, ringed
// while it has the keys.
class ProjectMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProjectMenuButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool m_hovered = false;
};

class CanvasTopBar : public QWidget {
    Q_OBJECT
public:
    CanvasTopBar(WindowContext& context, QWidget* parent = nullptr);

    void refresh();

    ProjectMenuButton* projectButton() const { return m_project; }
    QLabel* countLabel() const { return m_count; }
    TopIcon* revealButton() const { return m_reveal; }
    TopIcon* exportButton() const { return m_export; }
    QToolButton* imageMenuButton() const { return m_imageMenu; }
    QLabel* costLabel() const { return m_cost; }
    TopIcon* showToolsButton() const { return m_showTools; }
    // The project menu while it is open.
    Popover* projectMenu() const { return m_menu; }
    void openProjectMenu();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    // The bar's glass over `rect`, the whole bar: what its layer holds.
    static void paintGlass(QPainter& p, const QRect& rect);
    // Its layer for the size it now has, painted on the work pool before its next frame.
    void paintLayerAhead();

    WindowContext& m_context;
    ProjectMenuButton* m_project;
    QLabel* m_count;
    // The featured image's actions, shown and hidden together: showing a widget under the
    // pointer asks the display server where the pointer is, once per widget shown.
    QWidget* m_imageActions;
    TopIcon* m_reveal;
    TopIcon* m_export;
    QToolButton* m_imageMenu;
    QLabel* m_cost;
    TopIcon* m_showTools;
    QPointer<Popover> m_menu;
    std::optional<StoredGeneration> m_featured;
    // The bar's glass as last painted, laid over each frame of the canvas beneath.
    PaintedLayer m_layer;
};

}  // namespace kelmora
