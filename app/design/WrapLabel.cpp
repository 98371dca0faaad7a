#include "WrapLabel.h"

namespace kelmora {
namespace {

// A page asks about a handful of widths; past this many the oldest are forgotten.
constexpr std::size_t kWrapLabelKeptWidths = 8;

}  // namespace

WrapLabel::WrapLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : WrapLabel(parent) {
    setText(text);
}

WrapLabel::Measure WrapLabel::measure() const {
    Measure m;
    m.text = text();
    m.font = font();
    m.dpiX = logicalDpiX();
    m.dpiY = logicalDpiY();
    m.alignment = alignment();
    m.wordWrap = wordWrap();
    m.format = textFormat();
    m.margin = margin();
    m.indent = indent();
    m.frameWidth = frameWidth();
    m.contents = contentsMargins();
    m.minimum = minimumSize();
    m.direction = layoutDirection();
    return m;
}

void WrapLabel::sync() const {
    Measure now = measure();
    if (now == m_measured) return;
    m_measured = std::move(now);
    m_heights.clear();
    m_minimumHint.reset();
}

int WrapLabel::heightForWidth(int width) const {
    sync();
    for (const auto& [w, h] : m_heights)
        if (w == width) return h;
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() >= kWrapLabelKeptWidths) m_heights.erase(m_heights.begin());
    m_heights.emplace_back(width, height);
    return height;
}

QSize WrapLabel::minimumSizeHint() const {
    // QLabel polishes before it measures; the font the style gives is part of what is kept.
    ensurePolished();
    sync();
    if (!m_minimumHint || m_hintMaximumWidth != maximumWidth()) {
        m_minimumHint = QLabel::minimumSizeHint();
        m_sizeHint = QLabel::sizeHint();
        m_hintMaximumWidth = maximumWidth();
    }
    return *m_minimumHint;
}

QSize WrapLabel::sizeHint() const {
    (void)minimumSizeHint();
    return m_sizeHint;
}

}  // namespace kelmora
