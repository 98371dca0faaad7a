/*
 * Puts the image menu's tools into each window. A set-up step registered with the view registry
 * makes one ImageMenuTools parented to the window object and points the window's four hooks at it.
 * The save asker it hands the tools opens the export dialog. That dialog is not modal and reports
 * back through a callback, so an export goes on only when the user confirms a path.
 */
#include "ImageMenuToolsArea.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include "ImageMenuTools.h"
#include "app/product/FilePanels.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void askExportPath(QWidget* window, const QString& name,
                   std::function<void(const QString& path)> chosen) {
    // Shared by every call, across windows. The QPointer turns null once an earlier dialog is
    // deleted, so only a dialog still open is closed here, and WA_DeleteOnClose then deletes it.
    static QPointer<QFileDialog> open;
    if (open) open->close();
    // A name typed with another extension gets ".png" added before the dialog takes it.
    auto* dialog = new SuffixSaveDialog(window);
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setWindowTitle(QStringLiteral("Export Image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    // The pictures folder, or the home folder where there is none (never the folder the studio
    // was started from).
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    dialog->setDirectory(QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    dialog->selectFile(name);
    // The dialog is the slot's context, so the callback goes away with the dialog. fileSelected is
    // emitted only when the user accepts, and an empty path is ignored, so cancelling calls
    // nothing.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString& path) {
                         if (chosen && !path.isEmpty()) chosen(path);
                     });
    open = dialog;
    // Not modal: the window goes on answering while the user picks a place.
    dialog->show();
}

void registerImageMenuTools(ViewRegistry& registry) {
    registry.addSetup([](WindowContext& context, QObject* owner) {
        // Held weakly. If the window is destroyed before an export is asked, the asker passes a
        // null window rather than a dangling pointer.
        QPointer<QWidget> window = qobject_cast<QWidget*>(owner);
        auto asker = [window](const QString& name, std::function<void(const QString&)> chosen) {
            askExportPath(window, name, std::move(chosen));
        };
        // Parented to the window object, which deletes it along with itself; the hooks below
        // capture this raw pointer.
        auto* tools = new ImageMenuTools(context, asker, owner);
        tools->setObjectName(QStringLiteral("imageMenuTools"));
        WindowActions& hooks = context.actions;
        hooks.generateVariations = [tools](const StoredGeneration& item, int count) {
            tools->generateVariations(item, count);
        };
        hooks.kenBurns = [tools](const StoredGeneration& item, const QString& motion) {
            tools->kenBurns(item, motion);
        };
        hooks.editImage = [tools](const StoredGeneration& item) { tools->editImage(item); };
        hooks.exportImage = [tools](const StoredGeneration& item) { tools->exportImage(item); };
    });
}

}  // namespace kelmora
