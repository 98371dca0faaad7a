/*
 * Opens a window-modal file dialog whenever the overlays' import kind is set, titled and filtered
 * for that kind, and closes it when the kind is cleared. The dialog's finished handler clears the
 * kind and hands an accepted file to the import flow, so the kind and the dialog stay in step.
 */
#include "FileImporter.h"

#include <QFileDialog>
#include <QStandardPaths>

#include "ImportFlow.h"
#include "WindowContext.h"

namespace kelmora {

FileImporter::FileImporter(WindowContext& context, QWidget* window)
    : QObject(window), m_context(context), m_window(window) {
    connect(&context.state.overlays(), &OverlayState::importKindChanged, this, &FileImporter::sync);
}

void FileImporter::sync() {
    const auto kind = m_context.state.overlays().importKind();
    if (!kind) {
        if (m_dialog) m_dialog->close();
        return;
    }
    // Only one dialog is kept: an open one is closed before its replacement is made.
    if (m_dialog) m_dialog->close();
    auto* dialog = new QFileDialog(m_window);
    dialog->setObjectName(QStringLiteral("fileImporter"));
    // The dialog is deleted on close, and the QPointer in m_dialog notices the deletion.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (*kind == ImportKind::initImage) {
        dialog->setWindowTitle(QStringLiteral("Choose an input image"));
        dialog->setNameFilter(
            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.heic *.heif *.tif *.tiff *.bmp "
                           "*.gif)"));
    } else {
        dialog->setWindowTitle(*kind == ImportKind::lora ? QStringLiteral("Import a LoRA")
                                                         : QStringLiteral("Import a model"));
        // Any file can be chosen; the model formats come first.
        dialog->setNameFilters(
            {QStringLiteral("Models (*.safetensors *.ckpt)"), QStringLiteral("All files (*)")});
    }
    // The kind is copied out because the handler clears it before it imports.
    const ImportKind chosenKind = *kind;
    connect(dialog, &QFileDialog::finished, this, [this, dialog, chosenKind](int result) {
        // The files are read before the kind is cleared, because clearing it runs sync again.
        const QStringList files = dialog->selectedFiles();
        // The kind is cleared first, whatever closed the importer.
        m_context.state.overlays().setImportKind(std::nullopt);
        if (result != QDialog::Accepted || files.isEmpty()) return;
        importflow::finish(m_context, chosenKind, files.first());
    });
    m_dialog = dialog;
    // open() returns at once; the result arrives through the finished signal.
    dialog->open();
}

}  // namespace kelmora
