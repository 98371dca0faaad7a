#pragma once
// What the engine accepts before any route sees a request. The engine serves the studio on this
// computer and nobody else, so a request must be addressed to the engine's own loopback address
// and port (a web page that renamed its host to 127.0.0.1, "DNS rebinding", still sends its own
// host name), must not come from a browser page (it carries an "Origin"), and a body must be
// JSON sent with its length, at most kMaxBodyBytes. Refusals answer {"detail": ...} with a 4xx.

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <utility>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

// The largest request body the engine reads: a generation ask with its longest prompts is a
// few kilobytes, so 4 MiB leaves room for any real call while a stray upload cannot fill the
// memory or the manifest.
constexpr std::size_t kMaxBodyBytes = std::size_t(4) * 1024 * 1024;
// The longest prompt (and negative prompt) an image, video or sound ask may carry, in
// characters. Image models read only the first few hundred words of a prompt; anything past
// this is a mistake, and it would be copied into every later manifest read.
constexpr int kMaxPromptLength = 10000;

// Sets the body limit and the checks before routing on `server`, which listens on `port`.
void installRequestGuard(httplib::Server& server, quint16 port);

// The refusal the guard recorded on a request whose body it let the server read first (so the
// body can never be taken for the next request on the connection): status and detail.
std::optional<std::pair<int, QString>> refusalOf(const httplib::Request& req);

// The memory all request bodies being read may take together. A request whose body does not
// fit in what is left is refused with 503 before its body is read (and its connection closed).
void setBodyBudget(std::size_t bytes);
// Gives back what the request just handled on this thread reserved of the budget.
void releaseBody();

// Detail of a 413 answer for a body over kMaxBodyBytes.
QString bodyTooLargeDetail();

// False after answering 413 when `prompt` is longer than kMaxPromptLength; `what` names the
// field in the detail ("prompt", "negative prompt").
bool promptFits(const QString& prompt, httplib::Response& res,
                const QString& what = QStringLiteral("prompt"));

}  // namespace standin
