#pragma once
// Small controls of the character studio: the on/off switch, the segmented picker, the stepper
// with a worded label, the labelled field row and the section card every section sits in.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/design/ElidedText.h"
#include "app/library/ModelToolsWidgets.h"

class QButtonGroup;

namespace kelmora {

class PanelSection;

namespace character {

// A capsule switch: the accent fill and the knob on the right while on.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {34, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A row of segments, one checked; `chosen` fires with the segment's value when the user picks.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(const QStringList& labels, const QStringList& values, QWidget* parent);
    void setValue(const QString& value);
    QString value() const;
    QPushButton* segment(const QString& value) const;

signals:
    void chosen(const QString& value);

private:
    QStringList m_values;
    QButtonGroup* m_group;
};

// The eliding button and label of the design kit, as the studio has always named them.
using kelmora::ElidedButton;
using kelmora::ElidedLabel;

// An ElidedButton dressed as modeltools::smallButton.
ElidedButton* smallElidedButton(QWidget* parent);

// − label + in a row; the label is made from the value by `text`.
using modeltools::Stepper;

// Title in a 62-pixel dim column, the control taking the rest, then a 20-pixel accessory slot
// (left empty when none is given, so controls line up).
QWidget* fieldRow(const QString& title, QWidget* control, QWidget* accessory, QWidget* parent);
// The studio's section card with a title and an optional info tooltip.
PanelSection* section(const QString& title, const std::optional<QString>& info, QWidget* parent);
// 10-pixel dim note text, wrapping.
QLabel* note(const QString& text, QWidget* parent);

// Asks for a folder (or a PNG or JPEG image) with a window-modal file dialog whose accept button
// reads `acceptLabel`, and calls `chosen` with the absolute path; a cancelled dialog calls
// nothing. Tests replace the dialog with setChooser.
using Chooser = std::function<void(QWidget* parent, bool folder, const QString& acceptLabel,
                                   std::function<void(const QString&)> chosen)>;
void choose(QWidget* parent, bool folder, const QString& acceptLabel,
            std::function<void(const QString&)> chosen);
void setChooser(Chooser chooser);

}  // namespace character
}  // namespace kelmora
