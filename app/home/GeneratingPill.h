#pragma once
// The pill in the home page's top-right corner while a generation or a region edit runs: the
// studio's spinner, "Generating…" (or "Queued — engine busy" while the engine is busy with
// another job) over the prompt, and a chevron. Pressing it goes to the canvas, where the run's
// progress shows; it changes nothing else.

#include <QAbstractButton>

class QLabel;

namespace kelmora {

class GeneratingPill : public QAbstractButton {
    Q_OBJECT
public:
    // The prompt line is cut to one line of at most this width.
    static constexpr int promptWidth = 190;

    static QString titleText(bool queued);
    // The prompt on one line, or "—" for an empty prompt.
    static QString promptText(const QString& prompt);

    explicit GeneratingPill(QWidget* parent = nullptr);

    void setQueued(bool queued);
    void setPrompt(const QString& prompt);
    QLabel* title() const { return m_title; }
    QLabel* promptLine() const { return m_prompt; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QLabel* m_title;
    QLabel* m_prompt;
};

}  // namespace kelmora
