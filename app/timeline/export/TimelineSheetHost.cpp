#include "TimelineSheetHost.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "TimelineAIRun.h"
#include "TimelineAISheet.h"
#include "TimelineBrandSheet.h"
#include "TimelineExportState.h"
#include "app/design/DT.h"

namespace kelmora {

TimelineSheetHost::TimelineSheetHost(QWidget* owner, TimelineExportState& state,
                                     TimelineAIRun& run, EngineClient& engine)
    : QObject(owner), m_owner(owner), m_state(state), m_run(run), m_engine(engine) {
    connect(&m_state, &TimelineExportState::changed, this, &TimelineSheetHost::syncBrand);
    connect(&m_run, &TimelineAIRun::changed, this, &TimelineSheetHost::syncAI);
    syncBrand();
    syncAI();
}

TimelineSheetHost::~TimelineSheetHost() {
    if (m_brand) m_brand->deleteLater();
    if (m_ai) m_ai->deleteLater();
}

TimelineBrandSheet* TimelineSheetHost::brandSheet() const {
    return m_brand ? m_brand->findChild<TimelineBrandSheet*>() : nullptr;
}

TimelineAISheet* TimelineSheetHost::aiSheet() const {
    return m_ai ? m_ai->findChild<TimelineAISheet*>() : nullptr;
}

QDialog* TimelineSheetHost::frame(const QString& name, int width) {
    auto* sheet = new QDialog(m_owner->window());
    sheet->setObjectName(name);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(width);
    sheet->setAutoFillBackground(true);
    QPalette p = sheet->palette();
    p.setColor(QPalette::Window, DT::bg);
    sheet->setPalette(p);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    sheet->installEventFilter(this);
    return sheet;
}

void TimelineSheetHost::syncBrand() {
    if (!m_state.showBrand()) {
        if (m_brand) m_brand->close();
        return;
    }
    if (m_brand) return;
    QDialog* sheet = frame(QStringLiteral("timelineBrandSheet"), 380);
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
    QDialog* sheet = frame(QStringLiteral("timelineAISheet"), 440);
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
        if (m_run.showGen()) m_run.cancel();
    });
    m_ai = sheet;
    sheet->open();
}

bool TimelineSheetHost::eventFilter(QObject* watched, QEvent* event) {
    // The AI sheet stays while its request runs: Escape and the close button wait for it.
    if (watched == m_ai && m_run.generating()) {
        if (event->type() == QEvent::Close) {
            if (m_run.showGen()) {
                event->ignore();
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmora
