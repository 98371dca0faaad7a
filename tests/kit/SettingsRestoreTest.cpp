// A run that borrows the studio model's settings puts back only what it set itself: what the user
// changes while the run waits stays the user's, also when the run sets it again afterwards; the
// run's own changes (and whatever they set off at once) always come back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "kit/GenerationService.h"
#include "kit/ProviderRegistry.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"

using namespace kelmora;

namespace {

struct LentSettings {
    QString prompt;
    int width = 0;
    bool operator==(const LentSettings&) const = default;
    friend void PrintTo(const LentSettings& s, std::ostream* os) {
        *os << '"' << s.prompt.toStdString() << "\" at width " << s.width;
    }
    static const QList<BorrowedSetting<LentSettings>>& settings() {
        static const QList<BorrowedSetting<LentSettings>> all{
            borrowed(&LentSettings::prompt, &StudioModel::prompt, &StudioModel::setPrompt,
                     &StudioModel::promptChanged),
            borrowed(&LentSettings::width, &StudioModel::width, &StudioModel::setWidth,
                     &StudioModel::widthChanged),
        };
        return all;
    }
};

std::shared_ptr<StudioModel> lendingModel() {
    auto registry =
        std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, nullptr);
    return std::make_shared<StudioModel>(GenerationService(registry, GenerationStore(QString())),
                                         nullptr);
}

}  // namespace

TEST(SettingsRestore, PutsBackOnlyWhatTheUserHasNotChangedSinceTheRunSetIt) {
    // The run sets prompt "scene" and width 512, waits for its image (when the user may act),
    // then perhaps sets the next image's settings and waits again.
    using Step = std::function<void(StudioModel&)>;
    struct Case {
        const char* name;
        Step whileWaiting;       // what the user does during the first image
        Step nextImage;          // the run's own settings for a second image (none: no second)
        Step whileWaitingAgain;  // what the user does during the second image
        LentSettings after;
    };
    const Step nothing;
    const Step typed = [](StudioModel& m) { m.setPrompt("typed meanwhile"); };
    const Step resized = [](StudioModel& m) { m.setWidth(640); };
    const Step nextScene = [](StudioModel& m) { m.setPrompt("second scene"); };
    const Case cases[] = {
        {"nothing changed by the user", nothing, nothing, nothing, {"mine", 96}},
        {"the prompt typed meanwhile stays", typed, nothing, nothing, {"typed meanwhile", 96}},
        {"a size chosen meanwhile stays", resized, nothing, nothing, {"mine", 640}},
        {"typed, then the run set it again: the typed words come back",
         typed,
         nextScene,
         nothing,
         {"typed meanwhile", 96}},
        {"typed during the second image stays", nothing, nextScene, typed, {"typed meanwhile", 96}},
        {"typed back to what the run had set: still the user's",
         [](StudioModel& m) {
             m.setPrompt("x");
             m.setPrompt("scene");
         },
         nothing,
         nothing,
         {"scene", 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<StudioModel> model = lendingModel();
        model->setPrompt("mine");
        model->setWidth(96);
        {
            SettingsRestore restore{borrowedOf<LentSettings>(*model), model};
            model->setPrompt("scene");
            model->setWidth(512);
            {
                const SettingsWatch::Waiting waiting = restore.waiting();
                if (c.whileWaiting) c.whileWaiting(*model);
            }
            if (c.nextImage) {
                c.nextImage(*model);
                const SettingsWatch::Waiting waiting = restore.waiting();
                if (c.whileWaitingAgain) c.whileWaitingAgain(*model);
            }
        }  // the run ends however it ends
        EXPECT_EQ(borrowedOf<LentSettings>(*model), c.after);
    }
}

TEST(SettingsRestore, WhatTheRunsOwnChangesSetOffComesBackAndOnlyOnce) {
    const std::shared_ptr<StudioModel> model = lendingModel();
    model->setPrompt("mine");
    model->setWidth(96);
    // Something that follows the prompt at once (as a view may) is part of the run's change.
    QObject::connect(model.get(), &StudioModel::promptChanged, model.get(), [&] {
        if (model->prompt() == "scene") model->setWidth(1024);
    });
    SettingsRestore restore{borrowedOf<LentSettings>(*model), model};
    model->setPrompt("scene");
    ASSERT_EQ(model->width(), 1024);
    restore.now();
    EXPECT_EQ(borrowedOf<LentSettings>(*model), (LentSettings{"mine", 96}));
    // Changes after the restore are nobody's business of the run's.
    model->setPrompt("later");
    restore.now();
    EXPECT_EQ(model->prompt(), "later");
}
