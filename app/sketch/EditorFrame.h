#pragma once
// The frame the full-window editors (sketch and inpaint) share: the header with the Exit capsule
// and the title in the middle, the tool column's glass and its dividers, the work area that
// sets the tool column beside two equal panes, the bottom bar's glass, and the small captions
// over the panes.
//
//     const EditorFrame::Header head = EditorFrame::header(title, u"sketchExit"_s, this);
//     auto* tools = new EditorFrame::ToolColumn;
//     auto* work = new EditorFrame::WorkArea(tools, leftPane, rightPane, this);

#include <QWidget>

class QLabel;

namespace kelmora {

class SketchCapsuleButton;

namespace EditorFrame {

inline constexpr int toolColumnWidth = 56;

// A pane's caption: 11 pt semibold, dim.
QLabel* caption(const QString& text, QWidget* parent);

struct Header {
    QWidget* widget;
    SketchCapsuleButton* exit;
};
// The Exit capsule at the left (named `exitName`) and the title centred in the window.
Header header(const QString& title, const QString& exitName, QWidget* parent);

// The tool column's glass, in its rounded shape with a hairline.
class ToolColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A thin rule between groups of tools.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The tool column and the two panes: the panes share what the column leaves, equally.
class WorkArea : public QWidget {
public:
    WorkArea(QWidget* tools, QWidget* left, QWidget* right, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* m_tools;
    QWidget* m_left;
    QWidget* m_right;
};

// The bottom bar's glass.
class BarSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace EditorFrame
}  // namespace kelmora
