#pragma once
// The pictures the window's first screen paints its glass from (a shape's slices, sheens,
// shadows: see Glass::makePicturesAhead) and its symbols' glyphs (Icons::drawGlyphsAhead), made on
// a thread of their own while the window makes its content after its first frame, from the notes
// the last start kept of them; this start's notes are kept for the next once its content has
// painted. A first start, or one at another window size, makes the pictures it has no note of as it
// paints, as before.

#include <QString>

namespace kelmora::StartPictures {

// At the window's first frame: starts drawing the last start's symbols' glyphs, then making its
// pictures, and noting this start's. Not before that frame: the thread's font engines are made
// under Qt's font lock, which the window's first paint (its menu bar's words) would wait for.
// A second call before end() does nothing.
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
