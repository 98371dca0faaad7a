#pragma once
// The transparency pattern behind a cut-out: 10-pixel squares from the top-left corner, grey at
// 35 % where column + row is even and at 15 % where it is odd; the last row and column are cut
// off by the frame.

#include <QColor>
#include <QWidget>

class QPainter;

namespace kelmora {

class Checkerboard : public QWidget {
    Q_OBJECT
public:
    explicit Checkerboard(QWidget* parent = nullptr);

    static constexpr int cell = 10;
    // The shade of the cell in column c, row r.
    static QColor shade(int column, int row);
    // Paints the pattern over (0, 0, size); nothing for an empty size.
    static void paint(QPainter& painter, const QSize& size);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kelmora
