/*
 * Implements the studio's small controls: the painted capsule switch, a restyled eliding button,
 * the segmented picker and the layout helpers for rows, cards and notes. The file or folder
 * chooser lives in one function-local static std::function. choose always calls through it and
 * setChooser replaces it, so a swap applies to every later call.
 */
#include "CharacterWidgets.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <memory>

#include "app/design/DT.h"
#include "app/design/PanelSection.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/library/ModelToolsWidgets.h"

namespace kelmora::character {

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Pins the widget to sizeHint's 34 by 20 pixels, which the painting below assumes.
    setFixedSize(sizeHint());
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    // Worked example: a 34×20 widget gives a track of (1,1,32,18). A radius of half its height, 9,
    // rounds both ends into a capsule.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? DT::accent : DT::white(0.16));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob sits 2 pixels inside the track. For an 18-pixel track the knob is 14 across, at x =
    // 33 − 2 − 14 = 17 when on and at x = 3 when off.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

ElidedButton* smallElidedButton(QWidget* parent) {
    auto* button = new ElidedButton(parent);
    // Dressed as the studio's other small buttons.
    const std::unique_ptr<QPushButton> look(modeltools::smallButton(QString(), nullptr));
    button->setFont(look->font());
    button->setCursor(look->cursor());
    button->setStyleSheet(look->styleSheet());
    return button;
}

SegmentedPicker::SegmentedPicker(const QStringList& labels, const QStringList& values,
                                 QWidget* parent)
    : QWidget(parent), m_values(values), m_group(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // labels and values run in parallel. Every label reads values.at(i), so values must be at
    // least as long. A segment's group id is its index.
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new QPushButton(labels.at(i), this);
        b->setObjectName(values.at(i));
        b->setCheckable(true);
        b->setFont(Typography::font(TextStyle::caption, QFont::Medium));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            // Narrow side padding: the segments share the row, and four of them must fit
            // beside a field title in the narrowest column.
            QStringLiteral("QPushButton { padding: 3px 2px; border-radius: 6px; border: 1px solid "
                           "rgba(255,255,255,20); background: rgba(255,255,255,10); } "
                           "QPushButton:checked { background: rgba(132,97,246,90); }"));
        m_group->addButton(b, i);
        row->addWidget(b, 1);
    }
    // idClicked fires only on user clicks, not on setChecked. setValue therefore never emits
    // chosen.
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int id) { emit chosen(m_values.value(id)); });
}

void SegmentedPicker::setValue(const QString& value) {
    const int i = int(m_values.indexOf(value));
    // A known value checks its segment, and the exclusive group unchecks the rest.
    if (i >= 0) {
        m_group->button(i)->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its last checked button, so exclusivity is lifted while
    // every segment is cleared. value() then returns an empty string, since checkedId is −1.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons()) b->setChecked(false);
    m_group->setExclusive(true);
}

QString SegmentedPicker::value() const {
    return m_values.value(m_group->checkedId());
}

QPushButton* SegmentedPicker::segment(const QString& value) const {
    // An unknown value gives index −1, for which the group has no button, so the result is null.
    return qobject_cast<QPushButton*>(m_group->button(int(m_values.indexOf(value))));
}


QWidget* fieldRow(const QString& title, QWidget* control, QWidget* accessory, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* label =
        modeltools::label(title, Typography::font(TextStyle::caption), DT::textDim, row);
    label->setFixedWidth(62);
    layout->addWidget(label);
    // The control and any accessory are reparented into the row, whatever parent they had.
    control->setParent(row);
    layout->addWidget(control, 1);
    // An empty placeholder keeps the 20-pixel column, so controls line up with rows that have an
    // accessory.
    if (!accessory) accessory = new QWidget(row);
    accessory->setParent(row);
    accessory->setFixedWidth(20);
    layout->addWidget(accessory);
    return row;
}

PanelSection* section(const QString& title, const std::optional<QString>& info, QWidget* parent) {
    auto* card = new PanelSection(title, parent);
    card->setInfo(info);
    return card;
}

QLabel* note(const QString& text, QWidget* parent) {
    return modeltools::label(text, Typography::system(10), DT::textDim, parent, true);
}

namespace {

// Holds the default dialog, built on first use. setChooser before any choose still replaces it.
Chooser& chooserSlot() {
    static Chooser chooser = [](QWidget* parent, bool folder, const QString& acceptLabel,
                                std::function<void(const QString&)> chosen) {
        auto* dialog = new QFileDialog(parent, QString(), QDir::homePath());
        // open() returns at once. The answer arrives through finished, and the dialog deletes
        // itself after it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        if (folder) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg)"));
        }
        if (!acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, acceptLabel);
        // The dialog is the connection's context, so the handler goes away with the dialog.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
            const QStringList files = dialog->selectedFiles();
            // A cancelled dialog or an empty selection calls nothing. Otherwise the first selected
            // path is passed as an absolute path.
            if (result == QDialog::Accepted && !files.isEmpty())
                chosen(QFileInfo(files.first()).absoluteFilePath());
        });
        dialog->open();
    };
    return chooser;
}

}  // namespace

void choose(QWidget* parent, bool folder, const QString& acceptLabel,
            std::function<void(const QString&)> chosen) {
    chooserSlot()(parent, folder, acceptLabel, std::move(chosen));
}

void setChooser(Chooser chooser) {
    // Stays in force for every later choose until replaced again; nothing restores the default.
    chooserSlot() = std::move(chooser);
}

}  // namespace kelmora::character
