#pragma once
// The prompt bar's status slot beside Generate: a symbol and a short caption in one colour —
// why Generate is off (orange warning), "Region selected" (accent lasso), or the rough token
// count (dim, no symbol). When the row is short of room the caption ends in an ellipsis rather
// than being cut, and its tooltip keeps the whole text.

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QString m_text;
    QColor m_color;
};

}  // namespace kelmora
