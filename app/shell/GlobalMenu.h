#pragma once
// Whether the desktop shows the applications' menus in a bar of its own (a global menu registrar
// on the session bus). Qt asks the bus when the first menu bar is made, on the window's thread,
// and waits for the answer (about a millisecond and a half before the window's first frame). The
// studio asks on a thread of its own while the application starts instead: where the desktop has
// no such bar, the window's menu bar is its own without Qt asking again; where it has one, Qt asks
// and shows the menus there, as before. Only on X11, where Qt asks.

namespace kelmora::GlobalMenu {

// Starts asking the session bus, once.
void askAhead();
// Just before the window makes its menu bar: waits for the answer asked ahead (if any), and
// keeps Qt from asking again when there is no global menu bar.
void applyBeforeMenuBar();
// Asks the session bus now (the thread's own question).
bool registrarOnBus();

}  // namespace kelmora::GlobalMenu
