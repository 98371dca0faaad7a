#pragma once
// The engine is going away: a stop signal came. A job it ends then was not cancelled by the
// user, and its reply says so (503), so a client never reads a shutdown as a cancel.

namespace httplib {
struct Response;
}

namespace standin {

void markStopping();
bool stopping();

// The reply of a job that ended early: 503 "The engine stopped before the job finished." while
// stopping, else 499 "Generation cancelled.".
void replyJobEnded(httplib::Response& res);

}  // namespace standin
