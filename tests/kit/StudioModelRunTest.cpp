// The studio model's generation run: the request it builds, the busy-engine wait, the wording
// of every failure, and the history, derived images and recent items it serves.

#include <QFile>

#include "Coro.h"
#include "StudioModelFixture.h"
#include "TestFiles.h"

using namespace kelmora;
using namespace kelmora::test;
using namespace std::chrono_literals;

// StudioModel::friendly turns each ProviderError into one sentence. A server error with code 499
// always reads as a cancellation, whatever its message. Every other sentence gets its own full
// stop appended, even when the provider's text already ends in punctuation.
TEST(StudioModelWording, OneSentencePerFailure) {
    const std::pair<ProviderError, QString> cases[] = {
        {ProviderError::missingAPIKey("openai"), "Missing API key: openai. Add it in Settings."},
        {ProviderError::invalidAPIKey("bfl"), "Invalid API key: bfl."},
        {ProviderError::rateLimited(12), "Rate limit reached — try again shortly."},
        {ProviderError::contentRejected("no image returned (text-only/safety refusal)"),
         "Content rejected: no image returned (text-only/safety refusal)."},
        {ProviderError::server(499, "anything"), "Generation cancelled."},
        {ProviderError::server(500, "down"), "Provider error (500): down."},
        // The sentence closes with its own full stop, whatever the service's text ends with.
        {ProviderError::server(0, "ends."), "Provider error (0): ends.."},
        {ProviderError::server(503, "still loading..."), "Provider error (503): still loading...."},
        {ProviderError::server(503, "still loading…"), "Provider error (503): still loading…."},
        {ProviderError::server(400, "Is the size right?"),
         "Provider error (400): Is the size right?."},
        {ProviderError::network("Host unreachable."), "Network error: Host unreachable.."},
        {ProviderError::contentRejected("blocked by policy!"),
         "Content rejected: blocked by policy!."},
        {ProviderError::invalidAPIKey("bfl."), "Invalid API key: bfl.."},
        {ProviderError::unsupported("model:x."), "Not supported: model:x.."},
        {ProviderError::network("timed out"), "Network error: timed out."},
        {ProviderError::unsupported("model:x"), "Not supported: model:x."},
    };
    // The structured binding iterates the table; a mismatch reports both sentences through
    // EXPECT_EQ.
    for (const auto& [error, sentence] : cases) EXPECT_EQ(StudioModel::friendly(error), sentence);
    // A rate limit built without an argument still uses the spaced em dash (U+2014) of the
    // sentence above. So the wording does not depend on whether a retry delay was given.
    EXPECT_TRUE(StudioModel::friendly(ProviderError::rateLimited()).contains(u" \u2014 "));
}

// parseSeed accepts an optional leading + or -, followed by at least one ASCII digit, within the
// qint64 range. Both extremes are accepted, and leading zeros are read as decimal. Anything else
// yields std::nullopt: a bare sign, any whitespace (including a trailing newline, NBSP or U+2028),
// trailing letters, a 0x prefix, 20 digits that overflow, or non-ASCII digits.
TEST(StudioModelSeed, OnlySignAndDigitsWithin64Bits) {
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {"42", 42},
        {"+42", 42},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", Q_INT64_C(9223372036854775807)},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {" 42", std::nullopt},
        {"42 ", std::nullopt},
        {"4 2", std::nullopt},
        {"42\n", std::nullopt},
        {"42\r\n", std::nullopt},
        {"\n42", std::nullopt},
        {"42\t", std::nullopt},
        {QString::fromUtf8("42\u00a0"), std::nullopt},
        {QString("42") + QChar(0x2028), std::nullopt},
        {"42abc", std::nullopt},
        {"0x10", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {QString::fromUtf8("٤٢"), std::nullopt},  // digits, but not ASCII ones
    };
    // Streaming the input text makes a failing row name the seed text it was given.
    for (const auto& [text, seed] : cases)
        EXPECT_EQ(StudioModel::parseSeed(text), seed) << text.toStdString();
}

// makeRequest always fills model id, prompt, project and size. Every optional member stays absent
// until its setter has given it a meaningful value.
TEST_F(StudioModelFixture, RequestCarriesOnlyTheSettingsThatAreSet) {
    auto studio = newStudio();
    // The fixture's default selection is the first local model, so the request below is expected
    // to name "l1".
    const ModelInfo m = *studio->selectedModel();

    GenerationRequest bare = studio->makeRequest(m);
    EXPECT_EQ(bare.modelID, "l1");
    EXPECT_EQ(bare.prompt, "");
    EXPECT_EQ(bare.project, "Genel");
    EXPECT_EQ(bare.width, 1024);
    // On a fresh studio every optional member is empty, even though steps and guidance hold 0
    // internally. Zero therefore means "not set" for them.
    EXPECT_FALSE(bare.negativePrompt || bare.steps || bare.guidance || bare.seed ||
                 bare.initImagePath || bare.strength || bare.loras || bare.scheduler ||
                 bare.dtSampler || bare.autoDetail);

    // A guidance of -1 is treated like the default 0 and leaves guidance absent, whereas 0.1 below
    // is carried.
    studio->setGuidance(-1);
    EXPECT_FALSE(studio->makeRequest(m).guidance);

    // From here every optional setting is given a value. A steps value of 1 and a negative seed
    // text are included to show that small and signed values pass through unchanged.
    studio->setPrompt("a fox");
    studio->setNegativePrompt("blur");
    studio->setWidth(832);
    studio->setHeight(1216);
    studio->setSteps(1);
    studio->setGuidance(0.1);
    studio->setSeedText("-7");
    studio->setSelectedProject("Orman");
    studio->setInitImagePath(QString());  // present but empty still counts
    studio->setStrength(0.3);
    studio->setSelectedLoras({{"a.safetensors", 0.5}});
    studio->setScheduler("euler");
    studio->setDtSampler(3);
    studio->setAutoDetail(true);

    // Each field below comes straight from the setters above. The seed is the parsed value of
    // "-7", not the text.
    const GenerationRequest full = studio->makeRequest(m);
    EXPECT_EQ(full.prompt, "a fox");
    EXPECT_EQ(full.negativePrompt, QString("blur"));
    EXPECT_EQ(full.width, 832);
    EXPECT_EQ(full.height, 1216);
    EXPECT_EQ(full.steps, 1);
    EXPECT_EQ(full.guidance, 0.1);
    EXPECT_EQ(full.seed, -7);
    EXPECT_EQ(full.project, "Orman");
    EXPECT_EQ(full.initImagePath, QString());
    EXPECT_EQ(full.strength, 0.3);
    EXPECT_EQ(full.loras, (QList<LoRARef>{{"a.safetensors", 0.5}}));
    EXPECT_EQ(full.scheduler, QString("euler"));
    EXPECT_EQ(full.dtSampler, 3);
    EXPECT_TRUE(full.autoDetail);
}

// Both an empty id and an id missing from the catalogue stop generate() before any work. The
// earlier error is replaced by a sentence that names the unknown id in parentheses when there is
// one.
TEST_F(StudioModelFixture, NoUsableModelChangesNothingButTheError) {
    const std::pair<QString, QString> cases[] = {
        {"", "No usable model selected."},
        {"ghost", "No usable model selected (ghost)."},
    };
    for (const auto& [id, sentence] : cases) {
        auto studio = newStudio();
        studio->setLastError(QString("earlier"));
        studio->setSelectedModelID(id);
        // SignalCount tallies emissions of the signal. A count of 0 shows the generating flag was
        // never toggled.
        SignalCount generating(studio.get(), &StudioModel::isGeneratingChanged);
        run(studio->generate());
        EXPECT_EQ(studio->lastError(), sentence);
        EXPECT_EQ(generating.count, 0);
        // No request reached the provider, so nothing was sent for an unusable model.
        EXPECT_TRUE(local->requests.isEmpty());
    }
}

// A successful run clears the earlier error and resets both busy flags. It also refreshes, so the
// new image is in the history and its project appears in the project list.
TEST_F(StudioModelFixture, SuccessStoresTheImageAndRefreshes) {
    auto studio = newStudio();
    studio->setSelectedProject("Deniz");
    studio->setLastError(QString("earlier"));
    studio->setPrompt("waves");
    run(studio->generate());

    EXPECT_FALSE(studio->lastError());
    EXPECT_FALSE(studio->isGenerating());
    EXPECT_FALSE(studio->isQueued());
    ASSERT_EQ(studio->history().size(), 1);
    EXPECT_EQ(studio->history()[0].prompt, "waves");
    EXPECT_TRUE(studio->projects().contains("Deniz"));
    // imageURL resolves the stored entry to a path inside the project folder. The bytes there are
    // exactly the PNG the scripted provider returned.
    const auto path = studio->imageURL(studio->history()[0]);
    ASSERT_TRUE(path);
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kStudioPng);
}

// When the local engine answers with a rate limit, the run waits 3000 ms and resends the request
// it built first. It never rebuilds from current settings. For example, 2 busy answers give 3
// attempts and 2 waits; an engine that stays busy is abandoned after 201 attempts, i.e. 200 waits,
// with the rate-limit sentence.
TEST_F(StudioModelFixture, BusyEngineWaitsAndRetriesTheSameRequest) {
    struct Case {
        const char* name;
        int busyAnswers;
        int attempts;
        std::optional<QString> error;
        int historySize;
    };
    const Case cases[] = {
        {"busy twice, then an image", 2, 3, std::nullopt, 1},
        {"always busy", 1000, 201, QString("Rate limit reached — try again shortly."), 0},
    };
    for (const Case& c : cases) {
        // The provider's log and script persist across cases, so both are cleared. The script is
        // then loaded with the case's number of busy answers.
        local->requests.clear();
        local->script.clear();
        for (int i = 0; i < c.busyAnswers; ++i)
            local->script.push_back(ProviderError::rateLimited(1));
        // A fresh ManualClock per case keeps the recorded sleeps from mixing between cases.
        clock = std::make_shared<ManualClock>();
        auto studio = newStudio();
        studio->setPrompt("first");

        QList<bool> queuedAtSleep;
        // The hook runs at each wait. It records that the studio is both queued and generating,
        // then changes the prompt, which must not leak into the retries checked below.
        clock->onSleep = [&](auto) {
            queuedAtSleep.append(studio->isQueued() && studio->isGenerating());
            studio->setPrompt("changed while waiting");
        };
        SignalCount queued(studio.get(), &StudioModel::isQueuedChanged);
        run(studio->generate());

        EXPECT_EQ(local->requests.size(), c.attempts) << c.name;
        for (const GenerationRequest& r : local->requests) EXPECT_EQ(r.prompt, "first");
        // Exactly one wait separates consecutive attempts, so the number of sleeps is one less
        // than the number of requests.
        EXPECT_EQ(clock->sleeps().size(), c.attempts - 1) << c.name;
        // Each wait lasts 3000 ms even though the scripted error carries a retry-after of 1.
        for (auto s : clock->sleeps()) EXPECT_EQ(s, 3000ms);
        EXPECT_EQ(queuedAtSleep, QList<bool>(c.attempts - 1, true)) << c.name;
        EXPECT_EQ(queued.count, 2) << c.name;  // on at the first wait, off at the end
        EXPECT_FALSE(studio->isQueued());
        EXPECT_FALSE(studio->isGenerating());
        EXPECT_EQ(studio->lastError(), c.error) << c.name;
        EXPECT_EQ(studio->history().size(), c.historySize) << c.name;
    }
}

// A failed run sets the worded error and clears the generating flag without refreshing. A rate
// limit from the cloud provider is not retried, and the queued flag never changes.
TEST_F(StudioModelFixture, FailuresAreWordedAndLeaveTheHistoryAlone) {
    struct Case {
        const char* name;
        QString model;
        ProviderError error;
        QString sentence;
    };
    const Case cases[] = {
        {"a cloud rate limit is not retried", "c1", ProviderError::rateLimited(),
         "Rate limit reached — try again shortly."},
        {"a cancelled engine run", "l1", ProviderError::server(499, "Generation cancelled by user"),
         "Generation cancelled."},
        {"a server error", "l2", ProviderError::server(500, "out of memory"),
         "Provider error (500): out of memory."},
    };
    for (const Case& c : cases) {
        auto studio = newStudio();
        studio->setSelectedModelID(c.model);
        // A first, successful run fills the history so the check below can prove that a failure
        // leaves it exactly as it was.
        run(studio->generate());  // one image in the history
        ASSERT_EQ(studio->history().size(), 1);
        // This snapshot is compared with the history after the failing run.
        const auto before = studio->history();
        // An image written meanwhile shows up only at the next refresh.
        studio->service().registerImage("Genel", "other.png", 8, 8, "x", "tool",
                                        QDateTime::currentDateTimeUtc());

        // Clearing both logs makes the count below cover only the failing run.
        cloud->requests.clear();
        local->requests.clear();
        (c.model.startsWith('c') ? cloud : local)->script.push_back(c.error);
        SignalCount queued(studio.get(), &StudioModel::isQueuedChanged);
        run(studio->generate());

        // Exactly one request was sent in total, which is how the test proves the cloud rate limit
        // was not retried.
        EXPECT_EQ(cloud->requests.size() + local->requests.size(), 1) << c.name;
        EXPECT_EQ(queued.count, 0) << c.name;
        EXPECT_EQ(studio->lastError(), c.sentence) << c.name;
        EXPECT_FALSE(studio->isGenerating());
        EXPECT_EQ(studio->history(), before) << c.name;
        // Only an explicit refresh picks up other.png, bringing the history to 2 entries.
        run(studio->refresh());
        EXPECT_EQ(studio->history().size(), 2) << c.name;
        // The library root is emptied and recreated, so the next case starts with no projects or
        // images.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
    }
}

// When the project path exists as a plain file, saving fails. The error is wrapped as "Generation
// failed: …" ending with a full stop.
TEST_F(StudioModelFixture, AFileErrorIsASentenceToo) {
    // The project "folder" is a file, so the image cannot be saved.
    writeAll(root.filePath("Blocked"), "not a folder");
    auto studio = newStudio();
    studio->setSelectedModelID("c1");
    studio->setSelectedProject("Blocked");
    run(studio->generate());
    ASSERT_TRUE(studio->lastError());
    // Only the prefix and the final full stop are pinned down, because the rest of the text comes
    // from the file system.
    EXPECT_TRUE(studio->lastError()->startsWith("Generation failed: "))
        << studio->lastError()->toStdString();
    EXPECT_TRUE(studio->lastError()->endsWith("."));
    EXPECT_FALSE(studio->isGenerating());
}

// A cloud image whose project history cannot be read is kept in the project folder, the
// history is left as it was, and the run says exactly that instead of "Generation failed".
TEST_F(StudioModelFixture, ACloudImageThatCannotBeListedIsKeptAndSaidSo) {
    // The manifest is truncated JSON, so the project's history cannot be read while the image file
    // itself can still be written.
    auto studio = newStudio();
    studio->setSelectedModelID("c1");
    studio->setSelectedProject("Orman");
    const QByteArray broken = "[{\"id\": \"half";
    writeAll(root.filePath("Orman/manifest.json"), broken);

    run(studio->generate());

    // Exactly one PNG in the folder, holding the provider's bytes, shows the image was saved
    // despite the unreadable manifest.
    const QStringList pictures = QDir(root.filePath("Orman")).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(pictures.size(), 1) << "the paid image is kept";
    EXPECT_EQ(readAll(root.filePath("Orman/" + pictures.first())), kStudioPng);
    // The broken manifest is left byte for byte and not overwritten with a fresh list.
    EXPECT_EQ(readAll(root.filePath("Orman/manifest.json")), broken);
    // The sentence names the project and the generated file name in curly quotes. value_or("none")
    // makes an absent error fail visibly.
    EXPECT_EQ(studio->lastError().value_or("none"),
              QStringLiteral("The image was saved in “Orman” as “") + pictures.first() +
                  QStringLiteral("”, but it is not in the project's history: its manifest.json "
                                 "cannot be read."));
    EXPECT_FALSE(studio->isGenerating());
}

// refresh lists the project folders plus the default "Genel" and loads the selected project's
// history. A second refresh with nothing changed emits neither signal again.
TEST_F(StudioModelFixture, RefreshReadsProjectsAndTheSelectedHistory) {
    auto studio = newStudio();
    QDir(root.path()).mkpath("Orman");
    studio->service().registerImage("Orman", "a.png", 8, 8, "a", "tool",
                                    QDateTime::currentDateTimeUtc());
    // The counters are attached before the selection change, so they cover both refreshes.
    SignalCount history(studio.get(), &StudioModel::historyChanged);
    SignalCount projects(studio.get(), &StudioModel::projectsChanged);
    studio->setSelectedProject("Orman");
    run(studio->refresh());
    run(studio->refresh());
    EXPECT_EQ(studio->projects(), (QStringList{"Genel", "Orman"}));
    EXPECT_EQ(studio->history().size(), 1);
    // One emission each across two refreshes shows that unchanged results do not notify.
    EXPECT_EQ(history.count, 1);
    EXPECT_EQ(projects.count, 1);

    // A damaged manifest reads as an empty history, without an error.
    writeAll(root.filePath("Orman/manifest.json"), "{not json");
    // An unparsable manifest reads as an empty history, and lastError stays empty.
    run(studio->refresh());
    EXPECT_TRUE(studio->history().isEmpty());
    EXPECT_FALSE(studio->lastError());
}

// registerDerived records a file that already exists in the selected project. The entry gets
// "tool" as model and provider, seed 0 and the injected clock's time.
TEST_F(StudioModelFixture, DerivedImagesGoIntoTheSelectedProject) {
    auto studio = newStudio();
    // A blank project name falls back to the default project "Genel".
    studio->setSelectedProject("   ");  // blank: the default project
    writeAll(root.filePath("Genel/upscaled.png"), kStudioPng);
    // The clock is moved forward so the check on createdAt proves the time comes from the injected
    // clock.
    clock->advance(1h);

    const auto entry = run(studio->registerDerived("upscaled.png", 2048, 1536, "Upscale 2x"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->project, "Genel");
    EXPECT_EQ(entry->prompt, "Upscale 2x");
    EXPECT_EQ(entry->modelID, "tool");
    EXPECT_EQ(entry->providerID, "tool");
    EXPECT_EQ(entry->width, 2048);
    EXPECT_EQ(entry->seed, 0);
    EXPECT_EQ(entry->createdAt, clock->now());
    ASSERT_FALSE(studio->history().isEmpty());
    // The new entry heads the selected project's history, so the refresh sorts it first.
    EXPECT_EQ(studio->history().first(), *entry);
    EXPECT_EQ(studio->imageURL(*entry), root.filePath("Genel/upscaled.png"));

    // A name that would leave the folder is refused quietly.
    EXPECT_FALSE(run(studio->registerDerived("../escape.png", 1, 1, "x")));
    EXPECT_FALSE(studio->lastError());
    EXPECT_EQ(studio->history().size(), 1);
    // imageURL also refuses a stored entry whose file name climbs out of the project folder.
    StoredGeneration outside;
    outside.file = "../../etc/passwd";
    outside.project = "Genel";
    EXPECT_FALSE(studio->imageURL(outside));
}

// This overload takes the project explicitly. The entry lands in that project's manifest, and the
// selected project's history is left alone.
TEST_F(StudioModelFixture, DerivedImageOfAnotherProjectGoesIntoThatProject) {
    // A tool that finishes after the user switched projects records its image beside its
    // source, not in the project now selected.
    auto studio = newStudio();
    QDir(root.path()).mkpath("Orman");
    QDir(root.path()).mkpath("Deniz");
    writeAll(root.filePath("Orman/nobg_ABC123.png"), kStudioPng);
    studio->setSelectedProject("Deniz");

    const auto entry =
        run(studio->registerDerived("Orman", "nobg_ABC123.png", 640, 480, "No background"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->project, "Orman");
    EXPECT_EQ(studio->imageURL(*entry), root.filePath("Orman/nobg_ABC123.png"));
    // The service's per-project history shows the entry in "Orman" and nothing in "Deniz".
    EXPECT_EQ(studio->service().history(QString("Orman")).first(), *entry);
    EXPECT_TRUE(studio->service().history(QString("Deniz")).isEmpty());
    EXPECT_TRUE(studio->history().isEmpty());  // the selected project's history is unchanged

    // A project without a folder is not made up.
    EXPECT_FALSE(run(studio->registerDerived("Yok", "nobg_ABC123.png", 1, 1, "x")));
}

// recents merges entries across the projects known at the last refresh, newest first, capped by
// the limit. Equal times keep project order (A before B). A project named explicitly is read
// directly even if it was created after the refresh, and a missing project yields nothing.
TEST_F(StudioModelFixture, RecentsAcrossTheKnownProjects) {
    // A fixed timestamp makes the ordering depend only on the offsets added below.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    auto studio = newStudio();
    const auto& svc = studio->service();
    for (const char* p : {"A", "B"}) QDir(root.path()).mkpath(p);
    svc.registerImage("A", "a1.png", 8, 8, "a1", "tool", t0);
    svc.registerImage("B", "b1.png", 8, 8, "b1", "tool", t0.addSecs(10));
    svc.registerImage("A", "a2.png", 8, 8, "a2", "tool", t0.addSecs(20));
    svc.registerImage("B", "b2.png", 8, 8, "b2", "tool", t0.addSecs(20));
    run(studio->refresh());
    // Made after the refresh: not searched until the next one.
    QDir(root.path()).mkpath("C");
    svc.registerImage("C", "c1.png", 8, 8, "c1", "tool", t0.addSecs(99));

    // The helper reduces entries to their prompts so each case compares a short list.
    auto prompts = [](const QList<StoredGeneration>& list) {
        QStringList out;
        for (const auto& e : list) out << e.prompt;
        return out;
    };
    struct Case {
        std::optional<QString> project;
        qint64 limit;
        QStringList expected;
    };
    const Case cases[] = {
        {std::nullopt, 10, {"a2", "b2", "b1", "a1"}},  // equal times keep project order
        {std::nullopt, 2, {"a2", "b2"}},
        {std::nullopt, 0, {}},
        {QString("B"), 10, {"b2", "b1"}},
        {QString("B"), 1, {"b2"}},
        {QString("C"), 5, {"c1"}},
        {QString("Nowhere"), 5, {}},
    };
    // A failing case prints its project (or "(all)") and limit.
    for (const Case& c : cases)
        EXPECT_EQ(prompts(run(studio->recents(c.project, c.limit))), c.expected)
            << c.project.value_or("(all)").toStdString() << " " << c.limit;

    // With B's manifest damaged, asking for B returns nothing. The merged list skips B instead of
    // failing as a whole.
    writeAll(root.filePath("B/manifest.json"), "[oops");
    EXPECT_TRUE(run(studio->recents(QString("B"), 5)).isEmpty());
    EXPECT_EQ(prompts(run(studio->recents(std::nullopt, 10))), (QStringList{"a2", "a1"}));
}

// When the studio is destroyed during a busy-engine wait, the run ends without another request and
// without touching the destroyed object.
TEST_F(StudioModelFixture, ARunThatOutlivesTheModelStopsQuietly) {
    local->script.push_back(ProviderError::rateLimited());
    auto studio = newStudio();
    // The hook drops the last reference while generate() is suspended in its sleep.
    clock->onSleep = [&](auto) { studio.reset(); };
    run(studio->generate());
    EXPECT_FALSE(studio);
    EXPECT_EQ(local->requests.size(), 1);
}

// "Network error: Connection refused." under the canvas says the engine could not be reached;
// once the engine answers again it is stale and goes. Every other error stays until the next run.
TEST_F(StudioModelFixture, AnErrorOfAnUnreachableEngineGoesWhenTheEngineAnswers) {
    // engineAnswered clears the error only when it is a network error from a local model's run. A
    // server error from the engine, or a network error on a cloud model, stays.
    struct Case {
        const char* name;
        QString model;
        ProviderError error;
        bool goes;
    };
    const Case cases[] = {
        {"local model, engine unreachable", "l1", ProviderError::network("Connection refused"),
         true},
        {"local model, engine error", "l1", ProviderError::server(500, "out of memory"), false},
        {"cloud model, network down", "c1", ProviderError::network("Host not found"), false},
    };
    for (const Case& c : cases) {
        auto studio = newStudio();
        studio->setSelectedModelID(c.model);
        (c.model.startsWith('c') ? cloud : local)->script.push_back(c.error);
        run(studio->generate());
        // The expected sentence is built by friendly itself, so this test checks clearing and not
        // wording.
        const QString sentence = StudioModel::friendly(c.error);
        ASSERT_EQ(studio->lastError(), sentence) << c.name;
        studio->engineAnswered();
        if (c.goes)
            EXPECT_EQ(studio->lastError(), std::nullopt) << c.name;
        else
            EXPECT_EQ(studio->lastError(), sentence) << c.name;
    }

    // An error set after the unreachable one is not stale when the engine answers.
    auto studio = newStudio();
    studio->setSelectedModelID("l1");
    local->script.push_back(ProviderError::network("Connection refused"));
    run(studio->generate());
    // A later error replaces the unreachable-engine one. engineAnswered then leaves it, so only
    // the stale error is ever cleared.
    studio->setLastError(QStringLiteral("Something else."));
    studio->engineAnswered();
    EXPECT_EQ(studio->lastError(), QStringLiteral("Something else."));
}
