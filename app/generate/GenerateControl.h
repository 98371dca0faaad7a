#pragma once
// The Generate control at the right end of the prompt bar: the Generate button, a thin
// separator, the photoreal boost toggle, the speed-tier menu, the two arrows that set how many
// images one press makes, and that number, all on one accent capsule (faded while Generate is
// off). It reads the window's state and the studio model and keeps nothing of its own.
//
//     auto* generate = new GenerateControl(context, this);
//     connect(promptField, &PromptField::generateRequested, generate, &GenerateControl::press);

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "GenerateReadiness.h"

class QLabel;
class QMenu;
class QVariantAnimation;

namespace kelmora {

struct WindowContext;
class CloudKeyCheck;
class IconButton;
class ToolChip;

// The main button: a symbol and a semibold title, the whole padded label clickable.
class GenerateButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GenerateButton(QWidget* parent = nullptr);
    void setLabel(const GenerateReadiness::GenerateLabel& label);
    const GenerateReadiness::GenerateLabel& label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GenerateReadiness::GenerateLabel m_label;
    QVariantAnimation* m_pulse;
};

class GenerateControl : public QWidget {
    Q_OBJECT
public:
    explicit GenerateControl(WindowContext& context, QWidget* parent = nullptr);

    // Generate, as the button, Ctrl+Return and the prompt fields ask for it: runs the window's
    // generation unless Generate is off right now.
    void press();
    GenerateReadiness::Readiness readiness() const;
    bool keyStored() const;
    CloudKeyCheck* keyCheck() const { return m_keys; }

    GenerateButton* generateButton() const { return m_button; }
    // Where the keys go when Generate turns off while it has them (the prompt being typed).
    void setKeysHandOff(QWidget* field) { m_keysTo = field; }
    ToolChip* photorealChip() const { return m_photoreal; }
    ToolChip* fastChip() const { return m_fast; }
    IconButton* moreButton() const { return m_up; }
    IconButton* fewerButton() const { return m_down; }
    QLabel* countLabel() const { return m_count; }
    // The speed-tier menu, filled for the current model (it is rebuilt each time it opens).
    QMenu* fastMenu() const { return m_fastMenu; }
    void rebuildFastMenu();
    // Fills `menu` with the speed-tier entries for the current model.
    void fillFastMenu(QMenu* menu);

    // Where the control does not fit beside its parts, the photoreal and speed-tier chips leave
    // the capsule (the prompt bar offers them in its More menu); the Generate button keeps its
    // full width. A chip that is on stays: what it does to every run is never out of sight.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The width the chips (and their gaps) that left the capsule would take on it.
    int chipsWidth() const;

    // The capsule's shadow is painted by the panel behind it (it spills past this widget).
    bool castsShadow() const { return !readiness().disabled; }
    // The photoreal or speed-tier chip is on (lit on the capsule).
    bool isLit(const ToolChip* chip) const;

signals:
    // Readiness or anything shown changed.
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    // Shows the chips the capsule holds now: all of them, or (compact) those that are on.
    void showChips();

    WindowContext& m_context;
    CloudKeyCheck* m_keys;
    GenerateButton* m_button;
    QPointer<QWidget> m_keysTo;
    ToolChip* m_photoreal;
    ToolChip* m_fast;
    QMenu* m_fastMenu;
    IconButton* m_up;
    IconButton* m_down;
    QLabel* m_count;
    QList<QWidget*> m_chipParts;
    bool m_compact = false;
    // What the capsule paints, as the last refresh found it: a frame reads no settings (reading
    // them waits for a settings write in progress).
    bool m_paintDisabled = false;
    bool m_photorealLit = false;
    bool m_fastLit = false;
};

}  // namespace kelmora
