#pragma once
// The file panels the product and logo studios show: open a file, choose a folder, save a
// file. Each answers later with the chosen path, or not at all when the user cancels. The
// studios hold a copy, so a test puts its own answers in place of the system's panels.

#include <QFileDialog>
#include <QString>
#include <functional>

class QWidget;

namespace kelmora {

// A save dialog that keeps the type it saves: a name typed with another extension
// ("brand.jpg") gets the default suffix added before the dialog takes it, so the question about
// replacing a file is asked of the file that will be written.
class SuffixSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override;
};

struct FilePanels {
    using Done = std::function<void(const QString& path)>;
    // (parent, title, name filter, done)
    std::function<void(QWidget*, const QString&, const QString&, Done)> openFile;
    // (parent, title, accept button's text, done)
    std::function<void(QWidget*, const QString&, const QString&, Done)> openFolder;
    // (parent, title, suggested name, name filter, done)
    std::function<void(QWidget*, const QString&, const QString&, const QString&, Done)> saveFile;

    // The desktop's own panels, window-modal, never blocking the event loop. A name typed into
    // the save panel without the suggested name's extension gets it.
    static FilePanels system();

    // The path with ".<suffix>" added unless it already ends so (in any case): what a save
    // writes when the name typed has no extension of its kind.
    static QString withSuffix(const QString& path, const QString& suffix);
};

}  // namespace kelmora
