/*
 * Hosts the inpaint editor as a full-window layer tied to the window's overlay state. Overlay
 * signals drive showing and hiding through sync, refeeding the image, busy and result. makeEditor
 * builds a fresh InpaintCanvas whose callbacks route into window actions and state. applyInpaint
 * screens each request and records its mask file in m_pending, and busyChanged, hidden and the
 * destructor then delete those files once no edit can still read them.
 */
#include "InpaintLayer.h"

#include <QFile>
#include <QLineEdit>

#include "InpaintCanvas.h"
#include "InpaintRules.h"
#include "app/generate/GenerationRules.h"
#include "app/window/Featured.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

InpaintLayer::InpaintLayer(WindowContext& context, QWidget* parent)
    : EditorLayer(QStringLiteral("inpaintLayer"), fadeInMs, fadeOutMs, Keep::whileShown, parent),
      m_context(context) {
    OverlayState& overlays = context.state.overlays();
    connect(&overlays, &OverlayState::showInpaintChanged, this, &InpaintLayer::sync);
    // A new base image can both change visibility and need feeding into an editor already shown,
    // so both steps run.
    connect(&overlays, &OverlayState::inpaintBaseChanged, this, [this] {
        sync();
        feedImage();
    });
    connect(&overlays, &OverlayState::inpaintBusyChanged, this, &InpaintLayer::busyChanged);
    connect(&overlays, &OverlayState::inpaintResultURLChanged, this, [this, &overlays] {
        if (InpaintCanvas* e = editor()) e->setResultURL(overlays.inpaintResultURL());
    });
    connect(&context.app, &AppContext::modelChanged, this, &InpaintLayer::feedImage);
    // A layer created while the overlay is already up presents itself at once instead of waiting
    // for a change signal.
    if (overlays.inpaintVisible()) {
        present(true);
        settle();
    }
}

InpaintLayer::~InpaintLayer() {
    // The window is going: no edit of ours will read its mask any more.
    for (const Pending& p : m_pending) QFile::remove(p.path);
}

InpaintCanvas* InpaintLayer::editor() const {
    return qobject_cast<InpaintCanvas*>(editorWidget());
}

QWidget* InpaintLayer::focusTarget() const {
    InpaintCanvas* e = editor();
    // Focus goes to the prompt field, so the user can type a description as soon as the editor
    // shows.
    return e ? e->promptField() : nullptr;
}

QStringList InpaintLayer::pendingMasks() const {
    QStringList out;
    for (const Pending& p : m_pending) out.append(p.path);
    return out;
}

void InpaintLayer::sync() {
    present(m_context.state.overlays().inpaintVisible());
}

QWidget* InpaintLayer::makeEditor() {
    WindowContext& ctx = m_context;
    InpaintCanvas::Callbacks callbacks;
    callbacks.onApply = [this](const QString& mask, const QString& prompt, double strength) {
        applyInpaint(mask, prompt, strength);
    };
    callbacks.onOutpaint = [&ctx](const QString& side, const QString& prompt) {
        // The base is read when the button is pressed, not when the editor is built; with no base,
        // nothing happens.
        const auto& base = ctx.state.overlays().inpaintBase();
        if (base) WindowActions::call(ctx.actions.applyOutpaint, *base, side, prompt);
    };
    callbacks.onSendToCanvas = [&ctx] {
        // Features the first history entry, then hides both the inpaint overlay and the home page.
        const QList<StoredGeneration> history = ctx.model().history();
        if (!history.isEmpty()) ctx.state.canvas().setFeaturedID(history.first().id);
        ctx.state.overlays().setShowInpaint(false);
        ctx.state.workspace().setShowHome(false);
    };
    callbacks.onExit = [&ctx] { ctx.state.overlays().setShowInpaint(false); };
    callbacks.onNotice = [&ctx](const QString& text) { ctx.showToast(text); };

    auto* editor = new InpaintCanvas(std::move(callbacks), this);
    feed(editor);
    editor->setBusy(ctx.state.overlays().inpaintBusy());
    editor->setResultURL(ctx.state.overlays().inpaintResultURL());
    return editor;
}

void InpaintLayer::feedImage() {
    if (InpaintCanvas* e = editor()) feed(e);
}

void InpaintLayer::feed(InpaintCanvas* editor) {
    const auto& base = m_context.state.overlays().inpaintBase();
    // With no base, the editor is left as it is. A base without a URL is fed an empty path.
    if (!base) return;
    const QString path = m_context.model().imageURL(*base).value_or(QString());
    editor->setImage(path, QSizeF(featured::pixelSize(path)));
}

void InpaintLayer::applyInpaint(const QString& maskFile, const QString& prompt, double strength) {
    WindowContext& ctx = m_context;
    OverlayState& overlays = ctx.state.overlays();
    const auto& base = overlays.inpaintBase();
    // Each refusal removes the mask itself, since no edit will ever take ownership of it.
    auto decline = [&maskFile] { QFile::remove(maskFile); };
    // The checks run in order: busy, no base or no action declines silently; offline goes through
    // refuseOffline; a missing region model shows one toast.
    if (overlays.inpaintBusy() || !base || !ctx.actions.applyInpaint) return decline();
    if (!ctx.engine().online()) {
        ctx.refuseOffline();
        return decline();
    }
    if (!GenerationRules::inpaintModel(ctx)) {
        ctx.showToast(InpaintRules::inpaintNeedsModelText);
        return decline();
    }
    // Kept until the edit it was handed to is over.
    m_pending.append({maskFile, false});
    const StoredGeneration image = *base;
    ctx.actions.applyInpaint(image, maskFile, prompt, strength);
    // This marks the mask if the window is already busy when the call returns.
    if (overlays.inpaintBusy()) m_pending.last().sawBusy = true;
}

void InpaintLayer::busyChanged() {
    const bool busy = m_context.state.overlays().inpaintBusy();
    if (InpaintCanvas* e = editor()) e->setBusy(busy);
    if (busy) {
        // While an edit runs, every pending mask counts as handed to a running edit.
        for (Pending& p : m_pending) p.sawBusy = true;
        return;
    }
    // When the edit ends, a shown layer removes only masks whose edit was seen running; a hidden
    // layer removes them all.
    dropPending(shown());
}

void InpaintLayer::dropPending(bool onlyFinished) {
    // Nothing is removed while an edit runs, since its mask may still be read.
    if (m_context.state.overlays().inpaintBusy()) return;
    QList<Pending> kept;
    for (const Pending& p : m_pending) {
        // Example: mask A was handed over and busy rose and fell, while mask B arrived later and
        // busy never rose. With onlyFinished, A is removed and B kept until the layer hides.
        if (onlyFinished && !p.sawBusy)
            kept.append(p);
        else
            QFile::remove(p.path);
    }
    m_pending = kept;
}

void InpaintLayer::hidden() {
    // Once the editor has closed, every mask goes, unless an edit is still running.
    dropPending(false);
}

void registerInpaint(ViewRegistry& registry) {
    // The factory gives the window a new InpaintLayer for the inpaint overlay level.
    registry.addOverlay(OverlayLevel::inpaint, [](WindowContext& context, QWidget* parent) {
        return new InpaintLayer(context, parent);
    });
}

}  // namespace kelmora
