/*
 * Builds the system file panels as heap dialogs that open window-modal, delete themselves on close
 * and report only an accepted, non-empty first path. All three use SuffixSaveDialog, but only the
 * save panel sets a default suffix, so only there does accept rewrite the typed name through
 * withSuffix.
 */
#include "FilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace kelmora {

namespace {

// Calls `done` with the first chosen path when the dialog is accepted.
void answer(QFileDialog* dialog, FilePanels::Done done) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the handler goes away with it; a cancelled or
    // empty choice calls nothing.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            done(chosen.first());
    });
    dialog->open();
}

}  // namespace

void SuffixSaveDialog::accept() {
    const QStringList files = selectedFiles();
    if (!defaultSuffix().isEmpty() && !files.isEmpty() && !files.first().isEmpty() &&
        !QFileInfo(files.first()).isDir()) {
        const QString named = FilePanels::withSuffix(files.first(), defaultSuffix());
        if (named != files.first()) {
            // The name field is where the dialog reads the name from (selectFile leaves it
            // alone while it has the focus).
            if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(named);
            else
                selectFile(named);
        }
    }
    QFileDialog::accept();
}

FilePanels FilePanels::system() {
    FilePanels p;
    p.openFile = [](QWidget* parent, const QString& title, const QString& filter, Done done) {
        auto* dialog = new SuffixSaveDialog(parent, title, QDir::homePath(), filter);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        answer(dialog, std::move(done));
    };
    p.openFolder = [](QWidget* parent, const QString& title, const QString& button, Done done) {
        auto* dialog = new SuffixSaveDialog(parent, title, QDir::homePath());
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setLabelText(QFileDialog::Accept, button);
        answer(dialog, std::move(done));
    };
    p.saveFile = [](QWidget* parent, const QString& title, const QString& suggested,
                    const QString& filter, Done done) {
        auto* dialog =
            new SuffixSaveDialog(parent, title, QDir(QDir::homePath()).filePath(suggested), filter);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // The suffix comes from the suggested name; a suggestion without one sets none and leaves
        // typed names untouched.
        dialog->setDefaultSuffix(QFileInfo(suggested).suffix());
        answer(dialog, std::move(done));
    };
    return p;
}

QString FilePanels::withSuffix(const QString& path, const QString& suffix) {
    // Compares without case: "Brand.PNG" with "png" stays as it is, "brand.jpg" becomes
    // "brand.jpg.png".
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0) return path;
    return path + u'.' + suffix;
}

}  // namespace kelmora
