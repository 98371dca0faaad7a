/*
 * Builds the header row its class describes and re-emits the Refresh button's click as
 * refreshClicked. The count capsule is created only when withCount is set, so m_count stays null
 * otherwise and both count methods check it first.
 */
#include "PanelHeader.h"

#include <QHBoxLayout>

#include "LibraryControls.h"
#include "app/design/DT.h"

namespace kelmora {

PanelHeader::PanelHeader(const QString& title, bool withCount, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("panelHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 8);
    row->setSpacing(8);
    auto* titleLabel =
        librarycontrols::label(title, Typography::font(TextStyle::headline), DT::text, this);
    titleLabel->setObjectName(QStringLiteral("panelTitle"));
    row->addWidget(titleLabel);
    if (withCount) {
        m_count = new librarycontrols::CountCapsule(this);
        m_count->setObjectName(QStringLiteral("modelCount"));
        row->addWidget(m_count, 0, Qt::AlignVCenter);
    }
    // The stretch keeps Refresh at the far end whether or not the count capsule is there.
    row->addStretch(1);
    m_refresh = librarycontrols::iconButton(QStringLiteral("arrow.clockwise"), 12, DT::textDim,
                                            QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    row->addWidget(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this, &PanelHeader::refreshClicked);
}

void PanelHeader::setCount(qint64 count) {
    if (m_count) m_count->setCount(count);
}

// Empty when the header was built without a count; setCount likewise does nothing then.
QString PanelHeader::countText() const {
    return m_count ? m_count->text() : QString();
}

}  // namespace kelmora
