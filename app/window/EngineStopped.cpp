#include "EngineStopped.h"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineStoppedText.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora::EngineStopped {

QString restartedText(const Work& work) {
    return EngineStoppedText::runningAgainAfter(
        QStringLiteral("The engine stopped while %1.").arg(work.during), work.retry);
}

QCoro::Task<std::optional<Outcome>> check(const WindowContext& context, Work work) {
    // Everything of the window this needs is taken before the first wait.
    const QPointer<EngineClient> engine(&context.engine());
    const QPointer<EngineProcess> process(&context.engineProcess);
    const QString offline = context.offlineText();
    const bool installed = QFileInfo::exists(context.engineProcess.resolvedEnginePath());

    const bool alive = co_await engine->ping();
    if (!engine || alive) co_return std::nullopt;
    if (!process) co_return Outcome{offline, false};
    // With no engine installed this opens the install sheet, which tells the user what to do.
    process->startEngine();
    if (!installed) co_return Outcome{offline, false};
    // A start that ended at once (its port taken) has said why already.
    if (process->isStarting()) {
        co_await qCoro(process.data(), &EngineProcess::readinessEnded, startLimit);
        if (!engine) co_return Outcome{offline, false};
    }
    if (!engine->online()) co_return Outcome{offline, false};
    co_return Outcome{restartedText(work), true};
}

}  // namespace kelmora::EngineStopped
