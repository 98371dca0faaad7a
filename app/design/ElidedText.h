#pragma once
// A button and a label whose one line of text is cut with "…" to the width the layout gives
// them (the whole text is then the tooltip), so a long name never widens its column. Without
// a cut they size to their text.

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace kelmora {

// A push button whose text is cut with "…" to the width the column gives it (the whole text is
// then its tooltip), so a long name never widens the column. Without a cut it sizes to its text.
class ElidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit ElidedButton(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};

// The same for a one-line label, cut in the middle.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};

}  // namespace kelmora
