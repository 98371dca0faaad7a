#pragma once
// The card on an empty stage: three steps to a first image and one button for the next one —
// set up or start the local engine while it is offline, or fill in a sample prompt once it
// runs. Rebuilt on every refresh, so installing the engine turns "Set up" into "Start".

#include <QList>
#include <QWidget>

#include "CanvasRules.h"

class QLabel;
class QPushButton;

namespace kelmora {

struct WindowContext;
class SymbolView;

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(WindowContext& context, QWidget* parent = nullptr);

    // Reads the engine's state (and whether its start script exists) again.
    void refresh();
    const CanvasRules::EmptyStateContent& content() const { return m_content; }
    QPushButton* button() const { return m_button; }
    // The step texts as shown.
    QStringList stepTexts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct StepRow {
        QLabel* number;
        SymbolView* symbol;
        QLabel* text;
    };
    void act();

    WindowContext& m_context;
    CanvasRules::EmptyStateContent m_content;
    QList<StepRow> m_rows;
    QPushButton* m_button;
};

}  // namespace kelmora
