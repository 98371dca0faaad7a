#pragma once
// The gallery's boards: one widget per group of controls, each on the window background.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace kelmora::gallery {

// Runs the event loop for `ms` milliseconds (decodes, timers and animations land meanwhile).
void pumpFor(int ms);
// Runs the event loop until `done` holds or `ms` milliseconds pass.
void pumpUntil(const std::function<bool()>& done, int ms = 3000);

struct Board {
    QString name;                     // file name without extension
    std::function<QWidget*()> build;  // a fresh, top-level widget
};

// Every board, in the order they are written. Each area of the studio adds its own list here.
QList<Board> boards(const QString& scratchDir);
// The rail, the workspace menu and the left module (RailBoards.cpp).
QList<Board> railBoards();

// The visual kit's controls (Boards.cpp).
QList<Board> kitBoards(const QString& scratchDir);
// The whole window at 1560 × 940 in named states (WindowBoards.cpp).
QList<Board> windowBoards(const QString& scratchDir);
// The canvas area in its states, as whole windows (CanvasBoards.cpp).
QList<Board> canvasBoards(const QString& scratchDir);
// The model library's panels and pickers (LibraryBoards.cpp).
QList<Board> libraryBoards(const QString& scratchDir);
// The home page in its states, at the default and the smallest window size (HomeBoards.cpp).
QList<Board> homeBoards(const QString& scratchDir);
// The home composer, quick-start tiles and blueprints (ComposerBoards.cpp).
QList<Board> composerBoards(const QString& scratchDir);
// The home page's cases gallery: cards, popovers, the name alert, "Set up this mode?"
// (CasesBoards.cpp).
QList<Board> casesBoards(const QString& scratchDir);

// The generation workflow's job cards and run information (GenerationBoards.cpp).
QList<Board> generationBoards();
// The prompt bar, the aspect capsule and the settings panel (PromptBoards.cpp).
QList<Board> promptBoards();

// The sketch editor over the whole window (SketchBoards.cpp).
QList<Board> sketchBoards(const QString& scratchDir);
// The inpaint editor over the whole window (InpaintBoards.cpp).
QList<Board> inpaintBoards(const QString& scratchDir);
// The Civitai browser, the LoRA training panel and the audio models panel in the whole window
// (ModelToolsBoards.cpp).
QList<Board> modelToolsBoards(const QString& scratchDir);
// The version history, the image information and the image menu (HistoryBoards.cpp).
QList<Board> historyBoards(const QString& scratchDir);

// The engine-backed image tools in the whole window (EngineToolsBoards.cpp).
QList<Board> engineToolsBoards(const QString& scratchDir);
// The replace-background sheet and the image tools' cards (ImageToolsBoards.cpp).
QList<Board> imageToolsBoards(const QString& scratchDir);
// The projects, Private Mode, API keys, preferences and storage panels (PrefsBoards.cpp).
QList<Board> prefsBoards();
// The product studio in the whole window (ProductBoards.cpp).
QList<Board> productBoards(const QString& scratchDir);
// The logo studio in the whole window (LogoBoards.cpp).
QList<Board> logoBoards(const QString& scratchDir);
// The audio studio in the whole window (AudioBoards.cpp).
QList<Board> audioBoards(const QString& scratchDir);
// The video studio and its settings panel in the whole window (VideoBoards.cpp).
QList<Board> videoBoards(const QString& scratchDir);

// The video studio's clip tools: the voiceover sheet (VideoToolsBoards.cpp).
QList<Board> videoToolsBoards(const QString& scratchDir);
// The timeline editor's header, music row, brand kit and AI clip sheets
// (TimelineExportBoards.cpp).
QList<Board> timelineExportBoards(const QString& scratchDir);

// The character studio in the whole window (CharacterBoards.cpp).
QList<Board> characterBoards(const QString& scratchDir);
// The timeline editor over the whole window at 1080 × 720 (TimelineBoards.cpp).
QList<Board> timelineBoards(const QString& scratchDir);
}  // namespace kelmora::gallery
