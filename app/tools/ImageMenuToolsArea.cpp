#include "ImageMenuToolsArea.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

#include "ImageMenuTools.h"
#include "app/product/FilePanels.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// The export writes the image's PNG: a name typed with another extension ("whale.jpg") gets
// ".png" added before the dialog takes it, so the question about replacing a file is asked of
// the file that will be written.
class PngSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !files.first().isEmpty() && !QFileInfo(files.first()).isDir()) {
            const QString png = FilePanels::withSuffix(files.first(), QStringLiteral("png"));
            // The name field is where the dialog reads the name from (selectFile leaves it
            // alone while it has the focus).
            auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (png != files.first()) {
                if (field)
                    field->setText(png);
                else
                    selectFile(png);
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

void askExportPath(QWidget* window, const QString& name,
                   std::function<void(const QString& path)> chosen) {
    static QPointer<QFileDialog> open;
    if (open) open->close();
    auto* dialog = new PngSaveDialog(window);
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
