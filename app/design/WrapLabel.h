#pragma once
// A word-wrapped plain-text label that keeps its height for each width it was asked about.
// While a page settles, Qt's box layouts ask a wrapped label for its height again and again, at
// the same few widths (each nested layout asks each of its items once per pass, and a minimum
// height for a width is never kept by Qt), and QLabel lays its whole text out anew for every
// question, shaping it with HarfBuzz each time: at start the home page's engine banner and cases
// introduction were laid out 20–26 times each. Its size hints are kept the same way (QLabel works
// them out anew, three to five layouts of the text, whenever its text, font or geometry is
// touched). What is kept is forgotten as soon as anything it depends on changes (text, font,
// margins, indent, frame, alignment, minimum or maximum size, direction), so the label measures
// and paints exactly as a QLabel does.

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace kelmora {

class WrapLabel : public QLabel {
public:
    explicit WrapLabel(QWidget* parent = nullptr);
    explicit WrapLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    // Everything QLabel's height for a width depends on, besides the width.
    struct Measure {
        QString text;
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        Qt::Alignment alignment;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::AutoText;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        QMargins contents;
        QSize minimum;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Measure&) const = default;
    };
    Measure measure() const;
    // Forgets what was kept when anything it depends on has changed.
    void sync() const;

    mutable Measure m_measured;
    mutable std::vector<std::pair<int, int>> m_heights;  // width → height, for m_measured
    mutable std::optional<QSize> m_minimumHint;          // for m_measured and m_hintMaximumWidth
    mutable QSize m_sizeHint;
    mutable int m_hintMaximumWidth = 0;
};

}  // namespace kelmora
