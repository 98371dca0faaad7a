#pragma once
// A whole studio window for the gallery: built on an unreachable engine with a clock that never
// wakes (toasts stay up), put into a state by the caller, and photographed together with the
// dialog it shows, if any, centred over a dimmed window as the window manager would show it.
//
//     {u"window-toast"_qs, [] { return gallery::windowShot([](ContentView& v) {
//         v.showToast(u"Saved"_qs); }); }},

#include <QUrl>
#include <QWidget>
#include <functional>

namespace kelmora {
class ContentView;
}

namespace kelmora::gallery {

inline constexpr QSize windowSize{1560, 940};

// Builds the window, runs `setUp` on its content, lets it settle (the left column's slide ends
// at once) and returns a widget showing the picture. `size` defaults to the window's default size;
// `engineBase`, when given, is where the window's engine answers (a board's own scripted engine),
// else nothing answers.
QWidget* windowShot(const std::function<void(ContentView&)>& setUp, QSize size = windowSize,
                    const QUrl& engineBase = {});

// The engine answers: after the window's own first status check, which finds nothing there, it
// is put online and kept there while the board settles (a later check that finds nothing puts
// it straight back).
void keepEngineOnline(ContentView& content);

}  // namespace kelmora::gallery
