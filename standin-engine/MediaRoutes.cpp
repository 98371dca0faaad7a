/*
 * Registers no media routes; both arguments are left unused.
 */
#include <httplib.h>

#include "EngineContext.h"

namespace standin {

void registerMediaRoutes(httplib::Server& server, EngineContext& ctx) {
    (void)server;
    (void)ctx;
}

}  // namespace standin
