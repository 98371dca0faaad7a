/*
 * Builds the LoRA section once and afterwards rebuilds only its rows. rebuildRows throws away
 * every LoraRow and creates one for each file that LoraSelection::shownLoras lets through. It runs
 * whenever the engine's list, the privacy unlock, the NSFW marks or the pass hash change. Row
 * signals become LoraSelection calls or the window's NSFW action, keyed by the file name captured
 * when the row was built. refreshSelection then copies on/off, weight and family mismatch from the
 * model onto each row, and refreshNote shows the selected model's note.
 */
#include "LoraList.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "GenerationRules.h"
#include "LoraRow.h"
#include "LoraSelection.h"
#include "ModelWatch.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/library/LibraryState.h"
#include "app/library/PrivateLock.h"
#include "app/window/WindowContext.h"

namespace kelmora {

LoraList::LoraList(WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("loraList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_noteRow = new QWidget(this);
    auto* noteLine = new QHBoxLayout(m_noteRow);
    noteLine->setContentsMargins(0, 0, 0, 0);
    noteLine->setSpacing(5);
    m_noteSymbol = new SymbolView(QStringLiteral("info.circle"), 10, DT::textDim, m_noteRow);
    noteLine->addWidget(m_noteSymbol, 0, Qt::AlignTop);
    m_note = new QLabel(m_noteRow);
    m_note->setObjectName(QStringLiteral("loraNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setFont(Typography::font(TextStyle::caption2));
    noteLine->addWidget(m_note, 1);
    column->addWidget(m_noteRow);

    m_empty = new QLabel(LoraSelection::emptyText, this);
    m_empty->setObjectName(QStringLiteral("loraEmpty"));
    m_empty->setWordWrap(true);
    m_empty->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_empty, DT::textDim);
    column->addWidget(m_empty);

    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(m_rowsBox);

    m_import = new QPushButton(Icons::icon(QStringLiteral("plus.circle"), 12, DT::text),
                               QStringLiteral("Import LoRA"), this);
    m_import->setObjectName(QStringLiteral("importLora"));
    m_import->setFont(Typography::font(TextStyle::caption));
    m_import->setCursor(Qt::PointingHandCursor);
    connect(m_import, &QAbstractButton::clicked, this,
            [this] { m_context.state.overlays().setImportKind(ImportKind::lora); });
    column->addWidget(m_import, 0, Qt::AlignLeft);

    connect(&context.engine(), &EngineClient::lorasChanged, this, &LoraList::rebuildRows);
    connect(&context.state.privacy(), &PrivacyState::unlockedChanged, this, &LoraList::rebuildRows);
    connect(&context.state.library(), &LibraryState::nsfwModelsChanged, this,
            &LoraList::rebuildRows);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            &LoraList::rebuildRows);
    // A model switch changes both the note and each row's family mismatch, so both are refreshed.
    ModelWatch::connect(context.app, this, {&StudioModel::selectedModelIDChanged}, [this] {
        refreshNote();
        refreshSelection();
    });
    ModelWatch::connect(context.app, this, {&StudioModel::selectedLorasChanged},
                        [this] { refreshSelection(); });
    refreshNote();
    rebuildRows();
}

void LoraList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    EngineClient& engine = m_context.engine();
    // Offline, no request is made and the rows keep the last list the engine gave.
    if (engine.online()) engine.refreshLoras();
}

// Linear search by file name; returns the first match, or null when no row shows that file.
LoraRow* LoraList::row(const QString& file) const {
    for (LoraRow* r : m_rows)
        if (r->lora().file == file) return r;
    return nullptr;
}

void LoraList::refreshNote() {
    const auto note = LoraSelection::modelNote(m_context.model().selectedModelID());
    m_noteRow->setVisible(note.has_value());
    // With no note the row is only hidden; its old text and colour stay until a note comes again.
    if (!note) return;
    m_note->setText(note->text);
    const QColor color = note->warning ? DT::orange : DT::textDim;
    Theme::setTextColor(m_note, color);
    m_noteSymbol->setColor(color);
}

void LoraList::rebuildRows() {
    for (LoraRow* r : m_rows) {
        m_rowsLayout->removeWidget(r);
        // deleteLater rather than delete: a rebuild can start from inside a row's own click,
        // through the NSFW action changing the marks, and that row must outlive the signal.
        r->deleteLater();
    }
    m_rows.clear();
    // The lock is read again on each rebuild, so a changed pass hash or unlock state decides
    // whether marked files are left out.
    PrivateLock lock = PrivateLock::read(QSettings(), m_context.state.privacy().unlocked());
    // The marks as the window holds them, so a mark made anywhere shows here at once.
    lock.nsfwModels = m_context.state.library().nsfwModels();
    const QList<LoRAFile> shown =
        LoraSelection::shownLoras(m_context.engine().loras(), lock.closed, lock.nsfwModels);
    for (const LoRAFile& lora : shown) {
        auto* r = new LoraRow(lora, lock.nsfwModels.contains(lora.file), m_rowsBox);
        // Copied by value: lora refers into the local list, which is gone by the time any of these
        // lambdas runs.
        const QString file = lora.file;
        connect(r, &LoraRow::toggled, this,
                [this, file] { LoraSelection::toggleLora(m_context.model(), file); });
        connect(r, &LoraRow::weightMoved, this, [this, file](double weight) {
            LoraSelection::setLoraWeight(m_context.model(), file, weight);
        });
        // The list is built again when the marks change.
        connect(r, &LoraRow::nsfwToggled, this,
                [this, file] { WindowActions::call(m_context.actions.toggleNSFW, file); });
        connect(r, &LoraRow::deleteRequested, this, [this, file] {
            LoraSelection::deleteLora(m_context.model(), m_context.engine(),
                                      m_context.state.toast(), file);
        });
        m_rows.append(r);
        m_rowsLayout->addWidget(r);
        r->show();
    }
    m_empty->setVisible(shown.isEmpty());
    m_rowsBox->setVisible(!shown.isEmpty());
    // New rows start switched off with no warning; this brings them to the model's current
    // selection.
    refreshSelection();
}

void LoraList::refreshSelection() {
    const StudioModel& model = m_context.model();
    for (LoraRow* r : m_rows) {
        const QString& file = r->lora().file;
        r->setOn(LoraSelection::isLoraOn(model, file), LoraSelection::loraWeight(model, file));
        // The warning compares the LoRA's base family with the selected model; no text means the
        // row hides it.
        r->setMismatch(GenerationRules::loraMismatch(m_context, r->lora().base));
    }
}

}  // namespace kelmora
