#pragma once
// The settings panel's seed row: a text field bound to the studio model's seed text (stored as
// typed; a run reads a whole number from it, anything else means a random seed) and a dice
// button that empties it. For a model that ignores seeds both are disabled and the stored text
// shows dimmed.

#include <QWidget>

class QLineEdit;

namespace kelmora {

struct WindowContext;
class IconButton;

class SeedRow : public QWidget {
    Q_OBJECT
public:
    SeedRow(WindowContext& context, QWidget* parent);

    QLineEdit* field() const { return m_field; }
    IconButton* dice() const { return m_dice; }
    // Shows the row for a model that does (not) honour a fixed seed.
    void setHonorsSeed(bool honors);

private:
    WindowContext& m_context;
    QLineEdit* m_field;
    IconButton* m_dice;
};

}  // namespace kelmora
