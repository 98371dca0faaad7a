#pragma once
// The settings panel's "LoRA" section: a note on whether the selected model applies LoRAs, one
// row per LoRA file the engine holds (switch, name with its "18+" mark and base family, size,
// NSFW mark, delete; a family warning; the weight slider while it is on), or a short text when
// there are none, and the "Import LoRA" button.
//
// While the private lock is closed, NSFW-marked files are left out. Delete asks nothing: the
// file is switched off at once, the engine is asked to delete it, and the row goes when the
// engine no longer lists it ("Delete failed: …" otherwise).
//
// Each time the list comes into view it asks the engine for its list again, so a file deleted
// or moved outside the studio meanwhile is no longer offered.

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelmora {

struct WindowContext;
class LoraRow;
class SymbolView;

class LoraList : public QWidget {
    Q_OBJECT
public:
    LoraList(WindowContext& context, QWidget* parent);

    QLabel* note() const { return m_note; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* importButton() const { return m_import; }
    const QList<LoraRow*>& rows() const { return m_rows; }
    LoraRow* row(const QString& file) const;

    // Rebuilds the rows for the engine's list, the marks and the lock as they are now.
    void rebuildRows();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshNote();
    void refreshSelection();

    WindowContext& m_context;
    QWidget* m_noteRow;
    SymbolView* m_noteSymbol;
    QLabel* m_note;
    QLabel* m_empty;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QList<LoraRow*> m_rows;
    QPushButton* m_import;
};

}  // namespace kelmora
