#pragma once
// What the studios' generation bars (audio, video) are built on: the file chooser their pick
// buttons open (tests hand in their own), placing their controls again whenever the bar's width
// changes (see BarLayout), and settle() for the tabs' animations.

#include <QWidget>
#include <functional>

#include "BarLayout.h"

namespace kelmora {

class StudioBar : public QWidget {
    Q_OBJECT
public:
    // Asks the user for one file and hands its path on (never called when cancelled).
    using FilePicker = BarLayout::FilePicker;
    void setFilePicker(FilePicker picker) { m_pickFile = std::move(picker); }

    // Finishes the tabs' pill animations (tests, gallery).
    void settle();

protected:
    StudioBar(FilePicker picker, QWidget* parent);

    // Asks for a file through the picker; `use` runs only while the bar still lives.
    void pickFile(std::function<void(QString)> use);
    // Lays the controls out for the bar's width: beside each other while they fit, on lines of
    // their own when not. Called through place(), never directly.
    virtual void placeControls() = 0;
    // Places the controls for the bar's width now. Showing a control lays out the widgets above
    // it at once, which can resize the bar in the middle of a placing; the controls are then
    // placed again for the new width after the current pass, not inside it, where the inner pass
    // would undo half of the outer one's moves (a group left on a hidden line) and the outer one
    // would go on with the old width.
    void place();
    void resizeEvent(QResizeEvent*) override;

private:
    FilePicker m_pickFile;
    bool m_placing = false;
    bool m_placeAgain = false;
};

}  // namespace kelmora
