#pragma once
#include <QString>

// The core route group (registerCoreRoutes in EngineContext.h), file by file: status,
// configuration, cancel and file downloads here; image generation in CoreRoutesGenerate.cpp;
// region edits in CoreRoutesInpaint.cpp and expansions in CoreRoutesOutpaint.cpp (both writing
// through EditedImage.h); the project and image lists in CoreRoutesProjects.cpp.

namespace httplib {
class Server;
}

namespace standin {

class EngineContext;

void registerGenerateRoute(httplib::Server& server, EngineContext& ctx);
void registerInpaintRoute(httplib::Server& server, EngineContext& ctx);
void registerOutpaintRoute(httplib::Server& server, EngineContext& ctx);
void registerProjectRoutes(httplib::Server& server, EngineContext& ctx);

// Where a file of a project can be downloaded: "/api/image/<project>/<file>", each part
// percent-encoded. The last path component is the file's own name, which the app reads back
// to find the file's manifest entry.
QString fileUrl(const QString& project, const QString& fileName);

}  // namespace standin
