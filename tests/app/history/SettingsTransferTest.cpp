// Settings as clipboard text, applied back with every value held to what its control allows,
// and an image's settings loaded into the studio model.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "app/history/SettingsTransfer.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Every setting a paste can touch, to compare before and after.
struct Settings {
    QString prompt, negative, model, seed, scheduler;
    int width, height, steps;
    double guidance, strength;
    // The defaulted comparison checks every field, so EXPECT_EQ catches any setting a paste
    // changed by mistake.
    bool operator==(const Settings&) const = default;
    // Values are read in the same order as the fields, which brace initialisation requires.
    static Settings of(const StudioModel& m) {
        return {m.prompt(), m.negativePrompt(), m.selectedModelID(), m.seedText(), m.scheduler(),
                m.width(),  m.height(),         m.steps(),           m.guidance(), m.strength()};
    }
};

// A fixed baseline for every test. The prompt holds quotes and a slash to exercise JSON escaping,
// steps 0 stands for "not set", and the model is the catalogue's first so a different known id can
// be taken from its end.
void setUp(StudioModel& m) {
    m.setPrompt(QStringLiteral("a lighthouse \"at\" dusk / 35 mm"));
    m.setNegativePrompt(QStringLiteral("blurry"));
    m.setSelectedModelID(m.effectiveCatalog().models().first().id);
    m.setWidth(832);
    m.setHeight(1216);
    m.setSteps(0);
    m.setGuidance(3.5);
    m.setSeedText(QStringLiteral("42"));
    m.setScheduler(QStringLiteral("euler_a"));
    m.setStrength(0.65);
}

}  // namespace

TEST(SettingsTransfer, CopyWritesSortedPrettyJsonThatPastesBackUnchanged) {
    HistoryFixture f(closedPortBase());
    StudioModel& m = f.model();
    setUp(m);
    const QString text = SettingsTransfer::copyText(m);
    // Four-space indentation and a bare 3.5 show the text is pretty-printed with guidance as a
    // number.
    EXPECT_TRUE(text.contains(QStringLiteral("\n    \"guidance\": 3.5,\n")));
    // QJsonObject::keys always comes back sorted, so the key order in the text itself is checked
    // here by position.
    EXPECT_LT(text.indexOf(QStringLiteral("\"guidance\"")),
              text.indexOf(QStringLiteral("\"height\"")));
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(o.keys(), QStringList({"guidance", "height", "model", "negative", "prompt",
                                     "scheduler", "seed", "steps", "strength", "width"}));
    EXPECT_EQ(o.value("seed").toString(), QStringLiteral("42"));  // the seed as typed, a string

    const Settings before = Settings::of(m);
    m.setPrompt(QStringLiteral("changed"));
    m.setSteps(30);
    // Pasting the copied text undoes both changes, and reports the paste as applied.
    EXPECT_EQ(SettingsTransfer::paste(m, text), SettingsTransfer::PasteResult::pasted);
    EXPECT_EQ(Settings::of(m), before);  // steps 0 ("not set") stays 0
}

TEST(SettingsTransfer, PasteAppliesWhatItRecognisesAndHoldsValuesToTheControls) {
    HistoryFixture f(closedPortBase());
    StudioModel& m = f.model();
    setUp(m);
    const Settings base = Settings::of(m);
    const QString known = m.effectiveCatalog().models().last().id;
    ASSERT_NE(known, base.model);

    // Each case gives the pasted JSON and edits the baseline into the expected result; a field the
    // edit leaves alone must be unchanged. Values of the wrong type (strings, booleans, null),
    // non-integral steps, a numeric seed, an unknown model and unknown keys are skipped, while the
    // other keys in the same text still apply.
    struct Case {
        const char* json;
        std::function<void(Settings&)> expect;
    } cases[] = {
        {R"({})", [](Settings&) {}},
        {R"({"width": 1000, "height": 70})",
         [](Settings& s) {
             // 1000 rounds down to the multiple of sixteen 992 (62×16), and 70 is raised to the
             // 256 minimum.
             s.width = 992;
             s.height = 256;
         }},
        {R"({"width": 5000, "height": 300})",
         [](Settings& s) {
             // 5000 is held to the 2048 maximum, and 300 rounds down to 288 (18×16).
             s.width = 2048;
             s.height = 288;
         }},
        {R"({"width": 1000.0})", [](Settings& s) { s.width = 992; }},
        {R"({"width": "1000", "height": true})", [](Settings&) {}},
        {R"({"width": 1e300})", [](Settings& s) { s.width = 2048; }},
        {R"({"steps": 4.5})", [](Settings&) {}},
        {R"({"steps": 28})", [](Settings& s) { s.steps = 28; }},
        // Steps, guidance and strength are taken as they stand, beyond the sliders too.
        {R"({"steps": 80})", [](Settings& s) { s.steps = 80; }},
        {R"({"steps": -3})", [](Settings& s) { s.steps = -3; }},
        {R"({"steps": 0})", [](Settings& s) { s.steps = 0; }},
        {R"({"steps": 1e12})", [](Settings&) {}},  // no int holds it: skipped
        {R"({"guidance": 4})", [](Settings& s) { s.guidance = 4.0; }},
        {R"({"guidance": 0.2})", [](Settings& s) { s.guidance = 0.2; }},
        {R"({"guidance": 25})", [](Settings& s) { s.guidance = 25.0; }},
        {R"({"guidance": 0})", [](Settings& s) { s.guidance = 0.0; }},
        {R"({"strength": 0})", [](Settings& s) { s.strength = 0.0; }},
        {R"({"strength": 1.7})", [](Settings& s) { s.strength = 1.7; }},
        {R"({"strength": 0.35})", [](Settings& s) { s.strength = 0.35; }},
        {R"({"seed": 7})", [](Settings&) {}},
        {R"({"seed": ""})", [](Settings& s) { s.seed = QString(); }},
        {R"({"model": "no-such-model", "prompt": "fox"})",
         [](Settings& s) { s.prompt = QStringLiteral("fox"); }},
        {R"({"negative": "grain", "scheduler": "ddim", "unknown": 1})",
         [](Settings& s) {
             // Negative and scheduler are applied even though the unknown key beside them is not.
             s.negative = QStringLiteral("grain");
             s.scheduler = QStringLiteral("ddim");
         }},
        {R"({"prompt": 12, "negative": null})", [](Settings&) {}},
    };
    // setUp restores the baseline before each case, so no case sees the last one's changes. Any
    // JSON object counts as pasted, even one from which nothing is applied.
    for (const auto& c : cases) {
        setUp(m);
        Settings want = base;
        c.expect(want);
        EXPECT_EQ(SettingsTransfer::paste(m, QString::fromUtf8(c.json)),
                  SettingsTransfer::PasteResult::pasted)
            << c.json;
        EXPECT_EQ(Settings::of(m), want) << c.json;
    }

    setUp(m);
    // A model id the catalogue does list is taken as the selected model.
    SettingsTransfer::paste(m, QStringLiteral(R"({"model": "%1"})").arg(known));
    EXPECT_EQ(m.selectedModelID(), known);
}

TEST(SettingsTransfer, TextThatIsNotAnObjectChangesNothing) {
    HistoryFixture f(closedPortBase());
    StudioModel& m = f.model();
    setUp(m);
    const Settings before = Settings::of(m);
    // Empty text, plain words, an array, a bare string, a number, a truncated object and null are
    // all rejected as invalid, and none of them changes a setting.
    for (const char* text :
         {"", "not json", "[1, 2]", "\"prompt\"", "42", "{\"width\": 512", "null"}) {
        EXPECT_EQ(SettingsTransfer::paste(m, QString::fromUtf8(text)),
                  SettingsTransfer::PasteResult::invalid)
            << text;
        EXPECT_EQ(Settings::of(m), before) << text;
    }
    EXPECT_EQ(SettingsTransfer::pasteToast(SettingsTransfer::PasteResult::invalid),
              QStringLiteral("No valid settings on the clipboard"));
    EXPECT_EQ(SettingsTransfer::pasteToast(SettingsTransfer::PasteResult::pasted),
              QStringLiteral("Settings pasted"));
}

TEST(SettingsTransfer, PastedSidesAreHeldAndRoundedDownToSixteen) {
    // Sides are held to 256–2048 and rounded down to a multiple of sixteen: 1023 gives 1008
    // (63×16), 100 gives 256, and -5 gives 256.
    const std::pair<double, int> cases[] = {{300, 288}, {5000, 2048}, {100, 256}, {1000, 992},
                                            {256, 256}, {2048, 2048}, {-5, 256},  {1023, 1008}};
    for (const auto& [in, out] : cases) EXPECT_EQ(SettingsTransfer::pastedSide(in), out) << in;
}

TEST(SettingsTransfer, ThroughTheClipboardWithTheirToasts) {
    HistoryFixture f(closedPortBase());
    StudioModel& m = f.model();
    setUp(m);
    // Copying writes exactly copyText to the system clipboard and shows "Settings copied".
    f.history->copySettings();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), SettingsTransfer::copyText(m));
    m.setWidth(512);
    f.history->pasteSettings();
    // Pasting the clipboard back restores the copied width of 832.
    EXPECT_EQ(m.width(), 832);

    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    f.history->pasteSettings();
    // An empty clipboard is treated like non-JSON text: the same invalid toast.
    QGuiApplication::clipboard()->clear();
    f.history->pasteSettings();
    EXPECT_EQ(f.toasts.shown, QStringList({"Settings copied", "Settings pasted",
                                           "No valid settings on the clipboard",
                                           "No valid settings on the clipboard"}));
}

// Loading turns each unset optional into the model's empty value: no negative prompt, steps 0 and
// guidance 0.0. The integer seed becomes the seed text "-12", and the image becomes the featured
// one.
TEST(SettingsTransfer, LoadTakesTheImageSettingsAndFeaturesIt) {
    HistoryFixture f(closedPortBase());
    StudioModel& m = f.model();
    setUp(m);
    StoredGeneration g = f.image(QStringLiteral("a red door"));
    g.negativePrompt.reset();
    g.steps.reset();
    g.guidance.reset();
    g.seed = -12;
    g.width = 640;
    g.height = 960;
    g.modelID = QStringLiteral("a-model-nobody-has");
    f.history->loadSettings(g);
    EXPECT_EQ(m.prompt(), QStringLiteral("a red door"));
    EXPECT_EQ(m.negativePrompt(), QString());
    EXPECT_EQ(m.width(), 640);
    EXPECT_EQ(m.height(), 960);
    EXPECT_EQ(m.steps(), 0);
    EXPECT_EQ(m.guidance(), 0.0);
    EXPECT_EQ(m.seedText(), QStringLiteral("-12"));
    EXPECT_EQ(m.selectedModelID(), QStringLiteral("a-model-nobody-has"));  // taken unchecked
    EXPECT_EQ(f.canvas().featuredID(), g.id);

    // Once the optionals are set on the image, their values replace those from the first load.
    g.steps = 28;
    g.guidance = 4.5;
    g.negativePrompt = QStringLiteral("noise");
    f.history->loadSettings(g);
    EXPECT_EQ(m.steps(), 28);
    EXPECT_EQ(m.guidance(), 4.5);
    EXPECT_EQ(m.negativePrompt(), QStringLiteral("noise"));
}

// The image's model is taken as stored, whether the catalogue offers it or not: an image a tool
// made ("tool"), one of a model since removed, one that names none. The next run says so.
TEST(SettingsTransfer, LoadTakesTheStoredModelUnchecked) {
    HistoryFixture f(closedPortBase());
    StudioModel& m = f.model();
    setUp(m);
    const QString shown = m.selectedModelID();
    const QString other = m.effectiveCatalog().models().last().id;
    ASSERT_NE(other, shown);
    // For every case the selected model equals the stored id, the empty id included.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("tool"), QStringLiteral("tool")},
        {QStringLiteral("a-model-nobody-has"), QStringLiteral("a-model-nobody-has")},
        {QString(), QString()},
        {other, other},
    };
    for (const auto& [stored, selected] : cases) {
        SCOPED_TRACE(stored.toStdString());
        // Resetting the selection first makes sure each case's match comes from its own load, not
        // a leftover from the previous case.
        m.setSelectedModelID(shown);
        StoredGeneration g = f.image(QStringLiteral("a red door"));
        g.modelID = stored;
        f.history->loadSettings(g);
        EXPECT_EQ(m.selectedModelID(), selected);
        EXPECT_EQ(m.prompt(), QStringLiteral("a red door"));
    }
}
