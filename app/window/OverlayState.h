#pragma once
// What covers the window: the full-window editors with their busy flags and results, and which
// dialog, sheet or importer is up and for which item. Closing a dialog in any way clears its item.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include "WindowEnums.h"
#include "engine/core/DTModel.h"
#include "kit/GenerationStore.h"

#include "kit/Observable.h"

namespace kelmora {

class OverlayState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showSketch READ showSketch WRITE setShowSketch NOTIFY showSketchChanged)
    Q_PROPERTY(std::optional<QString> sketchResultURL READ sketchResultURL WRITE setSketchResultURL
                   NOTIFY sketchResultURLChanged)
    Q_PROPERTY(bool sketchBusy READ sketchBusy WRITE setSketchBusy NOTIFY sketchBusyChanged)
    Q_PROPERTY(bool showInpaint READ showInpaint WRITE setShowInpaint NOTIFY showInpaintChanged)
    Q_PROPERTY(std::optional<kelmora::StoredGeneration> inpaintBase READ inpaintBase WRITE
                   setInpaintBase NOTIFY inpaintBaseChanged)
    Q_PROPERTY(std::optional<QString> inpaintResultURL READ inpaintResultURL WRITE
                   setInpaintResultURL NOTIFY inpaintResultURLChanged)
    Q_PROPERTY(bool inpaintBusy READ inpaintBusy WRITE setInpaintBusy NOTIFY inpaintBusyChanged)
    Q_PROPERTY(bool showTimeline READ showTimeline WRITE setShowTimeline NOTIFY showTimelineChanged)
    Q_PROPERTY(QStringList timelineAvailable READ timelineAvailable WRITE setTimelineAvailable
                   NOTIFY timelineAvailableChanged)
    Q_PROPERTY(QStringList timelineInitial READ timelineInitial WRITE setTimelineInitial NOTIFY
                   timelineInitialChanged)
    Q_PROPERTY(bool timelineBusy READ timelineBusy WRITE setTimelineBusy NOTIFY timelineBusyChanged)
    Q_PROPERTY(std::optional<kelmora::StoredGeneration> confirmUpscale READ confirmUpscale WRITE
                   setConfirmUpscale NOTIFY confirmUpscaleChanged)
    Q_PROPERTY(std::optional<kelmora::StoredGeneration> confirmDelete READ confirmDelete WRITE
                   setConfirmDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(std::optional<kelmora::DTModel> confirmNCModel READ confirmNCModel WRITE
                   setConfirmNCModel NOTIFY confirmNCModelChanged)
    Q_PROPERTY(std::optional<kelmora::StoredGeneration> confirmEditDownload READ confirmEditDownload
                   WRITE setConfirmEditDownload NOTIFY confirmEditDownloadChanged)
    Q_PROPERTY(std::optional<kelmora::StoredGeneration> replaceBgItem READ replaceBgItem WRITE
                   setReplaceBgItem NOTIFY replaceBgItemChanged)
    Q_PROPERTY(bool showLicenses READ showLicenses WRITE setShowLicenses NOTIFY showLicensesChanged)
    Q_PROPERTY(bool showNewProjectAlert READ showNewProjectAlert WRITE setShowNewProjectAlert NOTIFY
                   showNewProjectAlertChanged)
    Q_PROPERTY(QString alertProjectName READ alertProjectName WRITE setAlertProjectName NOTIFY
                   alertProjectNameChanged)
    Q_PROPERTY(std::optional<kelmora::ImportKind> importKind READ importKind WRITE setImportKind
                   NOTIFY importKindChanged)

public:
    explicit OverlayState(QObject* parent = nullptr) : QObject(parent) {}

    // The sketch editor covers the window.
    bool showSketch() const { return m_showSketch; }
    void setShowSketch(bool v) {
        setIfChanged(this, m_showSketch, v, &OverlayState::showSketchChanged);
    }
    // The result image handed to the sketch editor.
    const std::optional<QString>& sketchResultURL() const { return m_sketchResultURL; }
    void setSketchResultURL(const std::optional<QString>& v) {
        setIfChanged(this, m_sketchResultURL, v, &OverlayState::sketchResultURLChanged);
    }
    // A sketch refinement is running.
    bool sketchBusy() const { return m_sketchBusy; }
    void setSketchBusy(bool v) {
        setIfChanged(this, m_sketchBusy, v, &OverlayState::sketchBusyChanged);
    }
    // The inpaint editor covers the window (only while inpaintBase is present).
    bool showInpaint() const { return m_showInpaint; }
    void setShowInpaint(bool v) {
        setIfChanged(this, m_showInpaint, v, &OverlayState::showInpaintChanged);
    }
    // The image being inpainted.
    const std::optional<kelmora::StoredGeneration>& inpaintBase() const { return m_inpaintBase; }
    void setInpaintBase(const std::optional<kelmora::StoredGeneration>& v) {
        setIfChanged(this, m_inpaintBase, v, &OverlayState::inpaintBaseChanged);
    }
    // The result image handed to the inpaint editor.
    const std::optional<QString>& inpaintResultURL() const { return m_inpaintResultURL; }
    void setInpaintResultURL(const std::optional<QString>& v) {
        setIfChanged(this, m_inpaintResultURL, v, &OverlayState::inpaintResultURLChanged);
    }
    // An inpaint or outpaint request is running.
    bool inpaintBusy() const { return m_inpaintBusy; }
    void setInpaintBusy(bool v) {
        setIfChanged(this, m_inpaintBusy, v, &OverlayState::inpaintBusyChanged);
    }
    // A full-window editor whose work lives only while it is open (the inpaint editor, the
    // timeline) covers the window: nothing beneath it may change unseen.
    bool editorHoldsWork() const { return m_showInpaint || m_showTimeline; }
    // The timeline editor covers the window.
    bool showTimeline() const { return m_showTimeline; }
    void setShowTimeline(bool v) {
        setIfChanged(this, m_showTimeline, v, &OverlayState::showTimelineChanged);
    }
    // Clips offered to the timeline editor.
    const QStringList& timelineAvailable() const { return m_timelineAvailable; }
    void setTimelineAvailable(const QStringList& v) {
        setIfChanged(this, m_timelineAvailable, v, &OverlayState::timelineAvailableChanged);
    }
    // Clips placed on the timeline when it opens.
    const QStringList& timelineInitial() const { return m_timelineInitial; }
    void setTimelineInitial(const QStringList& v) {
        setIfChanged(this, m_timelineInitial, v, &OverlayState::timelineInitialChanged);
    }
    // A timeline export is rendering.
    bool timelineBusy() const { return m_timelineBusy; }
    void setTimelineBusy(bool v) {
        setIfChanged(this, m_timelineBusy, v, &OverlayState::timelineBusyChanged);
    }
    // The timeline holds edits made while its export rendered, which the exported file does
    // not: the editor stays open with them when the export succeeds.
    bool timelineEditedSinceExport() const { return m_timelineEditedSinceExport; }
    void setTimelineEditedSinceExport(bool v) { m_timelineEditedSinceExport = v; }
    // Present, it shows the "Upscale" dialog for that image.
    const std::optional<kelmora::StoredGeneration>& confirmUpscale() const {
        return m_confirmUpscale;
    }
    void setConfirmUpscale(const std::optional<kelmora::StoredGeneration>& v) {
        setIfChanged(this, m_confirmUpscale, v, &OverlayState::confirmUpscaleChanged);
    }
    // Present, it shows the "Delete image?" dialog.
    const std::optional<kelmora::StoredGeneration>& confirmDelete() const {
        return m_confirmDelete;
    }
    void setConfirmDelete(const std::optional<kelmora::StoredGeneration>& v) {
        setIfChanged(this, m_confirmDelete, v, &OverlayState::confirmDeleteChanged);
    }
    // Present, it shows the "Before you download" dialog.
    const std::optional<kelmora::DTModel>& confirmNCModel() const { return m_confirmNCModel; }
    void setConfirmNCModel(const std::optional<kelmora::DTModel>& v) {
        setIfChanged(this, m_confirmNCModel, v, &OverlayState::confirmNCModelChanged);
    }
    // Present, it shows the "Set up instruction editing?" dialog.
    const std::optional<kelmora::StoredGeneration>& confirmEditDownload() const {
        return m_confirmEditDownload;
    }
    void setConfirmEditDownload(const std::optional<kelmora::StoredGeneration>& v) {
        setIfChanged(this, m_confirmEditDownload, v, &OverlayState::confirmEditDownloadChanged);
    }
    // Present, it opens the replace-background sheet for that image.
    const std::optional<kelmora::StoredGeneration>& replaceBgItem() const {
        return m_replaceBgItem;
    }
    void setReplaceBgItem(const std::optional<kelmora::StoredGeneration>& v) {
        setIfChanged(this, m_replaceBgItem, v, &OverlayState::replaceBgItemChanged);
    }
    // The licences sheet is shown.
    bool showLicenses() const { return m_showLicenses; }
    void setShowLicenses(bool v) {
        setIfChanged(this, m_showLicenses, v, &OverlayState::showLicensesChanged);
    }
    // The "New project" alert is shown.
    bool showNewProjectAlert() const { return m_showNewProjectAlert; }
    void setShowNewProjectAlert(bool v) {
        setIfChanged(this, m_showNewProjectAlert, v, &OverlayState::showNewProjectAlertChanged);
    }
    // The name typed in that alert.
    const QString& alertProjectName() const { return m_alertProjectName; }
    void setAlertProjectName(const QString& v) {
        setIfChanged(this, m_alertProjectName, v, &OverlayState::alertProjectNameChanged);
    }
    // Present, the file importer is open for that kind.
    const std::optional<kelmora::ImportKind>& importKind() const { return m_importKind; }
    void setImportKind(const std::optional<kelmora::ImportKind>& v) {
        setIfChanged(this, m_importKind, v, &OverlayState::importKindChanged);
    }

    // The inpaint editor shows only while both its flag and its image are there.
    bool inpaintVisible() const { return m_showInpaint && m_inpaintBase.has_value(); }

signals:
    void showSketchChanged();
    void sketchResultURLChanged();
    void sketchBusyChanged();
    void showInpaintChanged();
    void inpaintBaseChanged();
    void inpaintResultURLChanged();
    void inpaintBusyChanged();
    void showTimelineChanged();
    void timelineAvailableChanged();
    void timelineInitialChanged();
    void timelineBusyChanged();
    void confirmUpscaleChanged();
    void confirmDeleteChanged();
    void confirmNCModelChanged();
    void confirmEditDownloadChanged();
    void replaceBgItemChanged();
    void showLicensesChanged();
    void showNewProjectAlertChanged();
    void alertProjectNameChanged();
    void importKindChanged();

private:
    bool m_showSketch = false;
    std::optional<QString> m_sketchResultURL{};
    bool m_sketchBusy = false;
    bool m_showInpaint = false;
    std::optional<kelmora::StoredGeneration> m_inpaintBase{};
    std::optional<QString> m_inpaintResultURL{};
    bool m_inpaintBusy = false;
    bool m_showTimeline = false;
    QStringList m_timelineAvailable{};
    QStringList m_timelineInitial{};
    bool m_timelineBusy = false;
    bool m_timelineEditedSinceExport = false;
    std::optional<kelmora::StoredGeneration> m_confirmUpscale{};
    std::optional<kelmora::StoredGeneration> m_confirmDelete{};
    std::optional<kelmora::DTModel> m_confirmNCModel{};
    std::optional<kelmora::StoredGeneration> m_confirmEditDownload{};
    std::optional<kelmora::StoredGeneration> m_replaceBgItem{};
    bool m_showLicenses = false;
    bool m_showNewProjectAlert = false;
    QString m_alertProjectName{};
    std::optional<kelmora::ImportKind> m_importKind{};
};

}  // namespace kelmora
