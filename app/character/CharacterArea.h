#pragma once
// The character studio's place in the window: the left panel the rail's Persona chip opens.

#include <QPointer>
#include <QWidget>

namespace kelmora {

class InfluencerView;
class PersonaStore;
class ViewRegistry;
struct WindowContext;

// Hosts the studio in the left panel. The studio keeps its choices only while it is shown:
// each time the panel shows it again, it is built afresh (favourite scenes live in the
// settings). The panel keeps the window's one persona store, made when the studio is first
// shown, so every showing of the studio, its editor and a training run that outlives them work
// on the same list.
class InfluencerPanel : public QWidget {
    Q_OBJECT
public:
    InfluencerPanel(WindowContext& context, QWidget* parent);
    InfluencerView* view() const;
    // None until the studio was first shown.
    PersonaStore* store() const { return m_store; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    WindowContext& m_context;
    QPointer<InfluencerView> m_view;
    PersonaStore* m_store = nullptr;
};

void registerCharacter(ViewRegistry& registry);

}  // namespace kelmora
