#pragma once
// The cases gallery's questions, shown over the whole window from the home state: "Set up this
// mode?" while HomeState::confirmKit holds a kit (asked by the gallery, the home composer and
// the first-run chips alike), "Name your case" while askCaseName is set, and the file dialogs of
// "Export…" and "Import…", and "Delete case?" before a saved case goes. Every dialog is window-modal and opened with open(), so nothing
// waits in a nested event loop; closing it in any way clears its state.

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kelmora {

struct WindowContext;
class CasesGallery;

class CasesDialogs : public QObject {
    Q_OBJECT
public:
    CasesDialogs(WindowContext& context, CasesGallery& gallery, QWidget* window);

    // The dialogs shown now (none while closed); for tests.
    QMessageBox* setUpDialog() const { return m_setUp; }
    QDialog* nameAlert() const { return m_name; }
    QFileDialog* fileDialog() const { return m_file; }
    QMessageBox* deleteDialog() const { return m_delete; }

    // The save dialog of "Export…", preset to "kelmora-cases.json".
    void openExport();
    // The open dialog of "Import…": JSON files, one at a time.
    void openImport();
    // "Delete case?": a saved case is the user's own work, so it goes only on "Delete".
    void askDelete(const QString& id, const QString& title);

private:
    void syncSetUp();
    void syncName();

    WindowContext& m_context;
    CasesGallery& m_gallery;
    QWidget* m_window;
    QPointer<QMessageBox> m_setUp;
    QPointer<QDialog> m_name;
    QPointer<QFileDialog> m_file;
    QPointer<QMessageBox> m_delete;
};

}  // namespace kelmora
