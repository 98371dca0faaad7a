#pragma once
// The run information panel on the canvas: while a job of the queue runs it tells what is being
// made (text to image, image to image or a region edit), with which model, steps, guidance,
// size and seed, and how long it has taken against how long the model took last time. It draws
// nothing while no job runs, and fades in and out. The canvas area places it, panelWidth wide,
// or narrower (down to minimumSizeHint: every text whole but the model's name, which is cut)
// where the job cards need the room beside it.
//
//     auto* info = new GenInfoOverlay(context, stage);

#include <QWidget>
#include <optional>

#include "GenInfo.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kelmora {

class SecondTicker;
class OverlayFade;
struct WindowContext;

class GenInfoOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 224;
    static constexpr qreal cornerRadius = 14;

    // `ticker` null: the window's shared ticker.
    GenInfoOverlay(WindowContext& context, QWidget* parent = nullptr,
                   SecondTicker* ticker = nullptr);

    // What the panel shows now; none while no job runs.
    const std::optional<GenInfo>& info() const { return m_info; }
    // The clock line as drawn ("00:42 / ~01:05").
    QString clockText() const;
    // Ends the fade at once.
    void settle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    static constexpr int margin = 12, rowSpacing = 6;
    // One row of the panel: its label, its value as shown, and the whole value.
    struct Line {
        QLabel* label;
        QLabel* value;
        QString whole;
    };

    void refresh();
    void bindModel();
    void rebuildRows();
    Line infoLine2(const QString& label, const QString& value, int width);

    WindowContext& m_context;
    std::optional<GenInfo> m_info;
    QLabel* m_mode;
    QVBoxLayout* m_rows;
    QList<Line> m_lines;
    QHBoxLayout* m_clockRow;
    QWidget* m_clock;
    QList<QMetaObject::Connection> m_modelConnections;
    OverlayFade* m_fade;
};

}  // namespace kelmora
