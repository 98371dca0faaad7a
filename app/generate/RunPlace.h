#pragma once
// Where a run of one or more images writes: the output folder and the project selected as it
// started. The engine and the run's studio model keep that folder until the run has ended (the
// window moves to a newly chosen output folder only once the busy gate opens), but the window
// may move on meanwhile: to another project the user chose or the privacy lock moved to, or to
// a new output folder. After each image the run asks whether the window still shows the place
// it writes to; when it does not, the user hears where the image went and the rest of the run
// is not made somewhere else.
//
//     const RunPlace place(context, model);
//     for (int i = 0; i < count; ++i) {
//         ... make image i ...
//         if (const std::optional<RunPlace::Away> away = place.awayAfter(i + 1, count)) {
//             context.showToast(away->text);
//             if (away->stop) break;
//         }
//     }
//
// Main thread only. It keeps only a guarded pointer to the window's privacy state, so it may
// outlive the window inside a coroutine frame.

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "GenerationRun.h"
#include "app/prefs/PrivacyState.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

class RunPlace {
public:
    // The place `model` writes to now: its folder and its selected project.
    RunPlace(const WindowContext& context, std::shared_ptr<StudioModel> model);

    const QString& project() const { return m_project; }

    // The lock has closed over the run's private project and the window has moved away from it.
    bool lockTookProject() const;

    struct Away {
        QString text;
        // The rest of the run is not to be made.
        bool stop = false;
    };
    // After `made` of `count` images: what the user is told when the window no longer shows
    // the place the run writes to, and whether the rest stops; none while it does. A project the
    // lock took is not named: only a run with images left says that it stopped.
    std::optional<Away> awayAfter(int made, int count) const;

private:
    std::shared_ptr<StudioModel> m_model;
    QString m_project;
    QPointer<const PrivacyState> m_privacy;
};

inline RunPlace::RunPlace(const WindowContext& context, std::shared_ptr<StudioModel> model)
    : m_model(std::move(model)),
      m_project(m_model->selectedProject()),
      m_privacy(&context.state.privacy()) {}

inline bool RunPlace::lockTookProject() const {
    return m_privacy && !m_privacy->unlocked() &&
           m_privacy->privateProjects().contains(m_project) &&
           m_model->selectedProject() != m_project;
}

inline std::optional<RunPlace::Away> RunPlace::awayAfter(int made, int count) const {
    const std::optional<QString> text =
        GenerationRun::movedAwayStopText(*m_model, m_project, m_privacy.data(), made, count);
    // The run's last image in a project the lock took: nothing to say, nothing left to stop.
    if (!text || text->isEmpty()) return std::nullopt;
    return Away{*text, made < count};
}

}  // namespace kelmora
