#pragma once
// The settings panel's "Image Size" section: a caption, the size menu (the size as text; one
// item per ratio at the current tier), the row of ratio cards, the Small / Normal / Large tier
// switch, and free width and height sliders. Every ratio choice and tier change goes through
// SizeRules::applyAspect; the controls always show the studio model's current size, whoever
// set it (the canvas's handles, loaded or pasted settings, a case).

#include <QList>
#include <QWidget>

class QMenu;
class QAbstractButton;
class QScrollArea;

namespace kelmora {

struct WindowContext;
class RatioCard;
class GlassTabs;
class SizeSlider;

class ImageSizeControl : public QWidget {
    Q_OBJECT
public:
    ImageSizeControl(WindowContext& context, QWidget* parent);

    QAbstractButton* sizeMenuButton() const { return m_menuButton; }
    QMenu* sizeMenu() const { return m_menu; }
    void rebuildSizeMenu();
    const QList<RatioCard*>& cards() const { return m_cards; }
    GlassTabs* tierTabs() const { return m_tiers; }
    SizeSlider* widthSlider() const { return m_width; }
    SizeSlider* heightSlider() const { return m_height; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void centreChosenCard();

    WindowContext& m_context;
    QAbstractButton* m_menuButton;
    QMenu* m_menu;
    QScrollArea* m_strip;
    QList<RatioCard*> m_cards;
    GlassTabs* m_tiers;
    SizeSlider* m_width;
    SizeSlider* m_height;
};

}  // namespace kelmora
