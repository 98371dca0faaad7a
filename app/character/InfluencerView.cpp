/*
 * Builds the character studio panel: a header, a tip banner and a scrolling column of section
 * cards, each made by its own factory. Every factory appends to `m_syncs` a closure that redraws
 * its widgets from the InfluencerState. `sync` runs those closures in order, then opens or closes
 * the persona editor sheet and the delete confirmation to match the state. Changes from the state,
 * the runs, the engine, the studio model and the busy gate all lead back to `sync`. Widgets never
 * keep values of their own: a click writes to the state, and the resulting `changed` signal
 * redraws.
 */
#include "InfluencerView.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "CharacterWidgets.h"
#include "InfluencerRules.h"
#include "InfluencerRuns.h"
#include "InfluencerState.h"
#include "PersonaCards.h"
#include "PersonaEditSheet.h"
#include "app/design/CoachBanner.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/KeysHandOff.h"
#include "app/design/PanelSection.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/generate/BusyGate.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

using character::note;
using modeltools::label;

// The state is built over the window's store and parented to the view, so a view built again
// starts from a fresh state while the personas stay in the store.
InfluencerView::InfluencerView(WindowContext& context, PersonaStore& store, Enqueue onEnqueue,
                               Finish onFinish, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_state(new InfluencerState(store, this)),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("influencerView"));
    // Made after `m_state` is in place, since the runs object holds a reference to it.
    m_runs = new InfluencerRuns(context, *m_state, std::move(onEnqueue), std::move(onFinish), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(modeltools::divider(this));
    auto* tip = new CoachBanner(CoachBanner::personaTip(), this);
    // The tip takes the height its wrapped text needs at the column's width (a size hint
    // taken as the most would cut the text at top and bottom).
    tip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(tip);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("influencerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    // The column shows the sections in this order. Because each factory appends its sync closure
    // as it is called, the closures also run in this order on every `sync`.
    for (QWidget* part :
         {personaSection(), modelSection(), sceneSection(), styleSection(), consistencySummary(),
          qualitySection(), publishSection(), generateButton()})
        column->addWidget(part);
    // The error line is made here rather than in a factory; the closure below shows it only while
    // the state has an error.
    m_errorLine = label(QString(), Typography::font(TextStyle::caption), DT::orange, body, true);
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_errorLine);
    column->addWidget(captionView());
    column->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    // This closure is registered before the sections' closures are appended? No: the factories
    // have already run in the loop above, so this closure runs after all of theirs.
    m_syncs.append([this, scroll] {
        const std::optional<QString> line = m_state->errorLine();
        // An error counts as new when the label was hidden or held other text. For example, the
        // first sync with error "x" finds the label hidden, so it scrolls; a later sync with the
        // same "x" finds it visible with equal text, so it does not scroll again.
        const bool news = line && (m_errorLine->isHidden() || m_errorLine->text() != *line);
        m_errorLine->setVisible(line.has_value());
        m_errorLine->setText(line.value_or(QString()));
        // A new error is scrolled into view: on a short window it lies below the fold, under
        // the button that caused it.
        if (news)
            QMetaObject::invokeMethod(
                scroll,
                [scroll, errorLine = QPointer<QLabel>(m_errorLine)] {
                    // Queued so the scroll happens after the label is shown and laid out. The
                    // QPointer covers a label destroyed before the call runs, and the visibility
                    // check covers a later sync that has hidden it again. The 14-pixel margin
                    // matches the column's margins.
                    if (errorLine && errorLine->isVisible())
                        scroll->ensureWidgetVisible(errorLine, 0, 14);
                },
                Qt::QueuedConnection);
    });

    // Each of these sources only triggers a full redraw; no section listens to them directly.
    connect(m_state, &InfluencerState::changed, this, &InfluencerView::sync);
    connect(m_runs, &InfluencerRuns::runningChanged, this, &InfluencerView::sync);
    EngineClient& engine = context.engine();
    connect(&engine, &EngineClient::dtModelsChanged, this, &InfluencerView::sync);
    connect(&engine, &EngineClient::lorasChanged, this, &InfluencerView::sync);
    // Hooks whichever studio model the context holds when it is called.
    auto watchModel = [this] {
        StudioModel& model = m_context.model();
        connect(&model, &StudioModel::lastErrorChanged, this, &InfluencerView::sync);
        connect(&model, &StudioModel::isGeneratingChanged, this, &InfluencerView::sync);
        // An image deleted from the history may be the persona's reference.
        connect(&model, &StudioModel::historyChanged, this, &InfluencerView::sync);
    };
    watchModel();
    // When the window swaps its studio model, the new model is hooked too, and the panel redraws
    // because its buttons and lines still show the old model's values.
    connect(&context.app, &AppContext::modelChanged, this, [this, watchModel] {
        watchModel();
        sync();
    });
    BusyGate::watch(context, this, [this] { sync(); });
    // Fills every section once, before the panel is first shown.
    sync();
}

InfluencerView::~InfluencerView() = default;

PersonaEditSheet* InfluencerView::editor() const {
    return m_editor.data();
}

void InfluencerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Picks the first persona if none is chosen yet. That change emits `changed`, and the explicit
    // `sync` that follows also covers the case where nothing in the state changed.
    m_state->shown();
    // Files may have gone while the panel was closed (the reference image).
    sync();
}

void InfluencerView::sync() {
    // Guards against re-entry. A closure or dialog step that changes the state emits `changed`,
    // and that nested `sync` is skipped. Its effect is drawn only by the next `sync`.
    if (m_syncing) return;
    m_syncing = true;
    for (const auto& s : m_syncs) s();
    // Dialogs are handled after the section closures, so the panel beneath them is already up to
    // date.
    syncEditor();
    syncDeleteConfirmation();
    m_syncing = false;
}

QWidget* InfluencerView::header() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    auto* back = new SymbolButton(QStringLiteral("chevron.left"), 13, DT::textDim, bar);
    back->setObjectName(QStringLiteral("closeChevron"));
    back->setToolTip(QStringLiteral("Close panel (back to canvas)"));
    auto* close = new SymbolButton(QStringLiteral("xmark.circle.fill"), 14, DT::textDim, bar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(QStringLiteral("Close"));
    row->addWidget(back);
    row->addWidget(label(QStringLiteral("Dudored Ovuzed"), Typography::font(TextStyle::headline),
                         DT::text, bar));
    row->addStretch(1);
    row->addWidget(close);
    // Both the chevron and the close button call the same close callback, which may be empty.
    for (SymbolButton* b : {back, close})
        connect(b, &SymbolButton::clicked, this, [this] {
            if (m_onClose) m_onClose();
        });
    return bar;
}

// ---- personas
// ------------------------------------------------------------------------------------

QWidget* InfluencerView::personaSection() {
    PanelSection* card = character::section(
        QStringLiteral("Character Selection"),
        QStringLiteral("Create, edit and save your own influencer characters."), this);
    card->setObjectName(QStringLiteral("personaSection"));
    auto* scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's height is fixed at one card plus 14 pixels; it only ever scrolls sideways.
    scroll->setFixedHeight(PersonaCard::cardHeight + 14);
    scroll->viewport()->setAutoFillBackground(false);
    m_cardScroll = scroll;
    m_cards = new QWidget(scroll);
    m_cards->setObjectName(QStringLiteral("personaCards"));
    m_cards->setAutoFillBackground(false);
    m_cardRow = new QHBoxLayout(m_cards);
    m_cardRow->setContentsMargins(0, 0, 0, 0);
    m_cardRow->setSpacing(8);
    scroll->setWidget(m_cards);
    m_cards->setAutoFillBackground(false);
    card->addContent(scroll);
    // The card strip is redrawn as part of every `sync`, but `rebuildCards` returns early when
    // nothing it shows has changed.
    m_syncs.append([this] { rebuildCards(); });
    return card;
}

void InfluencerView::rebuildCards() {
    // Compares what the strip shows now (each card's persona and which card is marked selected)
    // with the store and the current persona. For example, with store [A, B], B current and cards
    // [A, B] with B marked, nothing is rebuilt. The new-persona card check makes the first call
    // build.
    const std::optional<Persona> current = m_state->selectedPersona();
    // Cards are cheap; they are made again whenever the list or the choice changes.
    QList<Persona> shown;
    std::optional<QUuid> shownSelection;
    for (PersonaCard* c : m_cards->findChildren<PersonaCard*>(Qt::FindDirectChildrenOnly)) {
        shown.append(c->persona());
        if (c->isSelectedCard()) shownSelection = c->persona().id;
    }
    const std::optional<QUuid> currentID =
        current ? std::optional<QUuid>(current->id) : std::nullopt;
    if (shown == m_state->store().personas() && shownSelection == currentID &&
        m_cards->findChild<NewPersonaCard*>())
        return;
    // Empties the row, stretch included. Cards are hidden at once but deleted from the event loop:
    // a card's own click can lead here through `setSelectedPersonaID` → `changed` → `sync`, while
    // that card is still emitting.
    while (QLayoutItem* item = m_cardRow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const Persona& p : m_state->store().personas()) {
        // One card per stored persona, in store order; a card is marked only when it is the
        // current persona.
        auto* card = new PersonaCard(p, current && current->id == p.id, m_cards);
        m_cardRow->addWidget(card);
        card->show();  // at once, not from the event loop: the row's width counts it now
        const QUuid id = p.id;
        connect(card, &PersonaCard::clicked, this,
                [this, id] { m_state->setSelectedPersonaID(id); });
        // The edit, duplicate and delete handlers act on the copy of the persona taken when the
        // card was built. Any change to the stored list rebuilds the cards, which refreshes these
        // copies.
        connect(card, &PersonaCard::editRequested, this, [this, p] { m_state->setEditing(p); });
        connect(card, &PersonaCard::duplicateRequested, this, [this, p] { m_state->duplicate(p); });
        connect(card, &PersonaCard::deleteRequested, this,
                [this, p] { m_state->setPersonaToDelete(p); });
    }
    // The new-persona card always comes last, followed by a stretch that keeps the cards packed to
    // the left.
    auto* add = new NewPersonaCard(m_cards);
    add->setObjectName(QStringLiteral("newPersonaCard"));
    m_cardRow->addWidget(add);
    add->show();
    m_cardRow->addStretch(1);
    connect(add, &NewPersonaCard::clicked, this, [this] {
        const std::optional<Persona> cur = m_state->selectedPersona();
        // A blank persona starts on the current persona's model checkpoint, or on an empty one
        // when there is no persona.
        m_state->setEditing(InfluencerRules::blankPersona(cur ? cur->modelCkpt : QString()));
    });
    // The row is wider than the panel: a card that becomes current out of sight (a duplicate or
    // a new persona lands at the end, the first card after a deletion) is brought into view.
    if (currentID != shownSelection) revealCurrentCard();
}

void InfluencerView::revealCurrentCard() {
    // The row takes now the width the scroll area would give it at its next layout pass, so
    // the card's place, and how far the row scrolls, are known.
    m_cardRow->activate();
    // Gives the card row the larger of the viewport width and the width its cards need. For
    // example, a 300-pixel viewport and cards needing 900 pixels gives 900. It then lays the row
    // out in that rectangle, so the selected card's position is final before scrolling to it.
    m_cards->resize(std::max(m_cardScroll->viewport()->width(), m_cards->minimumSizeHint().width()),
                    m_cards->height());
    m_cardRow->setGeometry(m_cards->rect());
    // At most one card is marked selected, so this scrolls at most once.
    for (int i = 0; i < m_cardRow->count(); ++i)
        if (auto* card = qobject_cast<PersonaCard*>(m_cardRow->itemAt(i)->widget());
            card && card->isSelectedCard())
            m_cardScroll->ensureWidgetVisible(card, 0, 0);
}

void InfluencerView::syncEditor() {
    // With no persona being edited, an open sheet is closed. `WA_DeleteOnClose` deletes it, which
    // clears `m_editor`. A sheet already open for the same persona id is kept; a sheet for another
    // persona is replaced.
    const std::optional<Persona> editing = m_state->editing();
    if (!editing) {
        if (m_editor) m_editor->close();
        return;
    }
    if (m_editor && m_editor->persona().id == editing->id) return;
    if (m_editor) m_editor->deleteLater();
    // A finished training run sets only the LoRA of the persona as the window's store holds it
    // then (the store outlives this screen); a persona deleted meanwhile gets nothing.
    const QPointer<PersonaStore> store(&m_state->store());
    // The store pointer is guarded, so attaching reports false once the store is gone instead of
    // touching it.
    auto attach = [store](const QUuid& id, const QString& lora, double weight) {
        return store && store->attachLora(id, lora, weight);
    };
    m_editor = new PersonaEditSheet(
        *editing, m_context.engine(), m_context.app.sharedClock(),
        [this](const Persona& p) { m_state->saveFromEditor(p); }, attach, window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    // A run started from an earlier sheet of this persona attaches its LoRA to the stored
    // persona while this sheet is open; the sheet's copy takes it, or its Save would write the
    // persona back without it.
    PersonaEditSheet* sheet = m_editor;
    // The sheet is the connection's context, so this handler ends when the sheet is deleted.
    // Attachments for other personas are ignored.
    connect(store.data(), &PersonaStore::loraAttached, sheet, [sheet, store](const QUuid& id) {
        if (!store || id != sheet->persona().id) return;
        if (const std::optional<Persona> p = store->persona(id))
            sheet->takeAttachedLora(p->loraFile, p->loraWeight);
    });
    // However the sheet ends, editing is cleared. The resulting `sync` finds no persona being
    // edited and closes the sheet, which has already finished.
    connect(m_editor, &QDialog::finished, this, [this] { m_state->setEditing(std::nullopt); });
    // `open` shows the sheet window-modal without blocking here, so `syncEditor` returns at once.
    m_editor->open();
    // The LoRA picker offers what the engine holds now, not what it held when last asked (a
    // file may have been deleted or moved outside the studio meanwhile).
    if (m_context.engine().online()) m_context.engine().refreshLoras();
}

void InfluencerView::syncDeleteConfirmation() {
    const std::optional<Persona> target = m_state->personaToDelete();
    // Only one confirmation exists at a time. While a box is open, a new target set in the state
    // does not replace it or change its text.
    if (!target) {
        if (m_deleteBox) m_deleteBox->close();
        return;
    }
    if (m_deleteBox) return;
    auto* box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("deletePersonaBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QStringLiteral("Delete this persona?"));
    box->setText(QStringLiteral("Delete this persona?"));
    box->setInformativeText(InfluencerRules::deleteMessage(target->name));
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete ") + target->name, QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Only the destructive button deletes. Cancel, Escape and closing the box all just end the
    // dialog.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* b) {
        if (b == remove) m_state->confirmDelete();
    });
    // Any ending clears the target, so the next `sync` has nothing to confirm and closes no box of
    // its own.
    connect(box, &QDialog::finished, this, [this] { m_state->setPersonaToDelete(std::nullopt); });
    m_deleteBox = box;
    box->open();
}

// ---- consistency
// -----------------------------------------------------------------------------------

QWidget* InfluencerView::consistencySummary() {
    PanelSection* card = character::section(
        QStringLiteral("Consistency"),
        QStringLiteral("Seed lock + character LoRA + reference image to keep the same face."),
        this);
    card->setObjectName(QStringLiteral("consistencySection"));
    auto* seedRow = new QWidget(card);
    auto* row = new QHBoxLayout(seedRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* lock = new SymbolButton(QStringLiteral("lock.open"), 12, DT::textDim, seedRow);
    // The padlock only shows the state; clicks pass through it. The switch is the control.
    lock->setAttribute(Qt::WA_TransparentForMouseEvents);
    lock->setFixedWidth(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(label(QStringLiteral("Keep the same face (Seed lock)"),
                           Typography::font(TextStyle::caption), DT::text, seedRow, true));
    QLabel* seedText = label(QString(), Typography::system(10), DT::textDim, seedRow, true);
    seedText->setObjectName(QStringLiteral("seedText"));
    texts->addWidget(seedText);
    auto* die = new SymbolButton(QStringLiteral("die.face.5"), 13, DT::textDim, seedRow);
    die->setObjectName(QStringLiteral("newSeed"));
    die->setToolTip(QStringLiteral("Generate a new seed"));
    auto* toggle = new character::SwitchToggle(seedRow);
    toggle->setObjectName(QStringLiteral("seedLock"));
    toggle->setAccessibleName(QStringLiteral("Seed lock"));
    row->addWidget(lock);
    row->addLayout(texts, 1);
    row->addWidget(die);
    row->addWidget(toggle);
    card->addContent(seedRow);

    auto* hint = new QLabel(QStringLiteral("When on, the seed is fixed; change the <b>Pose</b> or "
                                           "<b>Scene</b> and generate → same person, different "
                                           "pose/scene."),
                            card);
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setFont(Typography::system(10));
    Theme::setTextColor(hint, DT::textDim);
    card->addContent(hint);
    card->addContent(modeltools::divider(card));

    // Returns each row's icon and label so the sync closure below can recolour them and set their
    // text.
    auto makeRow = [card](const QString& icon, const QString& name) {
        auto* w = new QWidget(card);
        w->setObjectName(name);
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(0, 0, 0, 0);
        auto* sym = new SymbolButton(icon, 12, DT::textDim, w);
        sym->setAttribute(Qt::WA_TransparentForMouseEvents);
        sym->setFixedWidth(16);
        // A long LoRA file name is cut, never widening the column.
        auto* text = new character::ElidedLabel(w);
        text->setFont(Typography::system(10));
        Theme::setTextColor(text, DT::textDim);
        text->setObjectName(QStringLiteral("text"));
        r->addWidget(sym);
        r->addWidget(text, 1);
        card->addContent(w);
        return std::pair{sym, text};
    };
    auto [loraIcon, loraText] =
        makeRow(QStringLiteral("square.stack.3d.up"), QStringLiteral("loraRow"));
    auto [refIcon, refText] = makeRow(QStringLiteral("photo"), QStringLiteral("referenceRow"));

    QPushButton* edit = modeltools::smallButton(QStringLiteral("Edit Character"), card);
    edit->setObjectName(QStringLiteral("editCharacter"));
    edit->setIcon(Icons::icon(QStringLiteral("slider.horizontal.3"), 12, DT::text));
    card->addContent(edit);

    // `clicked` carries the switch's new checked state, which the state turns into a new random
    // seed or none.
    connect(toggle, &QAbstractButton::clicked, this,
            [this](bool on) { m_state->setSeedLocked(on); });
    connect(die, &SymbolButton::clicked, this, [this] { m_state->drawNewSeed(); });
    connect(edit, &QPushButton::clicked, this, [this] {
        // Opens the editor for the current persona; the button does nothing when there is none,
        // and the sync hides it then anyway.
        if (const std::optional<Persona> p = m_state->selectedPersona()) m_state->setEditing(p);
    });

    // Captures the row widgets by value. They are children of the card and live as long as this
    // view.
    m_syncs.append([=, this] {
        const std::optional<Persona> p = m_state->selectedPersona();
        // With no persona, the seed row reads as unlocked, the dice button is hidden and the
        // switch is disabled.
        const bool locked = p && p->lockedSeed;
        lock->setSymbol(locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"));
        lock->setColor(locked ? DT::accent : DT::textDim);
        seedText->setText(InfluencerRules::seedRowText(p));
        die->setVisible(locked);
        toggle->setChecked(locked);
        toggle->setEnabled(p.has_value());
        const bool hasLora = p && !p->loraFile.isEmpty();
        loraIcon->setColor(hasLora ? DT::accent : DT::textDim);
        loraText->setFullText(p ? InfluencerRules::loraRowText(*p)
                                : QStringLiteral("No character LoRA"));
        Theme::setTextColor(loraText, hasLora ? DT::text : DT::textDim);
        // A reference deleted or moved since it was chosen (from the history beside this panel,
        // or outside the studio) is not sent: the row says so instead of "attached".
        const bool hasRef = p && p->referenceImagePath;
        const bool refThere = hasRef && QFileInfo(*p->referenceImagePath).isFile();
        // Reference colour: no reference gives dim; a reference whose file exists gives accent; a
        // reference whose file is missing gives orange.
        const QColor refColor = !hasRef ? DT::textDim : refThere ? DT::accent : DT::orange;
        refIcon->setColor(refColor);
        refText->setFullText(InfluencerRules::referenceRowText(p, refThere));
        Theme::setTextColor(refText, !hasRef ? DT::textDim : refThere ? DT::text : refColor);
        edit->setVisible(p.has_value());
    });
    return card;
}

// ---- generate, caption
// ---------------------------------------------------------------------------

QWidget* InfluencerView::generateButton() {
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("generateButton"));
    button->setFont(Typography::font(TextStyle::body, QFont::Bold));
    button->setMinimumHeight(34);
    button->setCursor(Qt::PointingHandCursor);
    Theme::setAccentButton(button);
    // All checks on whether a run may start, and the run itself, are left to `InfluencerRuns`.
    connect(button, &QPushButton::clicked, this, [this] { m_runs->generate(); });
    m_syncs.append([this, button] {
        // While the studio model is generating, the button reads "Generating..." with no icon.
        // Otherwise its text comes from the number of variations.
        const bool generating = m_context.model().isGenerating();
        button->setText(generating ? QStringLiteral("Generating...")
                                   : InfluencerRules::generateButtonText(m_state->variations()));
        button->setIcon(generating ? QIcon()
                                   : Icons::icon(QStringLiteral("sparkles"), 14, Qt::white));
        // A press gave the button the keys; as the run turns it off they go to no other
        // control, where a stray Space would press it.
        if (!m_runs->canStart()) KeysHandOff::away(button, nullptr);
        // Enabled only when the runs object says a run can start.
        button->setEnabled(m_runs->canStart());
    });
    return button;
}

QWidget* InfluencerView::captionView() {
    PanelSection* card =
        character::section(QStringLiteral("Social Media Caption"), std::nullopt, this);
    card->setObjectName(QStringLiteral("captionSection"));
    QLabel* text = label(QString(), Typography::font(TextStyle::caption), DT::text, card, true);
    text->setObjectName(QStringLiteral("captionText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(
        QStringLiteral("background: rgba(29,28,34,255); border-radius: 8px; "
                       "padding: 8px;"));
    // The caption text can be selected with the mouse, so it can be copied in part as well as in
    // whole.
    card->addContent(text);
    auto* row = new QHBoxLayout;
    QPushButton* refresh = modeltools::smallButton(QStringLiteral("Refresh"), card);
    refresh->setObjectName(QStringLiteral("refreshCaption"));
    refresh->setIcon(Icons::icon(QStringLiteral("arrow.clockwise"), 12, DT::text));
    QPushButton* copy = modeltools::smallButton(QStringLiteral("Copy"), card, true);
    copy->setObjectName(QStringLiteral("copyCaption"));
    copy->setIcon(Icons::icon(QStringLiteral("doc.on.doc"), 12, Qt::white));
    row->addWidget(refresh);
    row->addWidget(copy);
    row->addStretch(1);
    card->contentLayout()->addLayout(row);
    connect(refresh, &QPushButton::clicked, this, [this] { m_state->generateCaption(); });
    connect(copy, &QPushButton::clicked, this, [this] {
        // Copies only when a caption exists.
        if (const std::optional<QString> c = m_state->caption()) {
            QClipboard* clipboard = QApplication::clipboard();
            clipboard->clear();
            clipboard->setText(*c);
        }
    });
    m_syncs.append([this, card, text] {
        // The caption card stays hidden until the state holds a caption; Refresh fills it through
        // `generateCaption`.
        card->setVisible(m_state->caption().has_value());
        text->setText(m_state->caption().value_or(QString()));
    });
    return card;
}

}  // namespace kelmora
