#include <httplib.h>

#include "EngineContext.h"

namespace standin {

void registerAudioRoutes(httplib::Server& server, EngineContext& ctx) {
    (void)server;
    (void)ctx;
}

}  // namespace standin
