#pragma once
// The parts of the model library panel above its list: the search field, the strip of category
// chips and the import block. Each reads and writes the window state it is given.

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kelmora {

class EngineClient;
class LibraryState;
class OverlayState;
class PhyllotaxisSpinner;

// The search field: a magnifier, the text (bound to modelSearch) and, while there is text, a
// button that clears it. The list follows every keystroke.
class LibrarySearchField : public QWidget {
    Q_OBJECT
public:
    static inline const QString placeholder = QStringLiteral("search models (FLUX, SDXL, anime…)");

    LibrarySearchField(LibraryState& library, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    LibraryState& m_library;
    QLineEdit* m_edit;
    QToolButton* m_clear;
};

// One category chip: the category's symbol and name on a capsule, accent when selected.
class CategoryChip : public QAbstractButton {
    Q_OBJECT
public:
    CategoryChip(const QString& name, const QString& icon, QWidget* parent = nullptr);
    const QString& name() const { return m_name; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont chipFont() const;

    QString m_name;
    QString m_icon;
    bool m_selected = false;
};

// The chips of every category, in a strip that scrolls sideways without a scroll bar (the wheel
// scrolls it too). A click selects a chip; the selected chip stays selected when clicked again.
class CategoryChipStrip : public QWidget {
    Q_OBJECT
public:
    CategoryChipStrip(LibraryState& library, QWidget* parent = nullptr);
    QList<CategoryChip*> chips() const { return m_chips; }
    CategoryChip* chip(const QString& name) const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    LibraryState& m_library;
    QScrollArea* m_scroll;
    QList<CategoryChip*> m_chips;
};

// "Import your own model" (or the import's progress), then the outcome of the last import:
// confirmed in green, or "Import failed" with an explanation and the end of the engine's log.
class ModelImportBlock : public QWidget {
    Q_OBJECT
public:
    // The part of the import log shown under a failure.
    static constexpr int logTailLength = 240;

    ModelImportBlock(EngineClient& engine, OverlayState& overlays, QWidget* parent = nullptr);
    QPushButton* importButton() const { return m_import; }
    QWidget* runningRow() const { return m_running; }
    QWidget* doneLabel() const { return m_done; }
    QWidget* errorBlock() const { return m_error; }
    QLabel* logLabel() const { return m_log; }

private:
    void sync();

    EngineClient& m_engine;
    QPushButton* m_import;
    QWidget* m_idle;
    QWidget* m_running;
    QWidget* m_done;
    QWidget* m_error;
    QLabel* m_log;
};

}  // namespace kelmora
