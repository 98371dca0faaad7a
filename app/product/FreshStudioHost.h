#pragma once
// Holds a studio that starts afresh on every visit: its view is built when the window switches
// to the studio's workspace and dropped, with all its state, when it switches to another one.
// The files a studio wrote stay in their project folders.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/window/WindowEnums.h"

namespace kelmora {

struct WindowContext;

class FreshStudioHost : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(QWidget* parent)>;
    FreshStudioHost(WindowContext& context, AppMode mode, Make make, QWidget* parent);

    // The studio of this visit; none while another workspace shows.
    QWidget* view() const { return m_view; }

private:
    void sync();

    WindowContext& m_context;
    AppMode m_mode;
    Make m_make;
    QPointer<QWidget> m_view;
};

}  // namespace kelmora
