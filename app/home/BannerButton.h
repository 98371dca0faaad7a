#pragma once
// The filled accent buttons of the home page's banners: the engine banner's capsule ("Start
// engine", 13 px semibold) and the starter banner's small rounded "Download". Both shrink to
// 94 % while pressed.

#include <QAbstractButton>

namespace kelmora {

class BannerButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { capsule, small };

    BannerButton(const QString& text, Look look, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QMargins padding() const;

    Look m_look;
    bool m_hover = false;
};

}  // namespace kelmora
