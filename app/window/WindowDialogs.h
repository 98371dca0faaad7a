#pragma once
// Presents the window's alert, confirmation dialogs and sheets from the window state: a dialog
// is up while its item (or flag) is set, and closing it in any way clears the item. Dialogs are
// window-modal and opened with open(), so nothing waits in a nested event loop.

#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace kelmora {

struct WindowContext;
struct StoredGeneration;
class ViewRegistry;

class WindowDialogs : public QObject {
    Q_OBJECT
public:
    WindowDialogs(WindowContext& context, const ViewRegistry& registry, QWidget* window);

    // The dialog shown now for each surface (none while it is closed); for tests.
    QDialog* newProjectAlert() const { return m_newProject; }
    QMessageBox* upscaleDialog() const { return m_upscale; }
    QMessageBox* deleteDialog() const { return m_delete; }
    QMessageBox* beforeDownloadDialog() const { return m_beforeDownload; }
    QMessageBox* fastTierDialog() const { return m_fastTier; }
    QMessageBox* editSetupDialog() const { return m_editSetup; }
    QDialog* replaceBackgroundSheet() const { return m_replaceBg; }
    QDialog* licensesSheet() const { return m_licenses; }

    // The side, in points, of the picture the delete question shows of its image.
    static constexpr int deletePictureSide = 64;

private:
    // The image the delete question is about, scaled to fit its picture (null when unreadable).
    QImage deletePicture(const StoredGeneration& image, qreal scale) const;

    void syncNewProject();
    void syncUpscale();
    void syncDelete();
    void syncBeforeDownload();
    void syncFastTier();
    void syncEditSetup();
    void syncReplaceBackground();
    void syncLicenses();

    WindowContext& m_context;
    const ViewRegistry& m_registry;
    QWidget* m_window;
    QPointer<QDialog> m_newProject;
    QPointer<QMessageBox> m_upscale;
    QPointer<QMessageBox> m_delete;
    QPointer<QMessageBox> m_beforeDownload;
    QPointer<QMessageBox> m_fastTier;
    QPointer<QMessageBox> m_editSetup;
    QPointer<QDialog> m_replaceBg;
    QPointer<QDialog> m_licenses;
};

}  // namespace kelmora
