#pragma once
// The Civitai browser: the left-column panel in which the user searches Civitai (through the
// engine) for checkpoints and LoRAs and downloads one to use at once. Top to bottom: the
// "Civitai" header, the search field, the kind picker with the Search button, the list (the
// running download with Cancel, the outcome notice, one row per result, or the empty state that
// asks for a key), and the masked key field with "Save".
//
// Results, the running download and whether the engine holds a key belong to the window's
// EngineCivitai and outlast the panel; each time the panel is shown it asks the engine again
// whether it holds a key, and how its download stands (one running is followed to its end).

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "CivitaiPanelRules.h"
#include "engine/media/EngineCivitaiRecords.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kelmora {

class CivitaiPanelRow;
class GlassTabs;
class ModelToolsServices;
class PhyllotaxisSpinner;
struct WindowContext;

class CivitaiPanel : public QWidget {
    Q_OBJECT
public:
    CivitaiPanel(WindowContext& context, ModelToolsServices& services, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_query; }
    GlassTabs* typePicker() const { return m_type; }
    QPushButton* searchButton() const { return m_search; }
    QLineEdit* tokenField() const { return m_token; }
    QPushButton* saveButton() const { return m_save; }
    QWidget* downloadLine() const { return m_downloadLine; }
    QLabel* downloadText() const { return m_downloadText; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* noticeCard() const { return m_notice; }
    QLabel* noticeText() const { return m_noticeText; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* emptyText() const { return m_emptyText; }
    QPushButton* keyButton() const { return m_keyButton; }
    const QList<CivitaiPanelRow*>& rows() const { return m_rows; }
    // The open "Replace this LoRA?" question, if any.
    QMessageBox* replaceDialog() const { return m_replace; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildSearchField();
    QWidget* buildTypeRow();
    QWidget* buildList();
    QWidget* buildTokenRow();
    void rebuildRows();
    void syncSearching();
    void syncDownload();
    void syncNotice();
    void syncToken();
    void syncEmpty();
    void syncCheckpoints();
    void askToReplace(const QString& file, const CivitaiModel& model, const CivitaiChoice& choice);

    WindowContext& m_context;
    ModelToolsServices& m_services;
    QLineEdit* m_query = nullptr;
    GlassTabs* m_type = nullptr;
    QPushButton* m_search = nullptr;
    PhyllotaxisSpinner* m_searchSpinner = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_downloadLine = nullptr;
    QLabel* m_downloadText = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_keyButton = nullptr;
    QLineEdit* m_token = nullptr;
    QPushButton* m_save = nullptr;
    QPointer<QMessageBox> m_replace;
    QList<CivitaiPanelRow*> m_rows;
};

}  // namespace kelmora
