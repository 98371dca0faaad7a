#pragma once
// A one-line label whose digits each take the width of the widest digit, so a number that
// changes ("0.6s" → "1.1s", "9" → "13") keeps its place instead of shifting: the studio's text
// face has no fixed-width figures of its own. Everything else is a plain QLabel (text, font,
// colour from the style sheet, alignment).

#include <QLabel>

namespace kelmora {

class DigitLabel : public QLabel {
    Q_OBJECT
public:
    explicit DigitLabel(QWidget* parent = nullptr);

    // The width the text takes with digits in equal cells.
    static qreal advance(const QString& text, const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kelmora
