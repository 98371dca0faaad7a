/*
 * Decides whether settings-changing work may start now. It reads several window state flags and
 * the current studio model. reason() checks those flags in a fixed order and returns the first
 * matching sentence; busy() and tryLease() are built on it. A Lease closes the gate by writing its
 * reason as the generation state's active tool until it is released. watch() and nextChange()
 * connect to every signal behind those flags, and rebind to the studio model whenever the app
 * swaps it.
 */
#include "BusyGate.h"

#include <memory>

#include "GenerationState.h"
#include "app/window/WindowContext.h"
#include "kit/WaitOnce.h"

namespace kelmora {

// ---- lease -------------------------------------------------------------------------------------

BusyGate::Lease::Lease(GenerationState& state, QString reason)
    : m_state(&state), m_reason(std::move(reason)) {
    // Writing the active tool is what closes the gate: reason() reports this text until release()
    // clears it.
    state.setActiveTool(m_reason);
}

BusyGate::Lease::Lease(Lease&& other) noexcept
    : m_state(std::move(other.m_state)), m_reason(std::move(other.m_reason)) {
    // Clearing the source leaves its destructor nothing to undo, so only the new lease can reopen
    // the gate.
    other.m_state.clear();
}

BusyGate::Lease& BusyGate::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // The lease being overwritten reopens the gate for its own reason before it takes over the
        // other one's.
        release();
        m_state = std::move(other.m_state);
        m_reason = std::move(other.m_reason);
        other.m_state.clear();
    }
    return *this;
}

BusyGate::Lease::~Lease() {
    release();
}

void BusyGate::Lease::release() {
    // Clears the active tool only while it still holds this lease's reason, so a tool set since
    // then stays in place. If the state object is gone, the guarded pointer is null and nothing is
    // touched.
    if (m_state && m_state->activeTool() == m_reason) m_state->setActiveTool(std::nullopt);
    m_state.clear();
}

// ---- gate --------------------------------------------------------------------------------------

BusyGate::BusyGate(WindowState& state, std::function<StudioModel*()> model)
    : m_state(state), m_model(std::move(model)) {}

BusyGate BusyGate::forWindow(const WindowContext& context) {
    AppContext* app = &context.app;
    // Captures the app rather than a model, so each reason() asks for whichever studio model is
    // current at that moment.
    return BusyGate(context.state, [app] { return app->model().get(); });
}

std::optional<QString> BusyGate::reason() const {
    GenerationState& generation = m_state.generation();
    const StudioModel* model = m_model ? m_model() : nullptr;
    // The order decides which sentence wins: with a generation and a region edit both running, the
    // generation message is returned.
    if (generation.generateArmed() || (model && model->isGenerating()))
        return QStringLiteral("A generation is running.");
    if (generation.inpainting()) return QStringLiteral("A region edit is running.");
    if (m_state.overlays().sketchBusy()) return QStringLiteral("A sketch refinement is running.");
    if (m_state.tools().replaceBgBusy())
        return QStringLiteral("A background replacement is running.");
    if (generation.activeTool()) return generation.activeTool();
    return std::nullopt;
}

std::optional<BusyGate::Lease> BusyGate::tryLease(const QString& reason) const {
    if (busy()) return std::nullopt;
    return Lease(m_state.generation(), reason);
}

void BusyGate::watch(const WindowContext& context, QObject* receiver,
                     std::function<void()> changed) {
    GenerationState& generation = context.state.generation();
    for (auto signal : {&GenerationState::generateArmedChanged, &GenerationState::inpaintingChanged,
                        &GenerationState::activeToolChanged})
        QObject::connect(&generation, signal, receiver, changed);
    QObject::connect(&context.state.overlays(), &OverlayState::sketchBusyChanged, receiver,
                     changed);
    QObject::connect(&context.state.tools(), &ToolsState::replaceBgBusyChanged, receiver, changed);

    // The studio model is replaced when the output folder changes: follow the current one.
    AppContext* app = &context.app;
    auto bound = std::make_shared<QMetaObject::Connection>();
    auto bind = [app, receiver, changed, bound] {
        // The shared connection lets every copy of bind drop the previous model's connection
        // before connecting the new one. Disconnecting the first, never-set connection does
        // nothing.
        QObject::disconnect(*bound);
        *bound = QObject::connect(app->model().get(), &StudioModel::isGeneratingChanged, receiver,
                                  changed);
    };
    bind();
    // changed also runs here, because the new model's isGenerating may differ from the old one's
    // without either of them emitting.
    QObject::connect(app, &AppContext::modelChanged, receiver, [bind, changed] {
        bind();
        changed();
    });
}

QCoro::Task<> BusyGate::nextChange(const WindowContext& context) {
    // The watch lasts as long as this wait: its connections go with the receiver.
    return waitOnce([&context](QObject* receiver, std::function<void()> done) {
        watch(context, receiver, std::move(done));
    });
}

}  // namespace kelmora
