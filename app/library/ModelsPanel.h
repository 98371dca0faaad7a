#pragma once
// The model library panel of the left column: the header with the number of checkpoints and
// Refresh, the search field, the category chips, the import block, the engine's offline line
// and the list of checkpoints in family sections, each a model row. Laid on the panels' glass.
//
// It loads the checkpoint list by itself only when it appears, or the engine comes online,
// while the list is empty or its last fetch failed; otherwise the list follows what the engine
// client last read (downloads poll it).

#include <QWidget>

#include "ModelRowView.h"

class QLabel;

namespace kelmora {

struct WindowContext;
class CategoryChipStrip;
class LibrarySearchField;
class ModelImportBlock;
class ModelLibraryActions;
class ModelListView;
class PanelHeader;

class ModelsPanel : public QWidget {
    Q_OBJECT
public:
    ModelsPanel(WindowContext& context, ModelLibraryActions& actions, QWidget* parent = nullptr);

    PanelHeader* header() const { return m_header; }
    LibrarySearchField* searchField() const { return m_search; }
    CategoryChipStrip* chips() const { return m_chips; }
    ModelImportBlock* importBlock() const { return m_import; }
    QWidget* errorLine() const { return m_errorLine; }
    QLabel* errorLabel() const { return m_errorLabel; }
    ModelListView* list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void syncList();
    void syncError();
    void load();

    WindowContext& m_context;
    ModelLibraryActions& m_actions;
    ModelRowContext m_rows;
    PanelHeader* m_header;
    LibrarySearchField* m_search;
    CategoryChipStrip* m_chips;
    ModelImportBlock* m_import;
    QWidget* m_errorLine;
    QLabel* m_errorLabel;
    ModelListView* m_list;
};

}  // namespace kelmora
