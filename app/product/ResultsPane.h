#pragma once
// The results side of a studio: a centred symbol and line of words until the first results
// arrive, then the studio's grid of results, which scrolls. The studio fills the grid and flips
// between the two pages.

#include <QStackedWidget>

class QScrollArea;

namespace kelmora {

class ResultsPane : public QStackedWidget {
    Q_OBJECT
public:
    // Takes the grid (an AdaptiveGrid or a LazyGrid), which it shows with an 18-point margin.
    ResultsPane(const QString& symbol, int symbolSize, const QString& emptyText, QWidget* grid,
                QWidget* parent = nullptr);

    QWidget* emptyPage() const { return m_empty; }
    QScrollArea* scroll() const { return m_scroll; }
    void showResults(bool any) { setCurrentIndex(any ? 1 : 0); }

private:
    QWidget* m_empty;
    QScrollArea* m_scroll;
};

}  // namespace kelmora
