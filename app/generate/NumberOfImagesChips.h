#pragma once
// The settings panel's "Number of Images" chips: 1 to 8 in two rows of four; the chosen one
// (the window's batch) is filled with the accent. A chip sets how many images one Generate
// makes.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace kelmora {

class GenerationState;
class NumberChip;

class NumberOfImagesChips : public QWidget {
    Q_OBJECT
public:
    NumberOfImagesChips(GenerationState& generation, QWidget* parent);
    // The chip for n (1 to 8).
    QAbstractButton* chip(int n) const;

private:
    void refresh();

    GenerationState& m_generation;
    QList<NumberChip*> m_chips;
};

}  // namespace kelmora
