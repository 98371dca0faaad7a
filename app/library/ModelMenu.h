#pragma once
// The model menu: favourites, recent models, every model by provider and the "★ Manage
// favorites" submenu. Its content is built anew each time it opens, so it always follows the
// catalogue, the selection and the stars. The prompt bar, the canvas top bar and the home
// composer each hang one from their own model button.

#include <QMenu>
#include <functional>

namespace kelmora {

class StudioModel;

class ModelMenu : public QMenu {
    Q_OBJECT
public:
    // `model` gives the catalogue and takes the pick; `unlocked` says whether this window has
    // unlocked the private projects (NSFW-marked models stay hidden while it has not).
    ModelMenu(std::function<StudioModel&()> model, std::function<bool()> unlocked,
              QWidget* parent = nullptr);

    // Builds the content for the current state (also done each time the menu opens).
    void rebuild();

private:
    std::function<StudioModel&()> m_model;
    std::function<bool()> m_unlocked;
};

}  // namespace kelmora
