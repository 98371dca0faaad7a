#pragma once
// The LoRA training panel: train a LoRA on the local engine from a folder of images, on top of
// a downloaded checkpoint, or first try a dry run that only checks the configuration. The form
// (base model, dataset folder, steps, rank, name) stays filled while the window lives; the
// status block at the bottom follows the engine's one training status: the running line with
// Cancel, the outcome, and the tail of the engine's log.
//
// The host lays the panel on the filled glass surface.

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "ModelToolsWidgets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace kelmora {

class ModelToolsServices;
class ModelToolsState;
class SymbolView;
class TrainingPanelFlow;
struct WindowContext;
class TrainingPanel : public QWidget {
    Q_OBJECT
public:
    TrainingPanel(WindowContext& context, ModelToolsServices& services, QWidget* parent = nullptr);

    QComboBox* basePicker() const { return m_base; }
    QLabel* noModelHint() const { return m_noModel; }
    QLabel* datasetLabel() const { return m_dataset; }
    QPushButton* chooseButton() const { return m_choose; }
    modeltools::Stepper* stepsStepper() const { return m_steps; }
    modeltools::Stepper* rankStepper() const { return m_rank; }
    QLineEdit* nameField() const { return m_name; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* dryRunButton() const { return m_dryRun; }
    QPushButton* startButton() const { return m_start; }
    // The status block; hidden while the engine reports no training status.
    QWidget* statusBlock() const { return m_status; }
    QWidget* statusLine() const { return m_line; }
    QLabel* statusText() const { return m_lineText; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* logLabel() const { return m_log; }
    // The folder picker while it is open.
    QFileDialog* datasetDialog() const { return m_dialog; }

    // The folder picker (directories only); a confirmed folder becomes the dataset.
    void chooseDataset();

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* buildForm();
    QWidget* buildStatus();
    void syncModels();
    void syncForm();
    void syncButtons();
    void syncStatus();
    // Asks before a run replaces `file`, a LoRA in the library; Replace starts the run.
    void askToReplace(const QString& file);

    WindowContext& m_context;
    ModelToolsState& m_state;
    TrainingPanelFlow& m_flow;
    QComboBox* m_base = nullptr;
    QLabel* m_noModel = nullptr;
    QLabel* m_dataset = nullptr;
    QPushButton* m_choose = nullptr;
    modeltools::Stepper* m_steps = nullptr;
    modeltools::Stepper* m_rank = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_dryRun = nullptr;
    QPushButton* m_start = nullptr;
    QWidget* m_status = nullptr;
    QWidget* m_line = nullptr;
    SymbolView* m_lineIcon = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_lineText = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_logBox = nullptr;
    QLabel* m_log = nullptr;
    QPointer<QFileDialog> m_dialog;
    QPointer<QMessageBox> m_replace;
};

}  // namespace kelmora
