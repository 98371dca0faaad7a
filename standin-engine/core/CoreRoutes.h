#pragma once
#include <QString>

// The core route group (registerCoreRoutes in EngineContext.h) in two files: status,
// configuration, cancel and file downloads here; image generation in CoreRoutesGenerate.cpp.

namespace httplib {
class Server;
}

namespace standin {

class EngineContext;

void registerGenerateRoute(httplib::Server& server, EngineContext& ctx);

// Where a file of a project can be downloaded: "/api/image/<project>/<file>", each part
// percent-encoded. The last path component is the file's own name, which the app reads back
// to find the file's manifest entry.
QString fileUrl(const QString& project, const QString& fileName);

}  // namespace standin
