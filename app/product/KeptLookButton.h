#pragma once
// A push button that keeps its look as drawn: the style draws it once for each state it shows
// (its size, words, icon, palette, font and whether it is enabled, hovered, pressed or has the
// keys), and a repaint in a state drawn before copies that drawing. The results grid has one
// per tile, and every new result moves each tile along, repainting them all; the style would
// lay out and shape the same words again each time. (Where the desktop smooths words with
// coloured edges, which only opaque pixels show, it is drawn afresh each time.)

#include <QImage>
#include <QPushButton>
#include <QStyle>

namespace kelmora {

class KeptLookButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // How many times the style has drawn the button.
    int drawings() const { return m_drawings; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_drawn;
    QStyle::State m_state;
    QString m_text;
    qint64 m_icon = 0;
    qint64 m_palette = 0;
    QString m_font;
    int m_drawings = 0;
};

}  // namespace kelmora
