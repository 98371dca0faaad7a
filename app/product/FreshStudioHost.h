#pragma once
// Holds a studio that starts afresh on every visit: its view is built when the window switches
// to the studio's workspace and dropped, with all its state, when it switches to another one.
// The files a studio wrote stay in their project folders. A studio left while its run goes on
// (`Busy` says so) is kept, hidden, until the run ends, so the run makes everything it was
// started for; coming back during the run shows that studio again, with its progress. With
// `ShowEnded`, a run that ended while the user was away is shown too: the studio is kept until
// the user comes back, and only the visit after that starts afresh.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/window/WindowEnums.h"

namespace kelmora {

struct WindowContext;

class FreshStudioHost : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(QWidget* parent)>;
    using Busy = std::function<bool(QWidget* view)>;
    enum class Ended { drop, show };
    FreshStudioHost(WindowContext& context, AppMode mode, Make make, QWidget* parent,
                    Busy busy = {}, Ended ended = Ended::drop);

    // The studio of this visit; none while another workspace shows.
    QWidget* view() const { return m_view; }
    // A studio left while its run goes on, kept until the run ends (with Ended::show, until the
    // user comes back).
    QWidget* keptView() const { return m_kept; }

    // How often a kept studio is asked whether its run has ended.
    static constexpr int keptCheckMs = 250;

private:
    void sync();
    void dropKeptWhenIdle();

    WindowContext& m_context;
    AppMode m_mode;
    Make m_make;
    Busy m_busy;
    Ended m_ended;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_kept;
    QTimer m_keptCheck;
};

}  // namespace kelmora
