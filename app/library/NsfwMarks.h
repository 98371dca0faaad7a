#pragma once
// The NSFW marks have one owner: the window's LibraryState::nsfwModels, which library rows,
// pickers and the LoRA list read. Every change goes through these two calls, which read the
// stored "nsfwModels" list again, change it, store it sorted and set the window's copy, so
// every reader follows at once.
//
//     nsfwmarks::toggle(context.state.library(), "anime_dream_v3.ckpt");  // a shield button
//     nsfwmarks::mark(context.state.library(), {"x.safetensors", "x.ckpt"});  // a download

#include <QString>
#include <QStringList>

namespace kelmora {

class LibraryState;

namespace nsfwmarks {

void toggle(LibraryState& library, const QString& name);
void mark(LibraryState& library, const QStringList& names);

}  // namespace nsfwmarks
}  // namespace kelmora
