#pragma once
// One checkpoint of the engine as a row of the model panels: the family swatch, the name with
// its marks ("18+", "NON-COMMERCIAL", the memory badge), the status line, and the actions that
// fit its state: a spinner, the progress and Cancel while it downloads; the NSFW mark and
// Delete when it is on disk; Download otherwise. The row itself has no click, hover or menu.
//
// A row is rebound to another checkpoint as the list scrolls (setModel), so it keeps nothing of
// its own beyond what it shows; the marks and download speeds are read from the window when it
// is bound. A running download adds its progress line, and its speed line once the speed is
// known, under the status line.

#include <QWidget>

#include "ModelRowRules.h"
#include "engine/core/DTModel.h"
#include "engine/core/EngineClient.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace kelmora {

class LibraryState;
class ModelLibraryActions;
class PhyllotaxisSpinner;

// What every row of a window reads and calls.
struct ModelRowContext {
    ModelLibraryActions& actions;
    LibraryState& library;
    EngineClient& engine;
};

class ModelRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int baseHeight = 46;
    static constexpr int extraLineHeight = 14;

    ModelRowView(ModelRowContext& context, QWidget* parent = nullptr);

    // Shows a checkpoint (or the same one in its new state).
    void setModel(const DTModel& model);
    const DTModel& model() const { return m_model; }

    // The row's height for a checkpoint: two lines, plus the progress line of a running
    // download and its speed line when the speed is known.
    static int heightFor(const DTModel& model, const DownloadStats& stats);

    // The row's parts, for tests.
    QLabel* nameLabel() const { return m_name; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* progressLabel() const { return m_progress; }
    QLabel* speedLabel() const { return m_speed; }
    QToolButton* downloadButton() const { return m_download; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* nsfwButton() const { return m_nsfw; }
    QToolButton* deleteButton() const { return m_delete; }
    PhyllotaxisSpinner* spinner() const { return m_spinner; }
    const QList<RowBadge>& badges() const { return m_badges; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

private:
    void layOut();
    QRect badgeRect(int index) const;
    QSize badgeSize(const RowBadge& badge) const;

    ModelRowContext& m_context;
    DTModel m_model;
    QString m_fullName;
    QString m_statusText;
    QString m_statusHelp;
    QList<RowBadge> m_badges;
    QColor m_swatch;
    QPoint m_badgesAt;
    QLabel* m_name;
    QLabel* m_status;
    QLabel* m_progress;
    QLabel* m_speed;
    PhyllotaxisSpinner* m_spinner;
    QPushButton* m_cancel;
    QToolButton* m_nsfw;
    QToolButton* m_delete;
    QToolButton* m_download;
};

}  // namespace kelmora
