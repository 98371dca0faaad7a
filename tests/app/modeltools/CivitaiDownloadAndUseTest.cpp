// "Download and use" against a scripted engine: the start and its refusal, the 2-second
// follow-up, the outcome sentence, the NSFW marks, the LoRA added to a fitting checkpoint and
// the checkpoint selected, and that only a download that ends "done" puts anything to use.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include "ModelToolsWindow.h"
#include "app/library/CivitaiPanel.h"
#include "app/library/CivitaiPanelFlow.h"
#include "app/library/LibraryState.h"
#include "app/library/ModelToolsState.h"
#include "app/library/PrivateLock.h"
#include "engine/media/EngineCivitai.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

namespace {

// The checkpoint every DownloadWindow selects. Cases that expect nothing new to be selected
// compare the selection against it.
const QString kSDXL = "sd_xl_base_1.0.ckpt";

// The LoRA result that each download is for. Only its NSFW flag varies, and that flag is Civitai's
// mark on the model, which is kept apart from the user's NSFW setting.
CivitaiModel result(bool nsfw = false) {
    CivitaiModel m;
    m.id = 4301;
    m.name = "Film Grain Style";
    m.type = "LORA";
    m.downloadUrl = "https://civitai.com/api/download/models/43011";
    m.filename = "film_grain_style_v12.safetensors";
    m.nsfw = nsfw;
    return m;
}

// The fourth field true makes this a LoRA choice, and no checksum is given. A std::nullopt base
// stands for a version Civitai gave no base; the POST body then carries an empty base text.
CivitaiChoice loraChoice(std::optional<QString> base) {
    return {"https://civitai.com/api/download/models/43011", "film_grain_style_v12.safetensors",
            base, true, std::nullopt};
}

// The fourth field false makes the POST body's kind "checkpoint". The base and checksum are both
// set, so the produced-checkpoint case can read them back from the body.
CivitaiChoice checkpointChoice() {
    return {"https://civitai.com/api/download/models/42011", "juggernautXL_ragnarok.safetensors",
            QString("SDXL 1.0"), false, QString("ff00")};
}

// A status still in progress, with 218 MB in total. Each such reply in a script costs one 2 s
// sleep before the next read.
QJsonObject downloading(int done) {
    return {{"status", "downloading"}, {"done_mb", done}, {"total_mb", 218}};
}

// The start and the LoRA list both answer well, and an SDXL checkpoint is on disk and selected.
// Each case then scripts only the status reads, and a LoRA's fit is judged against this selection
// unless a case picks another model.
struct DownloadWindow : ModelToolsWindow {
    DownloadWindow() {
        server.reply("POST", "/api/civitai/download", jsonReply(QJsonObject{{"status", "ok"}}));
        server.reply("GET", "/api/dt/loras", jsonReply(QJsonArray()));
        setCheckpoints({checkpointRow(kSDXL, "SDXL Base", "SDXL", true)});
        setEngineModels({kSDXL, "z-image-turbo"});
        model().setSelectedModelID(kSDXL);
    }
    // The engine's status reads, in order; the last one repeats.
    void statuses(const QList<QJsonValue>& replies) {
        QList<ScriptedReply> out;
        for (const QJsonValue& v : replies) out.append(jsonReply(v));
        server.replies("GET", "/api/civitai/download/status", out);
    }
    CivitaiPanelFlow& flow() { return services().civitaiFlow(); }
    QString notice() { return tools().civitaiNotice().value_or("<none>"); }
    void download(const CivitaiModel& m, const CivitaiChoice& c) {
        // Cases read the notice and the selection straight after this returns. The replace case is
        // the exception: its download goes on after the dialog is answered.
        run(flow().downloadAndUseTask(m, c));
    }
};

// Reads the marks stored in QSettings rather than the live library state. They are sorted so the
// comparisons do not depend on the set's order.
QStringList nsfwMarks() {
    QSettings settings;
    QStringList out = PrivateLock::read(settings, true).nsfwModels.values();
    out.sort();
    return out;
}

}  // namespace

// A 409 refusal puts its detail after "Download couldn't start: ". An empty sleep list shows the 2
// s follow-up never began, and no LoRA was added.
TEST(CivitaiDownloadAndUse, ARefusedStartTellsWhyAndNeverPolls) {
    DownloadWindow w;
    w.server.reply("POST", "/api/civitai/download",
                   detailReply(409, "A Civitai download is already running."));
    w.statuses({QJsonValue()});
    // A notice is set beforehand so the check proves the refusal replaces an earlier outcome
    // rather than leaving it standing.
    w.tools().setCivitaiNotice(QString("an earlier outcome"));
    w.download(result(), loraChoice(QString("SDXL 1.0")));
    EXPECT_EQ(w.notice(), "Download couldn't start: A Civitai download is already running.");
    EXPECT_TRUE(w.clock->sleeps().isEmpty());
    // The start reads the status once, whatever came of it.
    EXPECT_EQ(w.requestsTo("GET", "/api/civitai/download/status").size(), 1);
    EXPECT_TRUE(w.model().selectedLoras().isEmpty());
}

// A LoRA of the same file name in the library (one the user trained, say) is not downloaded
// over: the panel asks first, and only "Replace" starts the download.
TEST(CivitaiDownloadAndUse, ALoRAOfTheSameNameIsReplacedOnlyWhenTheUserSaysSo) {
    DownloadWindow w;
    // The library's file differs from the download only in letter case, yet the question is still
    // asked. The dialog quotes the library's own spelling.
    w.server.reply("GET", "/api/dt/loras",
                   jsonReply(QJsonArray{
                       QJsonObject{{"file", "Film_Grain_Style_V12.safetensors"}, {"size_mb", 1}}}));
    w.statuses({QJsonObject{{"status", "done"}, {"file", "film_grain_style_v12.safetensors"}}});
    auto* panel = w.open<CivitaiPanel>(LeftPanel::civitai);
    ASSERT_NE(panel, nullptr);
    // The first pass answers Cancel, so no POST is sent and no notice appears. The second pass
    // answers Replace. The loop asserts no POST after either call to download, so the request must
    // come from the dialog's answer.
    for (const bool replace : {false, true}) {
        w.download(result(), loraChoice(QString("SDXL 1.0")));
        EXPECT_TRUE(w.requestsTo("POST", "/api/civitai/download").isEmpty());
        EXPECT_EQ(w.notice(), "<none>");
        QMessageBox* box = panel->replaceDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->informativeText().contains("“Film_Grain_Style_V12.safetensors”"));
        // Cancel is the default answer. Only the replace pass looks up the button whose text is
        // "Replace".
        QAbstractButton* answer = box->button(QMessageBox::Cancel);
        if (replace)
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "Replace") answer = b;
        answer->click();
        QCoreApplication::processEvents();
    }
    // waitUntil is needed because the download started by Replace runs after w.download has
    // returned. The scripted "done" status then adds the LoRA.
    ASSERT_TRUE(waitUntil([&] { return w.model().selectedLoras().size() == 1; }));
    // Exactly one POST: the cancelled pass sent nothing.
    EXPECT_EQ(w.requestsTo("POST", "/api/civitai/download").size(), 1);

    // Another name goes ahead without a question.
    CivitaiChoice other = loraChoice(QString("SDXL 1.0"));
    // This file name matches nothing in the library, so the POST goes out inside the call without
    // a dialog.
    other.filename = "grain_two.safetensors";
    w.download(result(), other);
    EXPECT_EQ(w.requestsTo("POST", "/api/civitai/download").size(), 2);
}

// Builds its own app instead of a DownloadWindow so that the engine base points at a closed port.
// The expected notice carries the client's offline reason after the usual prefix.
TEST(CivitaiDownloadAndUse, AStartWhileTheEngineIsOfflineSaysSo) {
    // Nothing listens on the engine's address, and the client knows the engine is down.
    KelmoraApp::Options options;
    options.engineBase = closedPortBase();
    options.clock = std::make_shared<ManualClock>();
    KelmoraApp app(options);
    ContentView view(app.context(), registerModelTools);
    ModelToolsServices& services = *view.findChild<ModelToolsServices*>();
    run(services.civitaiFlow().downloadAndUseTask(result(), loraChoice(std::nullopt)));
    EXPECT_EQ(services.state().civitaiNotice(),
              QString("Download couldn't start: Engine is offline (port 8765)."));
}

// The user's NSFW setting is on while the model's mark is off. A missing base and a missing
// checksum must appear as "" rather than be left out: QJsonObject::value gives Undefined for an
// absent key, and Undefined would not equal QJsonValue("").
TEST(CivitaiDownloadAndUse, SendsTheUsersNSFWChoiceAndEmptyTextsForMissingBaseAndChecksum) {
    DownloadWindow w;
    w.state().settings().setCivitaiNSFW(true);
    // One "downloading" read, then an error, ends the follow-up. Only the request body is checked
    // here.
    w.statuses({downloading(0), QJsonObject{{"status", "error"}}});
    w.download(result(false), loraChoice(std::nullopt));
    const auto posts = w.requestsTo("POST", "/api/civitai/download");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
    EXPECT_EQ(body.value("download_url").toString(), loraChoice(std::nullopt).url);
    EXPECT_EQ(body.value("filename").toString(), "film_grain_style_v12.safetensors");
    EXPECT_EQ(body.value("kind").toString(), "lora");
    EXPECT_EQ(body.value("nsfw"), QJsonValue(true));  // the user's setting, not the model's mark
    EXPECT_EQ(body.value("base"), QJsonValue(""));
    EXPECT_EQ(body.value("sha256"), QJsonValue(""));
}

// Each case reads "downloading" twice and then its last status. That gives three status reads with
// a 2 s sleep between each pair. The error text is the engine's log, or "unknown error" when there
// is none. A full stop is added only when the log does not already end in one, and the
// architecture hint follows.
TEST(CivitaiDownloadAndUse, FollowsEveryTwoSecondsWhileDownloadingAndWordsAnEngineError) {
    struct Case {
        QJsonObject last;
        const char* notice;
    };
    const Case cases[] = {
        {{{"status", "error"}},
         "Download/import failed: unknown error. This model architecture may not be supported."},
        {{{"status", "error"}, {"log", "Checksum mismatch"}},
         "Download/import failed: Checksum mismatch. This model architecture may not be "
         "supported."},
        // The engine's own full stop is not doubled.
        {{{"status", "error"}, {"log", "Cannot save x.safetensors in the models folder."}},
         "Download/import failed: Cannot save x.safetensors in the models folder. This model "
         "architecture may not be supported."},
    };
    for (const Case& c : cases) {
        DownloadWindow w;
        w.statuses({downloading(0), downloading(100), c.last});
        w.download(result(true), loraChoice(QString("SDXL 1.0")));
        EXPECT_EQ(w.notice(), c.notice);
        // Read at the start, then after each 2 s wait until the status stops reading
        // "downloading".
        EXPECT_EQ(w.clock->sleeps(), (QList<std::chrono::milliseconds>{2s, 2s}));
        EXPECT_EQ(w.requestsTo("GET", "/api/civitai/download/status").size(), 3);
        // The lists are read again, but nothing is marked or added.
        EXPECT_GE(w.requestsTo("GET", "/api/dt/models").size(), 2);
        EXPECT_TRUE(w.model().selectedLoras().isEmpty());
        // The model is marked NSFW, yet an error stores no mark.
        EXPECT_TRUE(nsfwMarks().isEmpty());
    }
}

// Every case scripts a single reply, so the first status read already ends the download.
// "cancelled" gets its own sentence. A reply without a status word reads as "idle". A null reply
// gets the sentence with no word in parentheses.
TEST(CivitaiDownloadAndUse, OnlyADoneDownloadCountsACancelledOneAddsAndMarksNothing) {
    struct Case {
        QJsonValue last;
        const char* notice;
    };
    const Case cases[] = {
        {QJsonObject{{"status", "cancelled"}, {"file", "film_grain_style_v12.safetensors"}},
         "Download cancelled — nothing was added."},
        {QJsonObject{{"status", "idle"}}, "Download didn't finish (idle) — nothing was added."},
        {QJsonObject{{"log", "gone"}}, "Download didn't finish (idle) — nothing was added."},
        {QJsonValue(), "Download didn't finish — nothing was added."},
    };
    for (const Case& c : cases) {
        DownloadWindow w;
        w.statuses({c.last});
        w.download(result(true), loraChoice(QString("SDXL 1.0")));
        EXPECT_EQ(w.notice(), c.notice);
        EXPECT_TRUE(w.model().selectedLoras().isEmpty());
        EXPECT_TRUE(nsfwMarks().isEmpty());
    }
}

// The engine's base, when given, outranks Civitai's, and no base at all fits any checkpoint. An
// engine model that is no checkpoint, or a cloud model, never takes the LoRA. When the LoRA is not
// added, the sentence names the base in parentheses, taken from the engine or else from Civitai.
// Where no base is known, it names none.
TEST(CivitaiDownloadAndUse, AFittingLoRAIsAddedOnceAtEightyFiveAndOthersAreOnlyNamed) {
    struct Case {
        const char* why;
        QString selected;
        std::optional<QString> engineBase;  // what the engine reports when done
        std::optional<QString> choiceBase;  // what Civitai said
        bool added;
        const char* notice;
    };
    const QString added =
        "LoRA downloaded and added to the active model: grain.safetensors. Ready "
        "to generate.";
    const Case cases[] = {
        {"fits by Civitai's base", kSDXL, std::nullopt, QString("Pony"), true, ""},
        {"the engine's base wins", kSDXL, QString("SDXL"), QString("SD 1.5"), true, ""},
        {"no base at all fits any checkpoint", kSDXL, std::nullopt, std::nullopt, true, ""},
        {"another family", kSDXL, QString("SD 1.5"), std::nullopt, false,
         "LoRA downloaded: grain.safetensors (SD 1.5). Select a compatible model, then enable it "
         "from Settings → LoRA."},
        {"an engine model that is no checkpoint", "z-image-turbo", std::nullopt, std::nullopt,
         false,
         "LoRA downloaded: grain.safetensors. Select a compatible model, then enable it from "
         "Settings → LoRA."},
        {"a cloud model", "flux-2-pro", std::nullopt, QString("SDXL 1.0"), false,
         "LoRA downloaded: grain.safetensors (SDXL 1.0). Select a compatible model, then enable "
         "it from Settings → LoRA."},
    };
    for (const Case& c : cases) {
        DownloadWindow w;
        w.model().setSelectedModelID(c.selected);
        QJsonObject done{{"status", "done"}, {"file", "grain.safetensors"}, {"kind", "lora"}};
        // The engine's base is inserted only when the case has one, so the choice's base is the
        // only one left to decide.
        if (c.engineBase) done.insert("base", *c.engineBase);
        w.statuses({downloading(0), done});
        w.download(result(), loraChoice(c.choiceBase));
        if (c.added) {
            EXPECT_EQ(w.notice(), added) << c.why;
            // A fitting LoRA enters the selection at weight 0.85. For example, Pony on sd_xl_base
            // fits, because Pony is in the SDXL alias group.
            EXPECT_EQ(w.model().selectedLoras(), (QList<LoRARef>{{"grain.safetensors", 0.85}}))
                << c.why;
        } else {
            EXPECT_EQ(w.notice(), c.notice) << c.why;
            EXPECT_TRUE(w.model().selectedLoras().isEmpty()) << c.why;
        }
    }

    // Downloading it again adds no second entry and keeps the weight the user set.
    DownloadWindow w;
    w.statuses({QJsonObject{{"status", "done"}, {"file", "grain.safetensors"}}});
    w.model().setSelectedLoras({{"other.safetensors", 1.0}, {"grain.safetensors", 0.4}});
    w.download(result(), loraChoice(QString("SDXL 1.0")));
    EXPECT_EQ(w.notice(), added);
    EXPECT_EQ(w.model().selectedLoras(),
              (QList<LoRARef>{{"other.safetensors", 1.0}, {"grain.safetensors", 0.4}}));
}

TEST(CivitaiDownloadAndUse, AProducedCheckpointIsSelectedOnceTheModelListIsReloaded) {
    DownloadWindow w;
    w.statuses({downloading(10), QJsonObject{{"status", "done"},
                                             {"file", "juggernautXL_ragnarok.safetensors"},
                                             {"produced_ckpt", "juggernautxl_ragnarok_f16.ckpt"},
                                             {"kind", "checkpoint"}}});
    QJsonArray models{QJsonObject{{"id", kSDXL}, {"label", "SDXL"}},
                      QJsonObject{{"id", "juggernautxl_ragnarok_f16.ckpt"}, {"label", "Jugg"}}};
    // The reloaded config lists the produced file under the label "Jugg". The displayName check
    // shows the selection was made from this new list.
    w.server.reply("GET", "/api/config", jsonReply(QJsonObject{{"models", models}}));
    w.download(result(), checkpointChoice());
    EXPECT_EQ(w.model().selectedModelID(), "juggernautxl_ragnarok_f16.ckpt");
    ASSERT_TRUE(w.model().selectedModel());
    EXPECT_EQ(w.model().selectedModel()->displayName, "Jugg");
    EXPECT_EQ(w.notice(),
              "Model downloaded, imported and selected: "
              "juggernautxl_ragnarok_f16.ckpt. Ready to generate.");
    const QJsonObject body =
        QJsonDocument::fromJson(w.requestsTo("POST", "/api/civitai/download").first().body)
            .object();
    EXPECT_EQ(body.value("kind").toString(), "checkpoint");
    EXPECT_EQ(body.value("sha256").toString(), "ff00");
    EXPECT_EQ(body.value("base").toString(), "SDXL 1.0");

    // Done without a produced checkpoint: imported, nothing selected.
    DownloadWindow plain;
    plain.statuses({QJsonObject{{"status", "done"}, {"kind", "checkpoint"}}});
    plain.download(result(), checkpointChoice());
    EXPECT_EQ(plain.model().selectedModelID(), kSDXL);
    EXPECT_EQ(plain.notice(),
              "Model downloaded and imported. You can pick it from the model selector.");
}

// The mark "old.ckpt" is stored before the window exists, so the case can show new marks are
// merged with earlier ones rather than replacing them. An NSFW "x.safetensors" adds both itself
// and "x.ckpt".
TEST(CivitaiDownloadAndUse, ANSFWModelMarksTheFileAndItsCheckpointKeepingEarlierMarks) {
    QSettings().setValue(PrivateLock::nsfwModelsKey, QStringList{"old.ckpt"});
    DownloadWindow w;
    QSignalSpy marked(&w.tools(), &ModelToolsState::nsfwMarksChanged);
    QSignalSpy live(&w.state().library(), &LibraryState::nsfwModelsChanged);
    w.statuses({QJsonObject{{"status", "done"}, {"file", "x.safetensors"}}});
    w.download(result(true), loraChoice(QString("SDXL 1.0")));
    EXPECT_EQ(nsfwMarks(), (QStringList{"old.ckpt", "x.ckpt", "x.safetensors"}));
    // Each spy fires once per download, not once per name added.
    EXPECT_EQ(marked.count(), 1);
    // The window's one copy of the marks has them at once, so every list hides them.
    EXPECT_EQ(live.count(), 1);
    EXPECT_EQ(w.state().library().nsfwModels(),
              (NameSet{"old.ckpt", "x.ckpt", "x.safetensors"}));

    // A model Civitai does not mark leaves the marks alone, whatever the user's setting.
    w.state().settings().setCivitaiNSFW(true);
    w.statuses({QJsonObject{{"status", "done"}, {"file", "y.safetensors"}}});
    w.download(result(false), loraChoice(QString("SDXL 1.0")));
    EXPECT_EQ(nsfwMarks(), (QStringList{"old.ckpt", "x.ckpt", "x.safetensors"}));
    EXPECT_EQ(marked.count(), 1);
}
