/*
 * A two-page stack: the empty-state page (a tinted symbol above wrapped, dimmed text) is added
 * first and so shows at the start, and the second page scrolls the given grid vertically inside an
 * 18-point margin.
 */
#include "ResultsPane.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

ResultsPane::ResultsPane(const QString& symbol, int symbolSize, const QString& emptyText,
                         QWidget* grid, QWidget* parent)
    : QStackedWidget(parent) {
    m_empty = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(10);
    // The stretches above and below centre the symbol and the words vertically.
    emptyLayout->addStretch(1);
    auto* mark = new QLabel(m_empty);
    mark->setPixmap(Icons::pixmap(symbol, symbolSize, DT::alpha(DT::accent, 0.7)));
    mark->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(mark);
    auto* words = new QLabel(emptyText, m_empty);
    words->setFont(Typography::font(TextStyle::body));
    words->setWordWrap(true);
    words->setAlignment(Qt::AlignCenter);
    Theme::setTextColor(words, DT::textDim);
    emptyLayout->addWidget(words);
    emptyLayout->addStretch(1);
    addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Because the holder resizes with the viewport and the horizontal bar is off, the grid's width
    // follows the pane and only vertical scrolling happens.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    // The grid grows downwards as results come: what shows already stays where it is.
    holder->setAttribute(Qt::WA_StaticContents);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(18, 18, 18, 18);
    // Reparenting puts the grid, and its deletion, under the holder and so under this pane.
    grid->setParent(holder);
    holderLayout->addWidget(grid);
    // The trailing stretch keeps a short grid at the top rather than spread over the viewport.
    holderLayout->addStretch(1);
    m_scroll->setWidget(holder);
    addWidget(m_scroll);
}

}  // namespace kelmora
