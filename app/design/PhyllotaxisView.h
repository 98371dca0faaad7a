#pragma once
// The dot pattern as a progress display: a square of `size` pixels whose sunflower spiral fills
// up with `progress` (0…1). The engine install sheet shows it at 110 with the installation's
// progress; the history grid uses it as a placeholder. Small figures get a few pixels of margin
// around the square so that the outermost dots are never cut off.
//
//     auto* figure = new PhyllotaxisView(0.0, 110, this);
//     connect(installer, &EngineInstaller::phaseChanged, figure, [=] { figure->setProgress(p); });

#include <QWidget>

namespace kelmora {

class PhyllotaxisView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit PhyllotaxisView(double progress = 0, qreal size = 110, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    qreal figureSize() const { return m_size; }
    void setFigureSize(qreal size);
    // How many dots show now.
    int dotCount() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_progress;
    qreal m_size;
};

}  // namespace kelmora
