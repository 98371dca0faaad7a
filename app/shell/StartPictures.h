#pragma once
// The pictures the window's first screen paints its glass from (a shape's slices, sheens,
// shadows: see Glass::makePicturesAhead) and its symbols' glyphs (Icons::drawGlyphsAhead), made on
// a thread of their own while the window makes its content after its first frame, from the notes
// the last start kept of them; this start's notes are kept for the next once its content has
// painted. A first start, or one at another window size, makes the pictures it has no note of as it
// paints, as before.

#include <QString>

namespace kelmora::StartPictures {

// As the window is shown, before its first frame: starts drawing the last start's symbols'
// glyphs. Their font engines are made under Qt's font lock, which the window's making of its
// content would otherwise wait for; until its first frame the window's thread mostly waits for
// the X server, its menu bar's font made. begin() does it when nothing did.
void drawSymbolsAhead();
// At the window's first frame: starts making the last start's pictures and noting this start's.
// A call before end() does nothing.
void begin();
// Once the content's first paint is done: stops noting, and writes this start's notes off the
// window's thread when they differ from the last start's. Nothing without begin().
void end();
// The files the notes are kept in, in the user's cache folder: of the glass pictures, and of the
// symbols' glyphs (see Icons::drawGlyphsAhead).
QString notesPath();
QString glyphNotesPath();
// Blocks until the pictures are made and the notes written (tests).
void waitForDone();

}  // namespace kelmora::StartPictures
