#pragma once
// One Civitai search result in the browser: its thumbnail, name with the "18+" mark of NSFW
// models, base model and size, the warning of a LoRA that no downloaded checkpoint can run, the
// version menu (versions and their files) and the "Download and Use" button. The row is as wide
// as its content, up to the list's width.
//
// While any Civitai download runs, the row's menu and button wait (setBusy).

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "CivitaiPanelRules.h"
#include "engine/core/DTModel.h"
#include "engine/media/EngineCivitaiRecords.h"

class QLabel;
class QMenu;
class QPushButton;

namespace kelmora {

class CivitaiPanelThumbs;
class LocalImage;

class CivitaiPanelRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int thumbSide = 46;

    CivitaiPanelRow(const CivitaiModel& model, CivitaiPanelThumbs& thumbs, QWidget* parent);

    const CivitaiModel& model() const { return m_model; }

    // Every download control waits while a download runs.
    void setBusy(bool busy);
    // Shows or hides the compatibility warning for the engine's checkpoints.
    void setCheckpoints(const QList<DTModel>& models);

    QPushButton* downloadButton() const { return m_download; }
    // None when the model offers no choice of version or file.
    QPushButton* versionButton() const { return m_versions; }
    QMenu* versionMenu() const { return m_menu; }
    QLabel* warningLabel() const { return m_warning; }
    QWidget* nsfwBadge() const { return m_badge; }

signals:
    // The row's button or a version menu item asks for this file.
    void downloadRequested(const kelmora::CivitaiModel& model,
                           const kelmora::CivitaiChoice& choice);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildMenu();

    CivitaiModel m_model;
    QLabel* m_warning = nullptr;
    QWidget* m_badge = nullptr;
    QPushButton* m_versions = nullptr;
    QMenu* m_menu = nullptr;
    QPushButton* m_download = nullptr;
};

}  // namespace kelmora
