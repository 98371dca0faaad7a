/*
 * Registers no model routes; server and context are left unused.
 */
#include <httplib.h>

#include "EngineContext.h"

namespace standin {

void registerModelRoutes(httplib::Server& server, EngineContext& ctx) {
    (void)server;
    (void)ctx;
}

}  // namespace standin
