#pragma once
// Building blocks the projects, privacy, keys, preferences and storage panels share: the
// panel's header row, its scrolling column of cards, the masked key field and the switch.

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kelmora::prefswidgets {

// The header: the title in the headline style, then whatever the caller adds to `trailing`
// (right of a stretch); inset 14 px at the sides and 12 px above and below, a hairline under
// it. Returns the header's row for the trailing items.
QHBoxLayout* addHeader(QVBoxLayout* panel, const QString& title, QWidget* parent);

// A scroll area filling the rest of the panel with one column of cards 14 px apart, inset
// 14 px: the area (a panel that scrolls a card into view) and the column to fill.
struct ScrollColumn {
    QScrollArea* area = nullptr;
    QVBoxLayout* column = nullptr;
};
ScrollColumn addScrollColumn(QVBoxLayout* panel, QWidget* parent, int spacing = 14,
                             int margin = 14);

// A masked text field in the rounded style with a placeholder.
QLineEdit* secureField(const QString& placeholder, QWidget* parent);
// A plain text field in the rounded style.
QLineEdit* textField(const QString& placeholder, QWidget* parent);

// The smallest caption, in orange, hidden until it has a text (the password messages).
QLabel* errorLabel(QWidget* parent);

// A name on one line, cut with "…" to the room its row gives it (whole in its tooltip), so a
// long project or file name never widens the column past its switches and buttons.
QLabel* nameLabel(const QString& name, const QFont& font, QWidget* parent);

// Removes and deletes every item of a layout (rows rebuilt from state).
void clearLayout(QBoxLayout* layout);

// A row of buttons that goes on in a new line, left-aligned, where the next one does not fit
// the width it is given, so a card never grows wider than its column.
//
//     auto* row = new WrapRow(8, 6, host);
//     row->addWidget(licenses);
//     row->addWidget(tour);
class WrapRow : public QLayout {
public:
    WrapRow(int spacing, int lineSpacing, QWidget* parent);
    ~WrapRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_lineSpacing;
};

// A switch without a visible label, tinted with the accent while on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {34, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kelmora::prefswidgets
