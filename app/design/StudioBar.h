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
    // their own when not.
    virtual void placeControls() = 0;
    void resizeEvent(QResizeEvent*) override;

private:
    FilePicker m_pickFile;
};

}  // namespace kelmora
