#pragma once
// Puts the clip tools into a video studio screen: their header controls, their clip menu rows,
// the voiceover sheet, and the studio's flag, status line and picks as the tools' host. The
// screen's workspace entry calls it once for each screen it makes:
//
//     auto* view = new VideoView(context, parent);
//     installVideoTools(*view);

namespace kelmora {

class VideoClipTools;
class VideoView;

// The tools live as long as the view; a visit that ends (the view hidden) resets them.
VideoClipTools& installVideoTools(VideoView& view);

}  // namespace kelmora
