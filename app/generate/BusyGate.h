#pragma once
// One answer to "may a generation run, or a tool that changes the generation settings for a
// while, start now?". Such work saves the studio model's settings, overrides them and puts them
// back when it ends; two of them at once would put back each other's overrides. The gate is
// closed while a batch runs (generateArmed), the studio model generates, a region edit runs, a
// sketch refinement or a background replacement runs, or a tool holds a lease.
//
//     BusyGate gate = BusyGate::forWindow(context);
//     if (gate.busy()) return showToast(*gate.reason());
//     auto lease = gate.tryLease(u"Variations are being made."_s);  // none when closed
//     ... change settings, generate, restore ...                   // lease ends: gate opens
//
// Main thread only. A lease keeps only a guarded pointer to the window's state, so it may
// outlive the window inside a coroutine frame.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

class GenerationState;
class StudioModel;
class WindowState;
struct WindowContext;

class BusyGate {
public:
    // Held by a tool while it has the settings overridden; opens the gate when it ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        // Opens the gate now (the destructor does it otherwise).
        void release();

    private:
        friend class BusyGate;
        Lease(GenerationState& state, QString reason);
        QPointer<GenerationState> m_state;
        QString m_reason;
    };

    // `model` gives the current studio model (the window replaces it when the output folder
    // changes).
    BusyGate(WindowState& state, std::function<StudioModel*()> model);
    static BusyGate forWindow(const WindowContext& context);

    bool busy() const { return reason().has_value(); }
    // Why the gate is closed, as a sentence for a toast or a disabled control's help; none
    // while it is open.
    std::optional<QString> reason() const;
    // Closes the gate for a tool; none when it is closed already. `reason` is what reason()
    // says meanwhile.
    std::optional<Lease> tryLease(const QString& reason) const;

    // Calls `changed` whenever the answer may have changed, for as long as `receiver` lives.
    static void watch(const WindowContext& context, QObject* receiver,
                      std::function<void()> changed);
    // Ends at the next moment the answer may have changed (as watch() would call). The caller
    // asks again afterwards; `context` is not touched once it has ended.
    static QCoro::Task<> nextChange(const WindowContext& context);

private:
    WindowState& m_state;
    std::function<StudioModel*()> m_model;
};

}  // namespace kelmora
