#pragma once
// The recent creations' project filter: a small card button naming the filtered project (or
// "All projects") with a chevron that turns over while the project menu is open.

#include <QAbstractButton>
#include <optional>

namespace kelmora {

class SpringAnimation;

class ProjectFilterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProjectFilterButton(QWidget* parent = nullptr);

    void setProject(const std::optional<QString>& project);
    // Turns the chevron over (open) or back.
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // The chevron's turn in degrees right now.
    double chevronAngle() const;
    void settle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> m_project;
    bool m_open = false;
    SpringAnimation* m_turn;
};

}  // namespace kelmora
