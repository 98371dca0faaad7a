#pragma once
// Frames the timeline's two sheets as window-modal dialogs on the window's background and keeps
// them in step with their state: the brand kit (380 pixels wide) while the brand sheet is
// shown, the AI clip sheet (440 wide) while it is shown. Escape or the close button closes a
// sheet as its Done or Cancel would, except while the AI request runs.

#include <QDialog>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kelmora {

class EngineClient;
class TimelineAIRun;
class TimelineAISheet;
class TimelineBrandSheet;
class TimelineExportState;

class TimelineSheetHost : public QObject {
    Q_OBJECT
public:
    TimelineSheetHost(QWidget* owner, TimelineExportState& state, TimelineAIRun& run,
                      EngineClient& engine);
    ~TimelineSheetHost() override;

    QDialog* brandDialog() const { return m_brand; }
    QDialog* aiDialog() const { return m_ai; }
    TimelineBrandSheet* brandSheet() const;
    TimelineAISheet* aiSheet() const;

private:
    void syncBrand();
    void syncAI();

    QWidget* m_owner;
    TimelineExportState& m_state;
    TimelineAIRun& m_run;
    EngineClient& m_engine;
    QPointer<QDialog> m_brand;
    QPointer<QDialog> m_ai;
};

}  // namespace kelmora
