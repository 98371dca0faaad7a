#pragma once
// The sketch editor's style menu: a pop-up button showing the chosen style's label that opens a
// popover listing the six styles, the chosen one ticked. Picking a row chooses it and closes the
// popover.
//
//     auto* styles = new SketchStylePicker(host, this);   // host: where the popover floats
//     connect(styles, &SketchStylePicker::styleIndexChanged, this, [](int i) { ... });

#include <QAbstractButton>
#include <QPointer>

namespace kelmora {

class Popover;

// One row of the popover.
class SketchStyleRow : public QAbstractButton {
    Q_OBJECT
public:
    SketchStyleRow(int index, const QString& label, bool chosen, QWidget* parent = nullptr);
    int index() const { return m_index; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_index;
    bool m_chosen;
};

class SketchStylePicker : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int width = 130;
    SketchStylePicker(QWidget* host, QWidget* parent = nullptr);
    ~SketchStylePicker() override;

    int styleIndex() const { return m_index; }
    void setStyleIndex(int index);
    // The open popover, if any (tests).
    Popover* popover() const;

    QSize sizeHint() const override;

signals:
    void styleIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void openMenu();

    QWidget* m_host;
    QPointer<Popover> m_popover;
    int m_index = 0;
};

}  // namespace kelmora
