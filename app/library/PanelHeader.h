#pragma once
// The header row of the model panels: the title in the headline font, optionally a count on a
// capsule, and a Refresh button at the far end. Inset 14 px at the sides, 12 above, 8 below.

#include <QWidget>

class QToolButton;

namespace kelmora {

namespace librarycontrols {
class CountCapsule;
}

class PanelHeader : public QWidget {
    Q_OBJECT
public:
    PanelHeader(const QString& title, bool withCount, QWidget* parent = nullptr);

    void setCount(qint64 count);
    QString countText() const;
    QToolButton* refreshButton() const { return m_refresh; }

signals:
    void refreshClicked();

private:
    librarycontrols::CountCapsule* m_count = nullptr;
    QToolButton* m_refresh;
};

}  // namespace kelmora
