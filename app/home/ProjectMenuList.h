#pragma once
// The project menu of the recent creations: "All projects", then every project of the studio
// (at most 280 px of them, scrolling beyond), the filtered one marked. A choice changes only the
// home page's filter, never the studio's selected project. The rows take the focus by Tab and
// are ringed while they have it, so the popover's menu keys work them from the keyboard.

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace kelmora {

// One row: an icon, the title (cut in the middle when long) and a checkmark when selected; the
// window's list-row style (HoverHighlight) lights it under the pointer, and a ring marks it
// while it has the keys.
class ProjectMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    ProjectMenuRow(const std::optional<QString>& project, const QString& title, const QString& icon,
                   const std::optional<QString>& homeProject, QWidget* parent = nullptr);

    const std::optional<QString>& project() const { return m_project; }
    // The row stands for the current filter (both none counts as equal).
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> m_project;
    QString m_icon;
    bool m_selected;
};

class ProjectMenuList : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 224;
    static constexpr int maxListHeight = 280;

    ProjectMenuList(const QStringList& projects, const std::optional<QString>& homeProject,
                    QWidget* parent = nullptr);

    QList<ProjectMenuRow*> rows() const;
    // The row of the current filter, where the keys start as the menu opens.
    ProjectMenuRow* currentRow() const;

signals:
    // A row was chosen.
    void chosen(const std::optional<QString>& project);
};

}  // namespace kelmora
