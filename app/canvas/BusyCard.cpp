#include "BusyCard.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "CanvasRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

BusyCard::BusyCard(WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("busyCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new PhyllotaxisSpinner(62, this, context.app.sharedClock()), 0,
                      Qt::AlignHCenter);
    m_label = new QLabel(this);
    m_label->setFont(Typography::font(TextStyle::body));
    Theme::setTextColor(m_label, DT::textDim);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelGeneration"));
    m_cancel->setToolTip(QStringLiteral("Stop this generation (works for all local models)"));
    m_cancel->setFont(Typography::font(TextStyle::caption));
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The reply and any failure are the run's to report.
        m_context.engine().cancelGeneration();
    });
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    refresh();
}

void BusyCard::refresh() {
    const StudioModel& model = m_context.model();
    m_label->setText(CanvasRules::busyText(model.isQueued()));
    m_cancel->setVisible(CanvasRules::busyCancelShown(model.selectedModel(), model.isQueued()));
}

void BusyCard::paintEvent(QPaintEvent*) {
    // Repainted under the spinner at every frame of a run, so filled in pieces Qt paints on this
    // thread: the rounded rectangle's antialiased path drawn whole goes to its shared pool.
    QPainter p(this);
    Glass::fillShape(p, QRectF(rect()), Shape::rounded(12), DT::black(0.55));
}

}  // namespace kelmora
