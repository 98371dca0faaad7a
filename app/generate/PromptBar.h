#pragma once
// The prompt bar at the bottom of the photo workspace's stage: the last generation error above
// a rounded glass panel holding the negative prompt (hidden for an editing model), the prompt,
// and one row of controls — fit, the model menu, the aspect menu, the init image, Clear,
// Enhance, the More menu (prompt history and favourites, style and quality presets, copy and
// paste of settings, export), a status slot (why Generate is off, a selected region, or a
// rough token count) and the Generate control.
//
// It owns no state: it reads and writes the studio model and the window's state, and its
// operations are PromptRules, SizeRules and the window's action hooks. The canvas area lays it
// across the bottom of the stage (14 pixels in from the left, right and bottom are part of the
// bar itself) at its sizeHint height, placing it again on heightChanged.
//
//     auto* bar = new PromptBar(context, stage);

#include <QList>
#include <QWidget>

#include "app/design/PaintedLayer.h"

class QHBoxLayout;
class QLabel;
class QMenu;

namespace kelmora {

struct WindowContext;
class CapsuleButton;
class GenerateControl;
class ModelMenu;
class PromptField;
class StatusSlot;
class ToolChip;

class PromptBar : public QWidget {
    Q_OBJECT
public:
    // Margins of the bar around its panel: left, right and bottom.
    static constexpr int outerMargin = 14;
    static constexpr int panelRadius = 20;

    PromptBar(WindowContext& context, QWidget* parent);

    PromptField* promptField() const { return m_prompt; }
    PromptField* negativeField() const { return m_negative; }
    GenerateControl* generateControl() const { return m_generate; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* panel() const { return m_panel; }
    ToolChip* fitChip() const { return m_fit; }
    CapsuleButton* modelButton() const { return m_modelButton; }
    CapsuleButton* aspectButton() const { return m_aspectButton; }
    ToolChip* initImageChip() const { return m_initImage; }
    ToolChip* clearChip() const { return m_clear; }
    ToolChip* enhanceChip() const { return m_enhance; }
    ToolChip* moreChip() const { return m_more; }
    StatusSlot* statusSlot() const { return m_status; }

    // The menus, filled for the current state (each is rebuilt whenever it opens).
    QMenu* aspectMenu() const { return m_aspectMenu; }
    QMenu* moreMenu() const { return m_moreMenu; }
    void rebuildAspectMenu();
    void rebuildMoreMenu();

    QSize sizeHint() const override;

    // On a narrow canvas the Generate control takes a line of its own below the tools (with
    // the status slot where there is room beside it), so no control shrinks below its label.
    // A status text too long for its place beside the controls or beside Generate goes on a
    // line of its own under them, wrapping there (`StatusSlot::wrapping`).
    bool generateWrapped() const { return m_wrapped; }
    // Still narrower, the small tool chips leave the row for the top of the More menu (fit
    // first, then Clear, Enhance and the init image); these are the ones that left.
    QList<ToolChip*> overflowed() const { return m_overflowed; }
    // Narrower still, the aspect menu becomes a submenu of the More menu; and where even the
    // Generate control's own line is too narrow for it, its photoreal and speed-tier chips
    // move to the top of the More menu (`GenerateControl::isCompact`).
    bool aspectOverflowed() const { return m_aspectOut; }

signals:
    // The bar wants another height (a field grew or shrank, the error came or went). A parent
    // with a layout follows by itself; one that places the bar by hand gives it sizeHint().
    void heightChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildRow(QHBoxLayout* row);
    void arrangeRow();
    int rowWidth(bool wrapped, bool statusBelow, int movedOut, bool aspectOut) const;
    void addOverflowed();
    void addGenerateChips();
    void addAspectSubmenu();
    void fillAspectMenu(QMenu* menu);
    void refresh();
    void refreshFields();
    void popUp(QMenu* menu, QWidget* anchor);

    WindowContext& m_context;
    QLabel* m_error;
    QWidget* m_panel;
    PromptField* m_negative;
    QWidget* m_divider;
    PromptField* m_prompt;
    ToolChip* m_fit;
    CapsuleButton* m_modelButton;
    ModelMenu* m_modelMenu;
    CapsuleButton* m_aspectButton;
    QMenu* m_aspectMenu;
    ToolChip* m_initImage;
    ToolChip* m_clear;
    ToolChip* m_enhance;
    ToolChip* m_more;
    QMenu* m_moreMenu;
    StatusSlot* m_status;
    GenerateControl* m_generate;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_generateRow = nullptr;
    QHBoxLayout* m_statusLine = nullptr;
    bool m_wrapped = false;
    // The init image chip is offered (a local model), whether or not it fits the row.
    bool m_initOffered = false;
    QList<ToolChip*> m_overflowed;
    bool m_aspectOut = false;
    int m_lastHeight = 0;
    // The panel's shadow as last painted, laid over each frame of the canvas beneath.
    PaintedLayer m_shadow;
};

}  // namespace kelmora
