#pragma once

#include <QString>
#include <optional>

#include "kit/Json.h"

namespace kelmora {

// GET "/api/status": any object counts as alive; "status", when present, must be text.
struct EngineStatusReply {
    std::optional<QString> status;
    static EngineStatusReply fromJson(const json::Object& o) { return {o.opt<QString>("status")}; }
};

}  // namespace kelmora
