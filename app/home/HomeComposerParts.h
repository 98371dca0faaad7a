#pragma once
// The controls of the home composer's row: the prompt field that grows from one to four lines,
// the bezel-less symbol buttons (photoreal, speed), the cases menu's label, the model button
// and the Generate capsule.

#include <QAbstractButton>
#include <QColor>
#include <QTextEdit>

namespace kelmora {

// The prompt: a plain, borderless text field in 15 px that grows downwards from one line to
// at most four, then scrolls. Return submits; Shift+Return starts a new line. The placeholder
// keeps to the first line (cut at its end when narrow), so the card does not change height as
// typing begins.
class HomeComposerField : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int maxLines = 4;
    static const QString placeholder;

    explicit HomeComposerField(QWidget* parent = nullptr);

    // The height of one line and of the tallest the field grows to.
    int lineHeight() const { return m_lineHeight; }
    int maxHeight() const { return lineHeight() * maxLines; }

    // The placeholder as drawn at the current width.
    QString shownPlaceholder() const;

signals:
    // Return was pressed (whatever the text).
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight();

    int m_lineHeight = 0;
};

// A symbol without a bezel, centred in a fixed frame, in a tint that follows its state.
class HomeComposerSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    HomeComposerSymbolButton(const QString& symbol, qreal size, QSize frame,
                             QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    QSize sizeHint() const override { return m_frame; }
    QSize minimumSizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    qreal m_size;
    QSize m_frame;
    QColor m_tint;
};

// The cases menu's label: a suitcase, the applied case (or "Case") cut to one line, and a
// small chevron, at most 220 px wide, all in the tint.
class HomeComposerCasesButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int maxWidth = 220;

    explicit HomeComposerCasesButton(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    // The caption as drawn at the current width.
    QString shownCaption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_tint;
};

// The model button: a cpu mark, the selected model's name (or "Model") and a chevron on a
// faint capsule with a hairline, all in the secondary text colour.
class HomeComposerModelButton : public QAbstractButton {
    Q_OBJECT
public:
    // A long model name is cut rather than squeezing the prompt.
    static constexpr int maxCaptionWidth = 200;

    explicit HomeComposerModelButton(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString shownCaption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// "→ Generate" on an accent capsule; the capsule is drawn at 40 % while the button is
// disabled (a blank prompt).
class HomeComposerGenerateButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HomeComposerGenerateButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The capsule's fill right now.
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace kelmora
