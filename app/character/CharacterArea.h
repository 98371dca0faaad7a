#pragma once
// The character studio's place in the window: the left panel the rail's Persona chip opens.

#include <QPointer>
#include <QWidget>

namespace kelmora {

class InfluencerView;
class ViewRegistry;
struct WindowContext;

// Hosts the studio in the left panel. The studio keeps its choices only while it is shown:
// each time the panel shows it again, it is built afresh (personas and favourite scenes live
// in their files).
class InfluencerPanel : public QWidget {
    Q_OBJECT
public:
    InfluencerPanel(WindowContext& context, QWidget* parent);
    InfluencerView* view() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    WindowContext& m_context;
    QPointer<InfluencerView> m_view;
};

void registerCharacter(ViewRegistry& registry);

}  // namespace kelmora
