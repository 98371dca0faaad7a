/*
 * Turns gallery and home state into dialogs and sends the answers back. The set-up and naming
 * questions follow HomeState: syncSetUp runs on each confirmKitChanged and syncName on each
 * askCaseNameChanged, and each opens, replaces or closes its dialog to match the state. Delete,
 * export and import answer gallery signals instead. Delete, set-up and file requests close any
 * earlier dialog of their kind first, while an open naming dialog is kept. Answers go back to the
 * gallery: confirmDownload or dismissConfirm, saveNamed or cancelSave, deleteCase, exportTo and
 * importFrom.
 */
#include "CasesDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "CasesGallery.h"
#include "CustomCaseStore.h"
#include "HomeState.h"
#include "app/design/DT.h"
#include "app/design/SheetFrame.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

const QString setUpTitle = QStringLiteral("Set up this mode?");
const QString nameTitle = QStringLiteral("Name your case");
const QString deleteTitle = QStringLiteral("Delete case?");
// Body of the naming dialog; it lists what saving records.
const QString nameMessage = QStringLiteral(
    "Captures the current model, speed mode, photoreal setting, steps/CFG and "
    "prompt as a reusable case.");

}  // namespace

// Parented to the window, so the helper lives as long as the window does.
CasesDialogs::CasesDialogs(WindowContext& context, CasesGallery& gallery, QWidget* window)
    : QObject(window), m_context(context), m_gallery(gallery), m_window(window) {
    setObjectName(QStringLiteral("casesDialogs"));
    HomeState& home = gallery.home();
    connect(&home, &HomeState::confirmKitChanged, this, &CasesDialogs::syncSetUp);
    connect(&home, &HomeState::askCaseNameChanged, this, &CasesDialogs::syncName);
    connect(&gallery, &CasesGallery::exportRequested, this, &CasesDialogs::openExport);
    connect(&gallery, &CasesGallery::importRequested, this, &CasesDialogs::openImport);
    connect(&gallery, &CasesGallery::deleteConfirmationRequested, this, &CasesDialogs::askDelete);
}

void CasesDialogs::askDelete(const QString& id, const QString& title) {
    // Only one delete question stands at a time; a new request closes the earlier one.
    if (m_delete) m_delete->close();
    // The title may come from an imported file: the question never reads it as markup.
    QMessageBox* box = SheetFrame::question(
        m_window, deleteTitle,
        QStringLiteral("“%1” will be removed from My cases. This can’t be undone.").arg(title));
    box->setObjectName(QStringLiteral("deleteCaseDialog"));
    box->setIcon(QMessageBox::Warning);
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteCaseConfirm"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Enter or Escape never deletes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, remove, id] {
        // finished fires on any close; only a click on Delete removes the case, and the id is
        // captured when the dialog is built.
        if (box->clickedButton() == remove) m_gallery.deleteCase(id);
    });
    m_delete = box;
    // open shows the question window-modal and returns at once; the answer arrives through
    // finished.
    box->open();
}

void CasesDialogs::syncSetUp() {
    const std::optional<SetupKit>& kit = m_gallery.home().confirmKit();
    if (m_setUp) {
        // Asked for another kit, or answered elsewhere: this question is over.
        QMessageBox* old = m_setUp;
        // m_setUp is cleared before the old box closes, so that box's finished handler sees it is
        // no longer current and does not dismiss the state that just changed.
        m_setUp = nullptr;
        old->close();
    }
    // With no kit to confirm, the state has been answered or cleared and no question is shown.
    if (!kit) return;
    // A featured case's title comes from the network: the question never reads it as markup.
    QMessageBox* box =
        SheetFrame::question(m_window, setUpTitle, CasesGallery::confirmMessage(*kit));
    box->setObjectName(QStringLiteral("setUpModeDialog"));
    // "&" would mark a shortcut letter on a button: doubled, it shows as itself.
    QPushButton* download =
        box->addButton(CasesGallery::confirmButtonText(*kit).replace(u'&', QStringLiteral("&&")),
                       QMessageBox::AcceptRole);
    download->setObjectName(QStringLiteral("setUpDownload"));
    Theme::setAccentButton(download);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Download is the default, so Enter accepts it; Escape cancels.
    box->setDefaultButton(download);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, download] {
        // Closed because the state moved on: the state already says what happens.
        if (m_setUp != box) return;
        m_setUp = nullptr;
        if (box->clickedButton() == download)
            m_gallery.confirmDownload();
        else
            m_gallery.dismissConfirm();
    });
    m_setUp = box;
    box->open();
}

void CasesDialogs::syncName() {
    HomeState& home = m_gallery.home();
    if (!home.askCaseName()) {
        if (m_name) m_name->close();
        return;
    }
    // A dialog that is already open is kept, so the name being typed is not lost.
    if (m_name) return;
    auto* alert = new QDialog(m_window);
    alert->setObjectName(QStringLiteral("nameCaseAlert"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(nameTitle);
    alert->setMinimumWidth(340);
    auto* layout = new QVBoxLayout(alert);
    layout->setSpacing(10);
    auto* title = new QLabel(nameTitle, alert);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(14, QFont::DemiBold));
    Theme::setTextColor(title, DT::text);
    layout->addWidget(title);
    auto* message = new QLabel(nameMessage, alert);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    Theme::setTextColor(message, DT::textDim);
    layout->addWidget(message);
    // The field starts from the stored name, and each edit writes back to HomeState, so saveNamed
    // reads the name from state.
    auto* field = new QLineEdit(home.newCaseName(), alert);
    field->setObjectName(QStringLiteral("caseName"));
    field->setPlaceholderText(QStringLiteral("e.g. Client X product look"));
    layout->addWidget(field);
    connect(field, &QLineEdit::textChanged, &home, &HomeState::setNewCaseName);
    auto* buttons = new QDialogButtonBox(alert);
    // "Save" is always enabled: an empty name saves as "My setup".
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveCase"));
    save->setDefault(true);
    Theme::setAccentButton(save);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    connect(alert, &QDialog::finished, this, [this](int result) {
        // Cleared before answering, so a state change raised by saveNamed or cancelSave finds no
        // dialog to close.
        m_name = nullptr;
        if (result == QDialog::Accepted)
            m_gallery.saveNamed();
        else
            m_gallery.cancelSave();
    });
    m_name = alert;
    alert->open();
    // Focus is set after open so typing goes straight into the name field.
    field->setFocus();
}

void CasesDialogs::openExport() {
    // m_file is shared by export and import, so only one file dialog stands at a time.
    if (m_file) m_file->close();
    auto* dialog = new QFileDialog(m_window, QStringLiteral("Export cases"));
    dialog->setObjectName(QStringLiteral("exportCasesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(
        {QStringLiteral("JSON files (*.json)"), QStringLiteral("All files (*)")});
    dialog->setDirectory(QDir::homePath());
    // The store's export name is pre-filled in the home folder; fileSelected fires only when the
    // user accepts a path.
    dialog->selectFile(CustomCaseStore::exportFileName);
    connect(dialog, &QFileDialog::fileSelected, &m_gallery, &CasesGallery::exportTo);
    m_file = dialog;
    dialog->open();
}

void CasesDialogs::openImport() {
    if (m_file) m_file->close();
    auto* dialog = new QFileDialog(m_window, QStringLiteral("Import cases"));
    dialog->setObjectName(QStringLiteral("importCasesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that already exists, so importFrom always gets a real path.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("JSON files (*.json)"));
    dialog->setDirectory(QDir::homePath());
    connect(dialog, &QFileDialog::fileSelected, &m_gallery, &CasesGallery::importFrom);
    m_file = dialog;
    dialog->open();
}

}  // namespace kelmora
