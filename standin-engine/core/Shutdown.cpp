/*
 * A process-wide atomic flag, set by markStopping and never cleared here, decides whether
 * replyJobEnded answers 503 or 499.
 */
#include "core/Shutdown.h"

#include <httplib.h>

#include <atomic>

#include "core/EngineContext.h"

namespace standin {

namespace {
std::atomic<bool> g_stopping{false};
}

void markStopping() {
    g_stopping = true;
}

bool stopping() {
    return g_stopping;
}

void replyJobEnded(httplib::Response& res) {
    if (stopping())
        return replyDetail(res, 503, QStringLiteral("The engine stopped before the job finished."));
    replyDetail(res, 499, QStringLiteral("Generation cancelled."));
}

}  // namespace standin
