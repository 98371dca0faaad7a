#pragma once
// The tools area's services of one window, made by its set-up step and handed to its views.

namespace kelmora {

class HistoryActions;
class Interrogation;

struct ToolsServices {
    HistoryActions* history = nullptr;
    Interrogation* interrogation = nullptr;
};

}  // namespace kelmora
