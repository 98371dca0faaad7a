#pragma once
// Small controls the model panels share: the plain icon button of the rows and headers, the
// count capsule of the library's header and a text label in the studio's type.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QToolButton>

#include "app/design/Typography.h"

namespace kelmora::librarycontrols {

// A borderless button showing one symbol; `help` is its tooltip and accessible name.
QToolButton* iconButton(const QString& symbol, qreal size, const QColor& color, const QString& help,
                        QWidget* parent);
// Changes the symbol and colour of such a button.
void setIcon(QToolButton* button, const QString& symbol, qreal size, const QColor& color);

// A plain-text label in a font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A number on a capsule of white at 8 %.
class CountCapsule : public QWidget {
public:
    explicit CountCapsule(QWidget* parent = nullptr);
    void setCount(qint64 count);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text = QStringLiteral("0");
};

}  // namespace kelmora::librarycontrols
