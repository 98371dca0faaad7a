#pragma once
// The prompt bar's status slot beside Generate: a symbol and a short caption in one colour —
// why Generate is off (orange warning), "Region selected" (accent lasso), or the rough token
// count (dim, no symbol). On one line, when short of room, the caption ends in an ellipsis
// rather than being cut, and its tooltip keeps the whole text; wrapping (the bar gives it a
// line of its own when its whole text does not fit beside the controls), it takes as many
// lines as its text needs at its width.

#include <QColor>
#include <QWidget>

namespace kelmora {

class StatusSlot : public QWidget {
    Q_OBJECT
public:
    explicit StatusSlot(QWidget* parent = nullptr);

    // An empty symbol shows the caption alone.
    void setStatus(const QString& symbol, const QString& text, const QColor& color);
    QString symbol() const { return m_symbol; }
    QString text() const { return m_text; }
    QColor color() const { return m_color; }

    void setWrapping(bool wrapping);
    bool wrapping() const { return m_wrapping; }
    // What is painted: the whole text, or on one line too narrow for it, the text cut short.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrapping; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QString m_text;
    QColor m_color;
    bool m_wrapping = false;
};

}  // namespace kelmora
