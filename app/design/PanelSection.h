#pragma once
// The panel section card: a titled, rounded card that groups a few controls of a side panel
// (the tools panel, the image information, the settings panels). Its header holds the title,
// an optional info mark whose tooltip explains the section, an optional "soon" badge and an
// optional add button on the right; under it the content, in a column 10 pixels apart, dimmed
// and disabled while the card is marked soon.
//
//     auto* card = new PanelSection(u"Version History"_qs, this);
//     card->setInfo(u"Every image generated in this project."_qs);
//     card->addContent(grid);

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kelmora {

class SymbolButton;
class SymbolView;

class PanelSection : public QWidget {
    Q_OBJECT
public:
    // The card's fixed measures.
    static constexpr int padding = 12;
    static constexpr int spacing = 10;
    static constexpr qreal cornerRadius = 12;

    explicit PanelSection(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // The info mark's tooltip; none hides the mark.
    void setInfo(const std::optional<QString>& info);
    std::optional<QString> info() const { return m_info; }
    // The add button's action; an empty function hides the button.
    void setAddAction(std::function<void()> add);
    SymbolButton* addButton() const { return m_add; }
    // Marks the card "soon": the badge shows `text`, the content is dimmed to 55 % and cannot
    // be used.
    void setSoon(bool soon, const QString& text = QStringLiteral("soon"));
    bool soon() const { return m_soon; }

    // Appends a widget to the content column (the card takes it).
    void addContent(QWidget* widget);
    QWidget* content() const { return m_content; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }

    SymbolView* infoMark() const { return m_infoMark; }
    QLabel* badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_title;
    SymbolView* m_infoMark;
    QLabel* m_badge;
    SymbolButton* m_add;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    std::optional<QString> m_info;
    std::function<void()> m_addAction;
    bool m_soon = false;
};

}  // namespace kelmora
