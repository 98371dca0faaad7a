#pragma once
// The panel section card: a titled, rounded card that groups a few controls. Its header holds
// the title, an optional info mark with a tooltip, an optional "soon" badge and an optional add
// button on the right; under it the content, dimmed to 55 % and disabled while the card is
// marked soon. The settings panel lays out every section in one; the tools panel and the image
// information use it too.
//
//     auto* card = new SectionCard(u"LoRA"_qs, this);
//     card->setInfo(u"Low-rank adapter; …"_qs);
//     card->setAddAction([this] { importLora(); });
//     card->setContent(list);

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QGraphicsOpacityEffect;

namespace kelmora {

class SymbolView;
class IconButton;

class SectionCard : public QWidget {
    Q_OBJECT
public:
    explicit SectionCard(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // The info mark's tooltip; none hides the mark.
    void setInfo(const std::optional<QString>& info);
    std::optional<QString> info() const { return m_info; }
    // The add button's action; an empty function hides the button.
    void setAddAction(std::function<void()> add);
    QAbstractButton* addButton() const;
    // Marks the card "soon": the badge shows `text` and the content is dimmed and disabled.
    void setSoon(bool soon, const QString& text = QStringLiteral("soon"));
    bool soon() const { return m_soon; }
    QString soonText() const;
    // The content (owned by the card from now on).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_title;
    SymbolView* m_infoMark;
    QLabel* m_badge;
    IconButton* m_add;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QGraphicsOpacityEffect* m_dim = nullptr;
    std::optional<QString> m_info;
    std::function<void()> m_addAction;
    bool m_soon = false;
};

}  // namespace kelmora
