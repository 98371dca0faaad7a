/*
 * Shows one chip for each image count from GenerateReadiness::minBatch to maxBatch in a
 * four-column grid and keeps it in step with GenerationState's batch. A click sets the batch, and
 * batchChanged runs refresh, which marks the chosen chip. The chips hold no batch of their own;
 * refresh compares each chip's position with the batch.
 */
#include "NumberOfImagesChips.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>

#include "GenerateReadiness.h"
#include "GenerationState.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LiftEffect.h"
#include "app/design/Typography.h"

namespace kelmora {

class NumberChip : public QAbstractButton {
public:
    NumberChip(int n, QWidget* parent) : QAbstractButton(parent), m_n(n) {
        setObjectName(QStringLiteral("imageCountChip"));
        setText(QString::number(n));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setMinimumWidth(10);
        setFixedHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        PressableStyle(0.94).apply(this);
    }
    // Repaints only on a real change, since refresh calls this for every chip on each batch
    // change.
    void setChosen(bool chosen) {
        if (chosen == m_chosen) return;
        m_chosen = chosen;
        update();
    }
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override { return {40, 34}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Hover lightens only an unchosen chip; a chosen one keeps the accent fill.
        QColor fill = m_chosen ? DT::accent : DT::white(0.04);
        if (!m_chosen && underMouse()) fill = DT::white(0.08);
        p.fillPath(continuousRoundedRect(r, 9), fill);
        Glass::paintInnerBorder(p, r, Shape::rounded(9), m_chosen ? DT::accent : DT::white(0.08),
                                1);
        // Focus paints a second, lighter border over the first one.
        if (hasFocus()) Glass::paintInnerBorder(p, r, Shape::rounded(9), DT::white(0.6), 1);
        p.setFont(Typography::system(13, m_chosen ? QFont::Bold : QFont::Medium));
        p.setPen(m_chosen ? QColor(Qt::white) : DT::text);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int m_n;
    bool m_chosen = false;
};

NumberOfImagesChips::NumberOfImagesChips(GenerationState& generation, QWidget* parent)
    : QWidget(parent), m_generation(generation) {
    setObjectName(QStringLiteral("numberOfImages"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(7);
    for (int n = GenerateReadiness::minBatch; n <= GenerateReadiness::maxBatch; ++n) {
        auto* chip = new NumberChip(n, this);
        m_chips.append(chip);
        // Count n goes to row (n-1)/4, column (n-1)%4: count 4 lands at row 0, column 3, and count
        // 5 at row 1, column 0.
        grid->addWidget(chip, (n - 1) / 4, (n - 1) % 4);
        connect(chip, &QAbstractButton::clicked, this, [this, n] { m_generation.setBatch(n); });
    }
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    connect(&generation, &GenerationState::batchChanged, this, &NumberOfImagesChips::refresh);
    refresh();
}

// Count n maps to m_chips[n-1]; outside 1..size, for example chip(0), the result is null.
QAbstractButton* NumberOfImagesChips::chip(int n) const {
    return (n >= 1 && n <= m_chips.size()) ? m_chips[n - 1] : nullptr;
}

// Chip i stands for count i+1, so a batch outside that range leaves every chip unchosen.
void NumberOfImagesChips::refresh() {
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChosen(m_generation.batch() == i + 1);
}

}  // namespace kelmora
