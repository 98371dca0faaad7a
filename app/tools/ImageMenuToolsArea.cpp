#include "ImageMenuToolsArea.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "ImageMenuTools.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void askExportPath(QWidget* window, const QString& name,
                   std::function<void(const QString& path)> chosen) {
    static QPointer<QFileDialog> open;
    if (open) open->close();
    auto* dialog = new QFileDialog(window);
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setWindowTitle(QStringLiteral("Export Image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->selectFile(name);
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
        QPointer<QWidget> window = qobject_cast<QWidget*>(owner);
        auto asker = [window](const QString& name, std::function<void(const QString&)> chosen) {
            askExportPath(window, name, std::move(chosen));
        };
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
