#pragma once
// The studio's three typefaces, loaded from the system's font packages once at start: Inter for
// all text, the Material Icons font for every icon (see Icons.h) and Noto Color Emoji for emoji
// inside labels. The application calls Fonts::load() right after QApplication exists; tests and
// the gallery do the same. A missing font never stops the studio: text falls back to the
// system's sans-serif face and a missing icon font draws nothing. A program that shows a window
// at once calls Fonts::warmUp() first thing in main(), before the QApplication.

#include <QString>
#include <QStringList>

namespace kelmora {

class Fonts {
public:
    // Starts reading the system's font configuration (fontconfig's files and caches, several
    // milliseconds) on a thread of its own, so it overlaps the QApplication's start instead of
    // delaying the first text. load() waits for it. Call it at most once, before load().
    static void warmUp();

    // Registers the font files with QFontDatabase. Safe to call more than once; returns true when
    // both Inter and the icon font are available afterwards.
    static bool load();

    // Family names to put on a QFont (Inter first, the emoji face as fallback).
    static QString textFamily();
    static QString iconFamily();
    static QString emojiFamily();
    static QStringList textFamilies();

    static bool textLoaded();
    static bool iconsLoaded();

    // Folders searched for the font files, in order. The first ones are where the Debian
    // packages put them; the rest catch other layouts.
    static QStringList searchDirs();
};

}  // namespace kelmora
