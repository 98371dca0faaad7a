// The window's imports against the stand-in engine: a checkpoint import that ends "done", one
// that fails, one the engine refuses to start; and what the importer passes on at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "WindowFixture.h"
#include "app/window/ImportFlow.h"
#include "tests/support/Coro.h"
#include "tests/support/LoopbackServer.h"

using namespace kelmora;

namespace {

// Writes `bytes` to `name` inside `dir` and returns the full path. Empty bytes leave an empty
// file, which the "fails while running" case relies on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

}  // namespace

// Each case gets a fresh window, so toasts and the engine's library do not carry over from one
// case to the next. Every case, even the refused one, first shows the "Importing model…" toast.
TEST(ImportFlow, ACheckpointImportReportsOnlyItsOwnOutcome) {
    QTemporaryDir files;
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QString last;
        bool modelListed;
    };
    // Only "My Model.safetensors" should appear in the library, as "my_model.ckpt" (lowercase,
    // space to underscore, .ckpt). The empty file is accepted at the start and then fails during
    // conversion; the .txt file is refused before anything starts.
    const std::vector<Case> cases = {
        {"done", "My Model.safetensors", "weights", "✓ Model added. Pick it from Settings → Model.",
         true},
        {"fails while running", "Empty.safetensors", "", "Model import failed (check the log).",
         false},
        {"refused", "notes.txt", "text",
         "Could not start the import… Unsupported model format: txt", false},
    };
    for (const Case& c : cases) {
        test::WindowFixture w;
        const QString path = writeFile(files, c.file, c.bytes);
        test::run(importflow::importModel(w.context(), path));
        ASSERT_FALSE(w.toasts->shown.isEmpty()) << c.name;
        EXPECT_EQ(w.toasts->shown.first(), "Importing model… (conversion may take a while)");
        EXPECT_EQ(w.toasts->shown.last(), c.last) << c.name;
        bool listed = false;
        // `listed` becomes true if any engine model carries the converted checkpoint name.
        for (const DTModel& m : w.view().engine().dtModels()) listed |= m.ckpt == "my_model.ckpt";
        EXPECT_EQ(listed, c.modelListed) << c.name;
        // An added model is one the pickers offer, as the toast says.
        EXPECT_EQ(w.view().model().effectiveCatalog().model("my_model.ckpt").has_value(),
                  c.modelListed)
            << c.name;
        // A refused start is not followed: no import status was ever read.
        if (QString(c.name) == "refused") {
            // A refused import must leave the engine with no import status, because none was ever
            // read.
            EXPECT_FALSE(w.view().engine().importStatus());
        }
    }
}

// Both imports share one window, so the second must report its own refusal rather than the first
// import's "done".
TEST(ImportFlow, AnEarlierImportsDoneDoesNotCountForALaterRefusedOne) {
    QTemporaryDir files;
    test::WindowFixture w;
    test::run(importflow::importModel(w.context(), writeFile(files, "a.ckpt", "weights")));
    ASSERT_EQ(w.toasts->shown.last(), "✓ Model added. Pick it from Settings → Model.");
    test::run(importflow::importModel(w.context(), writeFile(files, "b.txt", "weights")));
    EXPECT_TRUE(w.toasts->shown.last().startsWith("Could not start the import…"));
}

// Each case has its own scripted server and app, so the status replies of one case cannot reach
// the next.
TEST(ImportFlow, DoneIsASuccessEvenWhenRunningWasNeverSeen) {
    // A quick engine converts the file before the first status read.
    struct Case {
        const char* name;
        QList<test::ScriptedReply> statuses;
        QString last;
    };
    const QString added = QStringLiteral("✓ Model added. Pick it from Settings → Model.");
    const QString failed = QStringLiteral("Model import failed (check the log).");
    // Status replies are given in order, one per read. "done" counts as success whether or not
    // "running" came first, while "error" or a null status ends in failure.
    const QList<Case> cases{
        {"done at once", {{.status = 200, .body = R"({"status":"done","log":""})"}}, added},
        {"running, then done",
         {{.status = 200, .body = R"({"status":"running","log":""})"},
          {.status = 200, .body = R"({"status":"done","log":""})"}},
         added},
        {"error at once", {{.status = 200, .body = R"({"status":"error","log":""})"}}, failed},
        {"no status", {{.status = 200, .body = "null"}}, failed},
    };
    QTemporaryDir files;
    for (const Case& c : cases) {
        test::LoopbackServer server;
        server.reply("POST", "/api/dt/models/import", {.status = 200, .body = "{}"});
        server.replies("GET", "/api/dt/models/import/status", c.statuses);
        // This is written before the app is built, so the app starts with it already set.
        QSettings().setValue(QStringLiteral("didOnboardV1"), true);
        KelmoraApp::Options options;
        options.engineBase = QUrl(server.baseUrl());
        options.clock = std::make_shared<test::ManualClock>();
        options.version = QStringLiteral("0.1.0");
        KelmoraApp app(options);
        // Records the toasts of this app, which is built here rather than taken from
        // `WindowFixture`.
        test::ToastRecorder toasts(app.window().contentView().state().toast());
        test::run(importflow::importModel(app.window().contentView().windowContext(),
                                          writeFile(files, "Quick.safetensors", "weights")));
        ASSERT_FALSE(toasts.shown.isEmpty()) << c.name;
        EXPECT_EQ(toasts.shown.last(), c.last) << c.name;
    }
}

// `acceptable` passes a regular file, or a link to one. It rejects a directory, a named pipe, a
// bare relative name, a missing path and an empty string.
TEST(ImportFlow, OnlyExistingRegularFilesArePassedOn) {
    QTemporaryDir dir;
    const QString file = writeFile(dir, "photo.png", "x");
    const QString link = dir.filePath("link.png");
    QFile::link(file, link);
    const QString fifo = dir.filePath("pipe");
    // Makes a named pipe, which exists but is not a regular file. Its permissions are 0600.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        bool ok;
    };
    const std::vector<Case> cases = {
        {file, true},       {link, true},         {dir.path(), false},
        {fifo, false},      {"photo.png", false}, {dir.filePath("missing.png"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importflow::acceptable(c.path), c.ok) << c.path.toStdString();

    test::WindowFixture w;
    // A directory is not taken as the init image.
    importflow::finish(w.context(), ImportKind::initImage, dir.path());
    EXPECT_FALSE(w.view().model().initImagePath());
    // A file that holds no picture, whatever its name, is turned away, and the toast says so.
    importflow::finish(w.context(), ImportKind::initImage, file);
    EXPECT_FALSE(w.view().model().initImagePath());
    EXPECT_EQ(w.toasts->shown.last(), importflow::notAnImageText(file));
    const QString picture = dir.filePath("picture.png");
    // A real 4×4 picture, saved as PNG because of the ".png" suffix, is accepted and becomes the
    // init image.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    importflow::finish(w.context(), ImportKind::initImage, picture);
    EXPECT_EQ(w.view().model().initImagePath(), picture);
}

// A LoRA file named like one the library holds (letter case aside) is not imported over it:
// the one there stays, and the toast says why.
TEST(ImportFlow, ALoRANamedLikeOneInTheLibraryIsNotImportedOverIt) {
    // Two directories keep the second source file apart from the first, though their names differ
    // only in case.
    QTemporaryDir first, second;
    test::WindowFixture w;
    test::run(
        importflow::importLoRA(w.context(), writeFile(first, "grain_xl.safetensors", "weights")));
    ASSERT_TRUE(w.toasts->shown.last().startsWith("✓ LoRA added"))
        << w.toasts->shown.last().toStdString();
    // Refreshes the LoRA list, then returns the size in MB of the entry whose name matches
    // ignoring case, or none if there is no match.
    const auto sizeHeld = [&]() -> std::optional<int> {
        test::run(w.view().engine().refreshLoras());
        for (const LoRAFile& l : w.view().engine().loras())
            if (l.file.compare("grain_xl.safetensors", Qt::CaseInsensitive) == 0) return l.sizeMB;
        return std::nullopt;
    };
    const std::optional<int> before = sizeHeld();
    ASSERT_TRUE(before);
    // The first file is 7 bytes, under 5 MB, while the second is 5 << 20 = 5,242,880 bytes. If the
    // library entry were replaced, its size would change.
    ASSERT_LT(*before, 5);

    const QString larger = writeFile(second, "Grain_XL.safetensors", QByteArray(5 << 20, 'x'));
    test::run(importflow::importLoRA(w.context(), larger));
    EXPECT_EQ(w.toasts->shown.last(), importflow::loraNameTakenText("grain_xl.safetensors"));
    EXPECT_EQ(sizeHeld(), before);
    // The refused source file is left where it was.
    EXPECT_TRUE(QFile::exists(larger));
}

// A second model file whose name the engine files like a model in the library (letter case,
// spaces and punctuation aside) is not imported over it; a new name still imports.
TEST(ImportFlow, AModelNamedLikeOneInTheLibraryIsNotImportedOverIt) {
    QTemporaryDir first, second;
    test::WindowFixture w;
    test::run(
        importflow::importModel(w.context(), writeFile(first, "Dup Model.safetensors", "weights")));
    ASSERT_EQ(w.toasts->shown.last(), "✓ Model added. Pick it from Settings → Model.");
    // "Dup Model.safetensors" is held by the engine as models/checkpoints/dup_model.ckpt.
    const QString held = QDir(w.engine.dataDir()).filePath("models/checkpoints/dup_model.ckpt");
    ASSERT_TRUE(QFile::exists(held));
    const QDateTime writtenAt = QFileInfo(held).lastModified();
    // Moving the file time back 60 seconds means a rewrite in the same second would still show as
    // a newer time.
    QFile(held).setFileTime(writtenAt.addSecs(-60), QFileDevice::FileModificationTime);
    const QDateTime before = QFileInfo(held).lastModified();

    // Both names read like "dup_model" once case, dash and extension are set aside. Each is turned
    // away with a toast naming the held model's label, and the held file stays untouched.
    for (const QString taken : {"dup_model.ckpt", "DUP-MODEL.safetensors"}) {
        SCOPED_TRACE(taken.toStdString());
        test::run(importflow::importModel(w.context(), writeFile(second, taken, "other")));
        EXPECT_EQ(w.toasts->shown.last(), importflow::modelNameTakenText("Dup Model"));
        EXPECT_EQ(QFileInfo(held).lastModified(), before);
    }
    // "Dup Model 2" reads differently, so it imports.
    test::run(importflow::importModel(w.context(), writeFile(second, "Dup Model 2.ckpt", "x")));
    EXPECT_EQ(w.toasts->shown.last(), "✓ Model added. Pick it from Settings → Model.");
}

// `DTModel::named` returns the label of a downloaded model whose checkpoint name reads like
// `name`, ignoring case, spaces and punctuation. For example, "sd v1.5 f16" matches
// "sd_v1.5_f16.ckpt" and gives "Stable Diffusion v1.5". "flux_schnell" matches nothing because
// that model is not downloaded, and "---" matches nothing either.
TEST(DTModelNames, ANameIsTakenByADownloadedModelThatReadsTheSame) {
    const auto model = [](QString ckpt, QString label, bool downloaded) {
        DTModel m;
        m.ckpt = std::move(ckpt);
        m.label = std::move(label);
        m.downloaded = downloaded;
        return m;
    };
    const QList<DTModel> library{model("dup_model.ckpt", "Dup Model", true),
                                 model("sd_v1.5_f16.ckpt", "Stable Diffusion v1.5", true),
                                 model("flux_schnell.ckpt", "FLUX.1 schnell", false)};
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"dup_model", "Dup Model"},
        {"Dup-Model", "Dup Model"},
        {"sd v1.5 f16", "Stable Diffusion v1.5"},
        {"flux_schnell", std::nullopt},  // not downloaded: nothing of it is on disk
        {"Dup Model 2", std::nullopt},
        {"---", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DTModel::named(library, name), expected);
    }
}
