#pragma once
// The video workspace's models panel: the recommended video checkpoints the engine offers and
// any other video checkpoint already downloaded, each as a model row with its download, cancel
// and delete controls, under a short note. It loads nothing by itself; Refresh reloads the
// engine's list, and running downloads keep it current.

#include <QWidget>

#include "ModelRowView.h"

namespace kelmora {

struct WindowContext;
class ModelLibraryActions;
class ModelListView;
class PanelHeader;

class VideoModelsPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString note = QStringLiteral(
        "Local video models. Wan 1.3B is fast (great on 16GB RAM); 14B / LTX are higher quality "
        "but slower.");

    VideoModelsPanel(WindowContext& context, ModelLibraryActions& actions,
                     QWidget* parent = nullptr);

    PanelHeader* header() const { return m_header; }
    ModelListView* list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void syncList();

    WindowContext& m_context;
    ModelRowContext m_rows;
    PanelHeader* m_header;
    ModelListView* m_list;
};

}  // namespace kelmora
