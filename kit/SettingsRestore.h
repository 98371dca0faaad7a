#pragma once
// Puts the user's settings back however a run that borrowed them ends: at `now()`, or when the
// guard goes (the run failed, was cancelled, or its window went away mid-way), whichever comes
// first, and only once.
//
// The user may go on working while the run waits for its images: type another prompt, choose
// another size. What the user changes then is theirs and stays; should the run set that setting
// again for its next image, the user's value is the one that comes back at the end. So the run
// marks its waits, and every change made meanwhile counts as the user's:
//
//     SettingsRestore restore{Saved::of(*model), model};
//     model->setPrompt(scene);
//     {
//         const SettingsWatch::Waiting waiting = restore.waiting();
//         co_await generate();
//     }
//     restore.now();   // back before the result is used
//
// `Saved` is a record of the borrowed settings with `static const QList<BorrowedSetting<Saved>>&
// settings()`, which names each one in the order they are put back.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <utility>

#include "kit/StudioModel.h"

namespace kelmora {

// One setting of the studio model that a run borrows: how it goes from the model into the saved
// record and back, and the model's signal that tells of a change.
template <class Saved>
struct BorrowedSetting {
    std::function<void(Saved&, const StudioModel&)> take;
    std::function<void(const Saved&, StudioModel&)> put;
    void (StudioModel::*changed)();
};

template <class Saved, class T, class Value, class Arg>
BorrowedSetting<Saved> borrowed(T Saved::*member, Value (StudioModel::*get)() const,
                                void (StudioModel::*set)(Arg), void (StudioModel::*changed)()) {
    return {[member, get](Saved& s, const StudioModel& m) { s.*member = (m.*get)(); },
            [member, set](const Saved& s, StudioModel& m) { (m.*set)(s.*member); }, changed};
}

// The whole record as the model holds it now, and the record written into the model.
template <class Saved>
Saved borrowedOf(const StudioModel& model) {
    Saved saved;
    for (const BorrowedSetting<Saved>& s : Saved::settings()) s.take(saved, model);
    return saved;
}
template <class Saved>
void putBorrowed(const Saved& saved, StudioModel& model) {
    for (const BorrowedSetting<Saved>& s : Saved::settings()) s.put(saved, model);
}

// Which of a run's borrowed settings the user changed last. A change counts as the user's when
// it comes while the run waits (inside a `Waiting`); the run's own writes come between its
// waits, and so do whatever those writes set off at once.
class SettingsWatch {
public:
    using Signal = void (StudioModel::*)();

    // Held over a wait of the run. Waits may nest.
    class [[nodiscard]] Waiting {
    public:
        explicit Waiting(SettingsWatch* watch) : m_watch(watch) { ++m_watch->m_waiting; }
        Waiting(Waiting&& other) noexcept : m_watch(std::exchange(other.m_watch, nullptr)) {}
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        Waiting& operator=(Waiting&&) = delete;
        ~Waiting() {
            if (m_watch) --m_watch->m_waiting;
        }

    private:
        SettingsWatch* m_watch;
    };

    // `userChanged(i)` hears of each change of `settings[i]` the user makes.
    SettingsWatch(StudioModel& model, const QList<Signal>& settings,
                  std::function<void(int)> userChanged = {})
        : m_settings(settings), m_users(settings.size(), false) {
        for (int i = 0; i < settings.size(); ++i) {
            m_connections << QObject::connect(&model, settings[i], [this, i, userChanged] {
                m_users[i] = m_waiting > 0;
                if (m_users[i] && userChanged) userChanged(i);
            });
        }
    }
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;
    ~SettingsWatch() { stop(); }

    Waiting waiting() { return Waiting(this); }
    // Whether the user changed the setting last (and it now holds the user's value).
    bool usersOwn(int i) const { return m_users.at(i); }
    bool usersOwn(Signal setting) const {
        const qsizetype i = m_settings.indexOf(setting);
        return i >= 0 && m_users.at(i);
    }
    // Hears no more changes.
    void stop() {
        for (const QMetaObject::Connection& c : std::as_const(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
    }

private:
    QList<Signal> m_settings;
    QList<bool> m_users;
    QList<QMetaObject::Connection> m_connections;
    int m_waiting = 0;
};

template <class Saved>
class SettingsRestore {
public:
    SettingsRestore(Saved saved, std::shared_ptr<StudioModel> model)
        : m_saved(std::move(saved)),
          m_model(std::move(model)),
          m_watch(*m_model, signalsOf(), [this](int i) {
              // What the user chose is what comes back, should the run set it again.
              Saved::settings().at(i).take(m_saved, *m_model);
          }) {}
    SettingsRestore(const SettingsRestore&) = delete;
    SettingsRestore& operator=(const SettingsRestore&) = delete;
    ~SettingsRestore() { now(); }

    SettingsWatch::Waiting waiting() { return m_watch.waiting(); }

    // Puts back every setting the user has not changed since the run last set it.
    void now() {
        if (m_done) return;
        m_done = true;
        m_watch.stop();
        const QList<BorrowedSetting<Saved>>& settings = Saved::settings();
        for (int i = 0; i < settings.size(); ++i)
            if (!m_watch.usersOwn(i)) settings.at(i).put(m_saved, *m_model);
    }

private:
    static QList<SettingsWatch::Signal> signalsOf() {
        QList<SettingsWatch::Signal> signals_;
        for (const BorrowedSetting<Saved>& s : Saved::settings()) signals_ << s.changed;
        return signals_;
    }

    Saved m_saved;
    std::shared_ptr<StudioModel> m_model;
    SettingsWatch m_watch;
    bool m_done = false;
};

}  // namespace kelmora
