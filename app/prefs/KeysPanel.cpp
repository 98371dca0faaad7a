/*
 * Builds the API keys panel from the cloud provider table. Each provider gets a block with its
 * name, a stored badge, the hint, a masked field, Save and Delete, and the three changeable
 * widgets are kept in m_blocks by provider id. Typed text goes into PrefsState as a per-provider
 * draft, and syncDrafts copies the drafts back into the fields. Save and Delete are passed to
 * PrefsActions. Which keys are stored is read asynchronously with readStoredKeys; each read
 * carries a round number, and only the answer to the newest round changes the badges, the Delete
 * buttons and the keyring notice.
 */
#include "KeysPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "CloudProviders.h"
#include "PrefsActions.h"
#include "PrefsWidgets.h"
#include "StoredKeys.h"
#include "app/design/DT.h"
#include "app/design/SymbolView.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/WindowContext.h"

namespace kelmora {

KeysPanel::KeysPanel(WindowContext& context, PrefsActions& actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(actions) {
    setObjectName(QStringLiteral("keysPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    prefswidgets::addHeader(layout, QStringLiteral("API Keys"), this);
    QVBoxLayout* column = prefswidgets::addScrollColumn(layout, this).column;
    // The column layout's parent widget is the scroll content, and it parents everything added to
    // the column.
    QWidget* body = column->parentWidget();

    // Above the blocks, where it is seen before a key is typed.
    m_keyringLocked =
        modeltools::label(keyringLockedText(QStringLiteral("API Keys")),
                          Typography::font(TextStyle::caption2), DT::orange, body, true);
    m_keyringLocked->setObjectName(QStringLiteral("keyringLocked"));
    m_keyringLocked->hide();
    column->addWidget(m_keyringLocked);

    for (const CloudProvider& provider : cloudProviders()) {
        auto* block = new QWidget(body);
        // The provider id is appended so each block has a distinct name, for example keyBlock_
        // followed by the id.
        block->setObjectName(QStringLiteral("keyBlock_") + provider.id);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(5);
        auto* title = new QHBoxLayout;
        title->setSpacing(6);
        title->addWidget(modeltools::label(provider.name,
                                           Typography::font(TextStyle::callout, QFont::Bold),
                                           DT::text, block));
        auto* badge = new SymbolView(QStringLiteral("checkmark.seal.fill"), 11, DT::green, block);
        badge->setObjectName(QStringLiteral("storedBadge"));
        // The badge stays hidden, like Delete below, until showStatus finds this provider's id
        // among the stored keys.
        badge->hide();
        title->addWidget(badge);
        title->addStretch(1);
        lines->addLayout(title);
        lines->addWidget(modeltools::label(provider.hint, Typography::font(TextStyle::caption2),
                                           DT::textDim, block));
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLineEdit* field = prefswidgets::secureField(QStringLiteral("paste key"), block);
        field->setObjectName(QStringLiteral("keyField"));
        row->addWidget(field, 1);
        QPushButton* save = modeltools::smallButton(QStringLiteral("Save"), block);
        save->setObjectName(QStringLiteral("saveButton"));
        row->addWidget(save);
        QPushButton* remove = modeltools::smallButton(QStringLiteral("Delete"), block);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setStyleSheet(remove->styleSheet() +
                              QStringLiteral(" QPushButton { color: %1; }").arg(DT::red.name()));
        remove->hide();
        row->addWidget(remove);
        lines->addLayout(row);
        column->addWidget(block);
        column->addWidget(modeltools::divider(body));
        // Only the widgets that later change are kept. A repeated id would overwrite the earlier
        // entry.
        m_blocks.insert(provider.id, {field, badge, remove});

        // The id is copied into a local so each lambda captures its own QString by value.
        const QString id = provider.id;
        // textEdited fires only for user edits, not for setText, so syncDrafts writing a field
        // does not echo back into the state.
        connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { m_actions.state().setKeyDraft(id, text); });
        connect(save, &QPushButton::clicked, this, [this, id] { m_actions.saveKey(id); });
        connect(remove, &QPushButton::clicked, this, [this, id] { m_actions.deleteKey(id); });
    }
    column->addWidget(modeltools::label(
        QStringLiteral("Keys live only in this computer's keyring; they aren't synced to any "
                       "cloud."),
        Typography::font(TextStyle::caption2), DT::textDim, body, true));

    // The draft connection keeps the fields in step with the state. A key saved or deleted, or a
    // new model, asks the keyring again.
    connect(&m_actions.state(), &PrefsState::keyDraftsChanged, this, &KeysPanel::syncDrafts);
    connect(&m_actions, &PrefsActions::keysChanged, this, &KeysPanel::refreshStatus);
    connect(&context.app, &AppContext::modelChanged, this, &KeysPanel::refreshStatus);
    // Fills the fields once from whatever drafts the state already holds.
    syncDrafts();
    // Asked each time the panel appears, and only then: the keyring may have been unlocked
    // meanwhile.
    onLastingShow(this, [this] { showStatus(++m_statusRound); });
}

void KeysPanel::syncDrafts() {
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        const QString draft = m_actions.state().keyDraft(it.key());
        // The text is set only when it differs, because setText would reset the cursor and the
        // undo history of a field being typed in.
        if (it->field->text() != draft) it->field->setText(draft);
    }
}

void KeysPanel::refreshStatus() {
    // Any answer still on its way is about the keys before this change. A hidden panel asks
    // when it appears again, so it leaves the keyring alone until then.
    ++m_statusRound;
    // The round is bumped even while the panel is hidden, so an answer already in flight is
    // dropped; the show handler then asks with a fresh round.
    if (isVisible()) showStatus(m_statusRound);
}

QCoro::Task<> KeysPanel::showStatus(quint64 round) {
    // The panel may be destroyed while the keyring read is pending, so the guard pointer is
    // checked before any member is touched.
    QPointer<KeysPanel> self(this);
    const StoredKeys keys = co_await readStoredKeys(m_context.app.model());
    // An older question answered late says nothing about the keys now.
    if (!self || round != m_statusRound) co_return;
    for (auto it = m_blocks.cbegin(); it != m_blocks.cend(); ++it) {
        // Ids in the answer that have no block are never looked up, so they change nothing.
        const bool stored = keys.stored.contains(it.key());
        it->badge->setVisible(stored);
        it->remove->setVisible(stored);
    }
    // The notice follows the keyring's readability on each answer, so it disappears again once a
    // later read succeeds.
    m_keyringLocked->setVisible(keys.unreadable);
}

}  // namespace kelmora
