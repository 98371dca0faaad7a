/*
 * Shows the engine's storage report on one of three stacked faces: scanning, failed, or the report
 * itself. `sync` chooses the face from `PrefsState`: without a report, the failed flag selects
 * face 1 or 0; with one, it shows face 2 and rebuilds the groups from the items the lock leaves
 * visible. A load starts on the first lasting show without a report, on either Rescan button, and
 * when the engine comes back online while no report is held. Each item's row ends in a trash
 * button that opens `confirmDelete`, or in a spinner while the item's deletion runs.
 */
#include "StoragePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "PrefsActions.h"
#include "PrefsWidgets.h"
#include "StorageGroups.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/library/LibraryState.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/library/PrivateLock.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

namespace {

// A 7 px dot with a tooltip, telling whether the item is in use.
class UsageDot : public QWidget {
public:
    UsageDot(bool inUse, QWidget* parent) : QWidget(parent), m_inUse(inUse) {
        setFixedSize(7, 7);
        setToolTip(inUse ? QStringLiteral("In use") : QStringLiteral("Not used — safe to delete"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_inUse ? DT::alpha(DT::green, 0.75) : QColor(142, 142, 147, 115));
        p.drawEllipse(rect());
    }

private:
    bool m_inUse;
};

}  // namespace

StoragePanel::StoragePanel(WindowContext& context, PrefsActions& actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(actions) {
    setObjectName(QStringLiteral("storagePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout* header = prefswidgets::addHeader(layout, QStringLiteral("Storage"), this);
    QPushButton* rescan = modeltools::symbolButton(QStringLiteral("arrow.clockwise"), 13,
                                                   DT::textDim, QStringLiteral("Rescan"), this);
    rescan->setObjectName(QStringLiteral("rescanButton"));
    header->addWidget(rescan);
    // The result arrives later through `storageChanged`, which calls `sync`.
    connect(rescan, &QPushButton::clicked, this, [this] { m_actions.loadStorage(); });

    // The faces' indices 0, 1 and 2 follow the order in which they are added below; `sync` relies
    // on them.
    m_faces = new QStackedWidget(this);
    layout->addWidget(m_faces, 1);

    // 0: scanning.
    auto* scanning = new QWidget(m_faces);
    scanning->setObjectName(QStringLiteral("scanning"));
    auto* scanLayout = new QVBoxLayout(scanning);
    scanLayout->addStretch(1);
    scanLayout->addWidget(new PhyllotaxisSpinner(18, scanning), 0, Qt::AlignHCenter);
    scanLayout->addWidget(modeltools::label(QStringLiteral("Scanning…"),
                                            Typography::font(TextStyle::caption), DT::textDim,
                                            scanning),
                          0, Qt::AlignHCenter);
    scanLayout->addStretch(1);
    m_faces->addWidget(scanning);

    // 1: the read failed.
    auto* failed = new QWidget(m_faces);
    failed->setObjectName(QStringLiteral("failed"));
    auto* failLayout = new QVBoxLayout(failed);
    failLayout->addStretch(1);
    QLabel* failText = modeltools::label(PrefsActions::storageFailedText,
                                         Typography::font(TextStyle::caption), DT::textDim, failed,
                                         true);
    failText->setAlignment(Qt::AlignHCenter);
    failLayout->addWidget(failText);
    QPushButton* retry = modeltools::smallButton(QStringLiteral("Rescan"), failed);
    retry->setObjectName(QStringLiteral("retryButton"));
    failLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failLayout->addStretch(1);
    connect(retry, &QPushButton::clicked, this, [this] { m_actions.loadStorage(); });
    m_faces->addWidget(failed);

    // 2: the report.
    auto* report = new QWidget(m_faces);
    report->setObjectName(QStringLiteral("report"));
    auto* reportLayout = new QVBoxLayout(report);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->setSpacing(0);
    auto* summary = new QWidget(report);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(14, 10, 14, 10);
    summaryRow->addWidget(modeltools::label(QStringLiteral("Total used by models"),
                                            Typography::font(TextStyle::callout), DT::text,
                                            summary));
    summaryRow->addStretch(1);
    m_total = modeltools::label(QString(), Typography::font(TextStyle::headline), DT::accent,
                                summary);
    m_total->setObjectName(QStringLiteral("total"));
    summaryRow->addWidget(m_total);
    reportLayout->addWidget(summary);
    reportLayout->addWidget(modeltools::divider(report));
    // `sync` clears and refills this column on every call.
    m_groups = prefswidgets::addScrollColumn(reportLayout, report, 6, 12).column;
    m_faces->addWidget(report);

    // Every change to the report, including deletions starting or ending, rebuilds the face.
    connect(&actions.state(), &PrefsState::storageChanged, this, &StoragePanel::sync);
    // Closing or opening the private lock, or marking a model, hides or shows its rows.
    connect(&context.state.privacy(), &PrivacyState::unlockedChanged, this, &StoragePanel::sync);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this, &StoragePanel::sync);
    connect(&context.state.library(), &LibraryState::nsfwModelsChanged, this, &StoragePanel::sync);
    sync();
    // The engine walks its folders for the report: once when the panel appears without one. A
    // report already read is shown as it is; Rescan reads again.
    onLastingShow(this, [this] {
        if (!m_actions.state().storageInfo()) m_actions.loadStorage();
    });
    // The engine back while the panel says it couldn't be read: the panel reads it again.
    EngineClient& engine = context.engine();
    // `engine` is captured by reference. The visibility check keeps a hidden panel from starting a
    // scan, and a report already held is not re-read.
    connect(&engine, &EngineClient::onlineChanged, this, [this, &engine] {
        if (engine.online() && isVisible() && !m_actions.state().storageInfo())
            m_actions.loadStorage();
    });
}

void StoragePanel::sync() {
    const PrefsState& state = m_actions.state();
    const auto& info = state.storageInfo();
    if (!info) {
        // Without a report, the failed flag separates a read that failed (1) from one still under
        // way (0).
        m_faces->setCurrentIndex(state.storageFailed() ? 1 : 0);
        return;
    }
    m_faces->setCurrentIndex(2);
    m_total->setText(StorageGroups::size(info->total_bytes));
    prefswidgets::clearLayout(m_groups);
    QWidget* host = m_groups->parentWidget();
    // The engine's total stays: it names nothing the lock hides.
    const PrivateLock lock{m_context.state.privateLocked(), m_context.state.library().nsfwModels()};
    const QList<StorageItem> items = StorageGroups::visible(info->items, lock);
    // Each non-empty group gets a header with its uppercased label and the sum of its visible
    // items' sizes, followed by its rows.
    for (const StorageGroups::Group& group : StorageGroups::group(items)) {
        auto* head = new QWidget(host);
        head->setObjectName(QStringLiteral("groupHeader"));
        head->setProperty("group", group.key);
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 8, 0, 2);
        QFont caps = Typography::font(TextStyle::caption2, QFont::DemiBold);
        caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        QLabel* title = modeltools::label(group.label.toUpper(), caps, DT::textDim, head);
        title->setObjectName(QStringLiteral("groupTitle"));
        headRow->addWidget(title);
        headRow->addStretch(1);
        QLabel* sum =
            modeltools::label(StorageGroups::size(group.bytes()), caps, DT::textDim, head);
        sum->setObjectName(QStringLiteral("groupTotal"));
        headRow->addWidget(sum);
        m_groups->addWidget(head);
        for (const StorageItem& item : group.items) m_groups->addWidget(row(item, host));
    }
}

// Builds one row: the usage dot, then the label over its usage, then the size, then a spinner or a
// trash button. The row carries its item's path as a property.
QWidget* StoragePanel::row(const StorageItem& item, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("storageRow"));
    line->setProperty("path", item.path);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);
    row->addWidget(new UsageDot(item.inUse, line));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* label = modeltools::label(item.label, Typography::font(TextStyle::callout), DT::text,
                                      line);
    label->setMinimumWidth(40);
    // Long labels are cut in the middle to 190 px, keeping both ends, and the tooltip holds the
    // whole label.
    label->setText(QFontMetrics(label->font()).elidedText(item.label, Qt::ElideMiddle, 190));
    label->setToolTip(item.label);
    texts->addWidget(label);
    QLabel* usage = modeltools::label(item.usage, Typography::font(TextStyle::caption2),
                                      item.inUse ? DT::textDim : DT::alpha(DT::orange, 0.85), line);
    texts->addWidget(usage);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    // Inter's digits are of equal width.
    const QFont digits = Typography::font(TextStyle::caption);
    row->addWidget(modeltools::label(StorageGroups::size(item.bytes), digits, DT::textDim, line));
    // Deletions are tracked by path. When the engine's answer changes the state, `sync` rebuilds
    // the row with its trash button again.
    if (m_actions.state().storageDeleting().contains(item.path)) {
        auto* spinner = new PhyllotaxisSpinner(12, line);
        spinner->setObjectName(QStringLiteral("deleting"));
        row->addWidget(spinner);
    } else {
        QPushButton* trash = modeltools::symbolButton(
            QStringLiteral("trash"), 12, DT::alpha(DT::red, 0.85), QStringLiteral("Delete"), line);
        trash->setObjectName(QStringLiteral("trashButton"));
        // `item` is copied into the lambda, so the question keeps its data after `sync` has
        // deleted this row.
        connect(trash, &QPushButton::clicked, this, [this, item] { confirmDelete(item); });
        row->addWidget(trash);
    }
    return line;
}

// The box opens window-modally and deletes itself on close; nothing is deleted unless the Delete
// button is chosen.
void StoragePanel::confirmDelete(const StorageItem& item) {
    auto* box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("confirmStorageDelete"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Delete this model?"));
    box->setText(QStringLiteral("Delete this model?"));
    box->setInformativeText(StorageGroups::confirmMessage(item));
    // Plain text keeps a label from being read as rich text.
    box->setTextFormat(Qt::PlainText);
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete ") + item.label, QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Only the Delete button starts the deletion. Cancel, Escape or the lock's `reject` do nothing
    // further.
    connect(box, &QMessageBox::buttonClicked, this, [this, item, remove](QAbstractButton* b) {
        if (b == remove) m_actions.deleteStorage(item);
    });
    // The private lock closing over a marked model hides its row; the question about it goes
    // too, as if cancelled, rather than naming it and offering to delete it.
    const auto cancelWhenHidden = [this, box, item] {
        const PrivateLock lock{m_context.state.privateLocked(),
                               m_context.state.library().nsfwModels()};
        // The item is checked as a one-item list against the lock as it now stands.
        if (StorageGroups::visible({item}, lock).isEmpty()) box->reject();
    };
    // The box is the context of these connections, so they end when it closes and deletes itself.
    connect(&m_context.state.privacy(), &PrivacyState::unlockedChanged, box, cancelWhenHidden);
    connect(&m_context.state.settings(), &WindowSettings::passHashChanged, box, cancelWhenHidden);
    connect(&m_context.state.library(), &LibraryState::nsfwModelsChanged, box, cancelWhenHidden);
    // `open` returns at once; the answer arrives through `buttonClicked`.
    box->open();
}

}  // namespace kelmora
