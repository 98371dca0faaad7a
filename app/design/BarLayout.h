#pragma once
// What the studios' generation bars (audio, video) build from: plain one-colour labels, rows
// without margins, the file chooser their pick buttons open, and the two moves that keep a bar's
// controls whole on a narrow window. A bar measures the width its controls take on one line
// (`lineWidth`); a group that does not fit beside the bar's other items leaves the bar's main
// line for a line of its own (`MovableGroup`), and a group that is too wide even for a line of
// its own puts its second half under its first (`TwoLineGroup`). Nothing is ever squeezed below
// the width it asks for.
//
//     m_settings = new TwoLineGroup(12, main);          // halves filled through first()/second()
//     m_move = MovableGroup(m_settings, m_row, m_settingsRow);
//     ...
//     const bool own = BarLayout::lineWidth(m_settings) + others > available;
//     m_move.place(own);
//     m_settings->fit(available);

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "Typography.h"

class QBoxLayout;
class QFont;
class QHBoxLayout;
class QLabel;

namespace kelmora {

namespace BarLayout {

// Asks the user for one file and hands its path on (never called when cancelled).
using FilePicker = std::function<void(QWidget* parent, std::function<void(QString)> use)>;

// "color: #aarrggbb;" for a style sheet.
QString colorCss(const QColor& color);

// A plain-text label in the font (or text style) and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
QLabel* label(const QString& text, TextStyle style, const QColor& color, QWidget* parent);

// A widget holding a horizontal row without margins.
QWidget* row(QWidget* parent, QHBoxLayout*& layout, int spacing);

// Opens the window-modal file chooser for one existing file with the title and name filters;
// `use` gets the chosen path.
void chooseFile(QWidget* parent, const QString& title, const QStringList& filters,
                std::function<void(QString)> use);

// The width the widget's shown controls take side by side on one line: a TwoLineGroup counts
// its halves side by side even while they stand on two lines, a horizontal row adds up its
// shown items, anything else is its size hint.
int lineWidth(const QWidget* widget);

}  // namespace BarLayout

// Controls in two halves: side by side while they fit the width given to fit(), the second half
// under the first (both left-aligned) when they do not.
class TwoLineGroup : public QWidget {
    Q_OBJECT
public:
    explicit TwoLineGroup(int spacing, QWidget* parent = nullptr);

    QWidget* firstHalf() const { return m_first; }
    QWidget* secondHalf() const { return m_second; }
    QHBoxLayout* first() const { return m_firstLayout; }
    QHBoxLayout* second() const { return m_secondLayout; }

    // The width of both halves side by side.
    int lineWidth() const;
    // One line when it fits in `available`, else two.
    void fit(int available);
    bool twoLines() const { return m_twoLines; }

private:
    QBoxLayout* m_layout = nullptr;
    QWidget* m_first = nullptr;
    QWidget* m_second = nullptr;
    QHBoxLayout* m_firstLayout = nullptr;
    QHBoxLayout* m_secondLayout = nullptr;
    bool m_twoLines = false;
};

// Moves a group of controls between its place in a bar's main line and a line of its own (a row
// the bar keeps above or below that line, hidden while empty).
class MovableGroup {
public:
    MovableGroup() = default;
    // `group` stands in `line` now; that is where it goes back to. `ownLine` has a horizontal
    // row layout of its own.
    MovableGroup(QWidget* group, QBoxLayout* line, QWidget* ownLine);

    // On its own line (true) or back in its place on the main line.
    void place(bool own);
    bool onOwnLine() const { return m_own; }

private:
    QWidget* m_group = nullptr;
    QBoxLayout* m_line = nullptr;
    QWidget* m_ownLine = nullptr;
    int m_index = 0;
    bool m_own = false;
};

}  // namespace kelmora
