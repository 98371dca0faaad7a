#pragma once
// Puts the sequence tools into every timeline editor the window opens: the header's Crossfade,
// Brand, Music and Export, the music lane, the transport's "Generate" and "AI edit", and the
// brand and AI clip sheets. The export goes to the window's renderSequence; a new AI clip goes
// onto the editor's timeline.
//
// registerTimelineExport runs once per window registration, after registerTimeline.

namespace kelmora {

class TimelineEditor;
class ViewRegistry;
struct WindowContext;

// Adds the tools to one editor (what the window does for each new editor).
void installTimelineExport(TimelineEditor& editor, WindowContext& context);

void registerTimelineExport(ViewRegistry& registry);

}  // namespace kelmora
