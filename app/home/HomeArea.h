#pragma once
// The home page's part of the window: the page itself as the photo workspace's home view, and
// the starter model's check and download, which live as long as the window (a download goes on
// when the page is left).

#include <QObject>

#include "HomeState.h"

namespace kelmora {

class HomeStarter;
class ViewRegistry;
struct WindowContext;

void registerHome(ViewRegistry& registry);

// What the home page and the cases gallery work through, one set per window (made by the
// window's set-up step, owned by the window). The page's state (HomeState) lives here, so the
// project filter and the starter download outlast the page being left.
class HomeServices : public QObject {
    Q_OBJECT
public:
    HomeServices(WindowContext& context, QObject* parent);

    // The window's services, made by registerHome's set-up step (areas set up after it).
    static HomeServices* of(QObject* owner);

    HomeState& state() { return m_state; }
    HomeStarter& starter() const { return *m_starter; }

private:
    HomeState m_state;
    HomeStarter* m_starter;
};

}  // namespace kelmora
