#pragma once
// The results side of a studio: a centred symbol and line of words until the first results
// arrive, then the results in an adaptive grid that scrolls. The studio fills the grid and
// flips between the two pages.

#include <QStackedWidget>

namespace kelmora {

class AdaptiveGrid;

class ResultsPane : public QStackedWidget {
    Q_OBJECT
public:
    ResultsPane(const QString& symbol, int symbolSize, const QString& emptyText, int minColumn,
                QWidget* parent = nullptr);

    QWidget* emptyPage() const { return m_empty; }
    AdaptiveGrid* grid() const { return m_grid; }
    void showResults(bool any) { setCurrentIndex(any ? 1 : 0); }

private:
    QWidget* m_empty;
    AdaptiveGrid* m_grid;
};

}  // namespace kelmora
