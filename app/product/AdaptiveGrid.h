#pragma once
// A grid of as many equal columns as fit, each at least `minColumn` wide, `spacing` apart; the
// items fill their columns in order, row by row, each row as tall as its tallest item. Its
// height follows its width, so it sits in a scroll area or a column layout.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kelmora {

class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minColumn, int spacing, QWidget* parent = nullptr);

    void setRowSpacing(int spacing) { m_rowSpacing = spacing; }
    // Takes the items (made children of the grid); the old ones are deleted.
    void setItems(const QList<QWidget*>& items);
    const QList<QWidget*>& items() const { return m_items; }
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();

    int m_minColumn, m_spacing, m_rowSpacing;
    QList<QWidget*> m_items;
};

}  // namespace kelmora
