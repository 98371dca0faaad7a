#pragma once
// The gallery's boards: one widget per group of controls, each on the window background.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace kelmora::gallery {

struct Board {
    QString name;                     // file name without extension
    std::function<QWidget*()> build;  // a fresh, top-level widget
};

QList<Board> boards(const QString& scratchDir);

// The generation workflow's job cards and run information (GenerationBoards.cpp).
QList<Board> generationBoards();

}  // namespace kelmora::gallery
