#pragma once
// A small floating label shown while the pointer rests on a view: the text in 10-pixel
// semibold in its tint, on a black 75 % capsule with a hairline, 26 pixels above the view's
// top edge and centred on it. It fades in and out in 0.15 s and never takes a click or a
// hover, so the view under it works as if it were not there. The prompt bar, the Generate
// button, the home composer and the persona cards use it.
//
//     HoverTag::apply(generateButton, u"Ctrl+Return"_qs, DT::textDim);

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QVariantAnimation;
class QWidget;

namespace kelmora {

class HoverTag : public QObject {
    Q_OBJECT
public:
    static constexpr int lift = 26;

    // Gives `view` a tag (or changes the one it has); the tag lives as long as the view.
    static HoverTag* apply(QWidget* view, const QString& text, const QColor& tint);
    // The view's tag, if it has one.
    static HoverTag* of(QWidget* view);
    ~HoverTag() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    bool hovering() const { return m_hovering; }
    // The floating label while it exists (made on the first hover).
    QWidget* label() const { return m_label; }
    // How visible the label is (0 to 1).
    qreal opacity() const { return m_opacity; }
    // Ends a running fade.
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverTag(QWidget* view, const QString& text, const QColor& tint);
    void setHovering(bool hovering);
    void place();

    QWidget* m_view;
    QString m_text;
    QColor m_tint;
    bool m_hovering = false;
    qreal m_opacity = 0;
    QPointer<QWidget> m_label;
    QVariantAnimation* m_fade;

    friend class HoverTagLabel;
};

}  // namespace kelmora
