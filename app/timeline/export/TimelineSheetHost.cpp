/*
 * Keeps each sheet dialog in step with a flag. On every changed signal, syncBrand and syncAI open
 * their sheet when the flag is on and none exists, and close it when the flag turns off. Closing a
 * dialog by any means reports back through finished: it clears the brand flag or cancels the AI
 * run. The dialogs are held through QPointer, so they read as null once deleted, and the accessors
 * look up the content widget inside each one.
 */
#include "TimelineSheetHost.h"

#include <QDialog>
#include <QLayout>

#include "TimelineAIRun.h"
#include "TimelineAISheet.h"
#include "TimelineBrandSheet.h"
#include "TimelineExportState.h"
#include "app/design/SheetFrame.h"

namespace kelmora {

TimelineSheetHost::TimelineSheetHost(QWidget* owner, TimelineExportState& state,
                                     TimelineAIRun& run, EngineClient& engine)
    : QObject(owner), m_owner(owner), m_state(state), m_run(run), m_engine(engine) {
    connect(&m_state, &TimelineExportState::changed, this, &TimelineSheetHost::syncBrand);
    connect(&m_run, &TimelineAIRun::changed, this, &TimelineSheetHost::syncAI);
    // Syncing once here opens a sheet whose flag is already set.
    syncBrand();
    syncAI();
}

TimelineSheetHost::~TimelineSheetHost() {
    // Sheets still around when the host goes are scheduled for deletion.
    if (m_brand) m_brand->deleteLater();
    if (m_ai) m_ai->deleteLater();
}

TimelineBrandSheet* TimelineSheetHost::brandSheet() const {
    return m_brand ? m_brand->findChild<TimelineBrandSheet*>() : nullptr;
}

TimelineAISheet* TimelineSheetHost::aiSheet() const {
    return m_ai ? m_ai->findChild<TimelineAISheet*>() : nullptr;
}

void TimelineSheetHost::syncBrand() {
    if (!m_state.showBrand()) {
        if (m_brand) m_brand->close();
        return;
    }
    // Repeated changed signals while a sheet is shown open no second one.
    if (m_brand) return;
    QDialog* sheet =
        SheetFrame::dialog(m_owner->window(), QStringLiteral("timelineBrandSheet"), 380);
    sheet->layout()->addWidget(new TimelineBrandSheet(m_state, sheet));
    connect(sheet, &QDialog::finished, this, [this] { m_state.setShowBrand(false); });
    m_brand = sheet;
    sheet->open();
}

void TimelineSheetHost::syncAI() {
    if (!m_run.showGen()) {
        if (m_ai) m_ai->close();
        return;
    }
    if (m_ai) return;
    QDialog* sheet = SheetFrame::dialog(m_owner->window(), QStringLiteral("timelineAISheet"), 440);
    // The AI sheet stays while its request runs: Escape and the close button wait for it.
    SheetFrame::holdWhile(sheet, this, [this] { return m_run.generating() && m_run.showGen(); });
    auto* content = new TimelineAISheet(m_run, m_engine, sheet);
    content->onPickStart = [this, sheet] {
        m_state.panels.openFile(sheet, QStringLiteral("Choose first frame"),
                                QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.heic *.bmp)"),
                                [run = QPointer<TimelineAIRun>(&m_run)](const QString& path) {
                                    if (run && !path.isEmpty()) run->setGenStart(path);
                                });
    };
    sheet->layout()->addWidget(content);
    connect(sheet, &QDialog::finished, this, [this] {
        // The run is cancelled only while it still asks for the sheet. A close caused by syncAI
        // after showGen went false cancels nothing.
        if (m_run.showGen()) m_run.cancel();
    });
    m_ai = sheet;
    sheet->open();
}

}  // namespace kelmora
