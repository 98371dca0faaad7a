#pragma once
// The window's file importer: a file dialog shown while the window's importKind is set, for
// an input image, a LoRA or a checkpoint. Closing it in any way clears importKind; a chosen file
// goes to the import flow.

#include <QFileDialog>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kelmora {

struct WindowContext;

class FileImporter : public QObject {
    Q_OBJECT
public:
    FileImporter(WindowContext& context, QWidget* window);

    QFileDialog* dialog() const { return m_dialog; }

private:
    void sync();

    WindowContext& m_context;
    QWidget* m_window;
    QPointer<QFileDialog> m_dialog;
};

}  // namespace kelmora
