#pragma once
// The character studio: the left panel in which the user picks or creates a persona, chooses
// its model, scene, outfit and pose, sets quality and export options and makes single shots or
// content packs of it. A column of section cards under a header and a one-time tip: personas,
// model, scene, outfit and pose, consistency, quality, publish kit, then the Generate button,
// the error line and the latest caption.
//
// The studio reaches the window's job queue only through the two callbacks it is given; its
// state is an InfluencerState of its own, made afresh each time the screen is built, over the
// window's one persona store.
//
// Main thread only.

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace kelmora {

class InfluencerRuns;
class InfluencerState;
class PanelSection;
class PersonaEditSheet;
class PersonaStore;
struct WindowContext;

class InfluencerView : public QWidget {
    Q_OBJECT

public:
    using Enqueue = std::function<QUuid(const QString& label)>;
    using Finish = std::function<void(const QUuid& id, const std::optional<QString>& error)>;

    // `store` is the window's persona store; it outlives the view.
    InfluencerView(WindowContext& context, PersonaStore& store, Enqueue onEnqueue, Finish onFinish,
                   std::function<void()> onClose, QWidget* parent);
    ~InfluencerView() override;

    InfluencerState& state() { return *m_state; }
    InfluencerRuns& runs() { return *m_runs; }
    PersonaEditSheet* editor() const;
    QLabel* errorLine() const { return m_errorLine; }

    // Redraws every section from the state.
    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* header();
    QWidget* personaSection();
    QWidget* modelSection();
    QWidget* sceneSection();
    QWidget* styleSection();
    QWidget* consistencySummary();
    QWidget* qualitySection();
    QWidget* publishSection();
    QWidget* generateButton();
    QWidget* captionView();
    void rebuildCards();
    // Scrolls the row so the current card is whole in view, once the row has its layout.
    void revealCurrentCard();
    void syncEditor();
    void syncDeleteConfirmation();
    void exportPersona();

    WindowContext& m_context;
    InfluencerState* m_state;
    InfluencerRuns* m_runs;
    std::function<void()> m_onClose;
    QList<std::function<void()>> m_syncs;
    QHBoxLayout* m_cardRow = nullptr;
    QScrollArea* m_cardScroll = nullptr;
    QWidget* m_cards = nullptr;
    QPointer<PersonaEditSheet> m_editor;
    QPointer<QWidget> m_deleteBox;
    QLabel* m_errorLine = nullptr;
    bool m_syncing = false;
};

}  // namespace kelmora
