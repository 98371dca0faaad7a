// The busy gate: each kind of work that closes it, what it says, and leases.
#include <gtest/gtest.h>

#include "ManualClock.h"
#include "PrintQt.h"
#include "app/generate/BusyGate.h"
#include "app/window/WindowState.h"
#include "kit/ProviderRegistry.h"
#include "kit/StudioModel.h"

using namespace kelmora;

namespace {

// A window state on a manual clock and a studio model with no providers and a store given an empty
// path: enough for the gate to read its flags.
struct GateTest : ::testing::Test {
    WindowState state{std::make_shared<test::ManualClock>()};
    StudioModel model{GenerationService(std::make_shared<ProviderRegistry>(
                                            QList<std::shared_ptr<ImageProvider>>{}, nullptr),
                                        GenerationStore(QString())),
                      nullptr};
    // The gate reads the model through a getter; the lease test passes one returning nullptr.
    BusyGate gate{state, [this] { return &model; }};
};

}  // namespace

TEST_F(GateTest, EachKindOfWorkClosesTheGateWithItsOwnReason) {
    struct Case {
        const char* name;
        std::function<void(bool)> set;
        const char* reason;
    };
    // Batch and single generation share the same reason text; each other kind has its own.
    const Case cases[] = {
        {"batch", [&](bool on) { state.generation().setGenerateArmed(on); },
         "A generation is running."},
        {"generation", [&](bool on) { model.setIsGenerating(on); }, "A generation is running."},
        {"region edit", [&](bool on) { state.generation().setInpainting(on); },
         "A region edit is running."},
        {"sketch", [&](bool on) { state.overlays().setSketchBusy(on); },
         "A sketch refinement is running."},
        {"background", [&](bool on) { state.tools().setReplaceBgBusy(on); },
         "A background replacement is running."},
    };
    EXPECT_FALSE(gate.busy());
    for (const Case& c : cases) {
        c.set(true);
        EXPECT_TRUE(gate.busy()) << c.name;
        EXPECT_EQ(gate.reason(), QString(c.reason)) << c.name;
        // While any kind of work is running, a lease cannot be taken.
        EXPECT_FALSE(gate.tryLease("tool")) << c.name;
        // Cleared before the next case, so each case's busy state comes only from its own flag.
        c.set(false);
        EXPECT_FALSE(gate.busy()) << c.name;
    }
}

TEST_F(GateTest, ALeaseHoldsTheGateUntilItEndsAndMayOutliveTheWindow) {
    // A lease's reason becomes both the gate's reason and the window's active tool.
    std::optional<BusyGate::Lease> outer = gate.tryLease("Variations are being made.");
    ASSERT_TRUE(outer);
    EXPECT_EQ(gate.reason(), "Variations are being made.");
    EXPECT_EQ(state.generation().activeTool(), "Variations are being made.");
    // Moving the lease keeps the gate closed; only the last holder opens it.
    BusyGate::Lease moved = std::move(*outer);
    // Destroying the moved-from lease must leave the gate closed.
    outer.reset();
    EXPECT_TRUE(gate.busy());
    moved.release();
    EXPECT_FALSE(gate.busy());

    // The window is allocated on the heap so it can be destroyed while the lease still exists.
    auto* window = new WindowState(std::make_shared<test::ManualClock>());
    BusyGate windowGate(*window, [] { return nullptr; });
    auto late = windowGate.tryLease("Upscaling.");
    ASSERT_TRUE(late);
    delete window;
    // Ending the lease after the window is gone must do nothing.
    late.reset();  // no window left to open: nothing happens
}
