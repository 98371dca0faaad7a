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
#include "app/design/DT.h"
#include "app/design/SymbolView.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

QCoro::Task<> askStatus(QPointer<KeysPanel> panel, std::shared_ptr<StudioModel> model,
                        QString provider, std::function<void(bool)> apply) {
    const bool stored = co_await model->keyStatus(provider);
    if (panel) apply(stored);
}

}  // namespace

KeysPanel::KeysPanel(WindowContext& context, PrefsActions& actions, QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(actions) {
    setObjectName(QStringLiteral("keysPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    prefswidgets::addHeader(layout, QStringLiteral("API Keys"), this);
    QVBoxLayout* column = prefswidgets::addScrollColumn(layout, this);
    QWidget* body = column->parentWidget();

    for (const CloudProvider& provider : cloudProviders()) {
        auto* block = new QWidget(body);
        block->setObjectName(QStringLiteral("keyBlock_") + provider.id);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(5);
        auto* title = new QHBoxLayout;
        title->setSpacing(6);
        title->addWidget(modeltools::label(provider.name,
                                           Typography::font(TextStyle::callout, QFont::Bold),
                                           DT::text, block));
        auto* badge =
            new SymbolView(QStringLiteral("checkmark.seal.fill"), 11, modeltools::green, block);
        badge->setObjectName(QStringLiteral("storedBadge"));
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
                              QStringLiteral(" QPushButton { color: rgb(255, 69, 58); }"));
        remove->hide();
        row->addWidget(remove);
        lines->addLayout(row);
        column->addWidget(block);
        column->addWidget(modeltools::divider(body));
        m_blocks.insert(provider.id, {field, badge, remove});

        const QString id = provider.id;
        connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { m_actions.state().setKeyDraft(id, text); });
        connect(save, &QPushButton::clicked, this, [this, id] { m_actions.saveKey(id); });
        connect(remove, &QPushButton::clicked, this, [this, id] { m_actions.deleteKey(id); });
    }
    column->addWidget(modeltools::label(
        QStringLiteral("Keys live only in this computer's keyring; they aren't synced to any "
                       "cloud."),
        Typography::font(TextStyle::caption2), DT::textDim, body, true));

    connect(&m_actions.state(), &PrefsState::keyDraftsChanged, this, &KeysPanel::syncDrafts);
    connect(&m_actions, &PrefsActions::keysChanged, this, &KeysPanel::refreshStatus);
    connect(&context.app, &AppContext::modelChanged, this, &KeysPanel::refreshStatus);
    syncDrafts();
    refreshStatus();
}

void KeysPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshStatus();
}

void KeysPanel::syncDrafts() {
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        const QString draft = m_actions.state().keyDraft(it.key());
        if (it->field->text() != draft) it->field->setText(draft);
    }
}

void KeysPanel::refreshStatus() {
    const quint64 round = ++m_statusRound;
    QPointer<KeysPanel> self(this);
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        const Block block = *it;
        askStatus(self, m_context.app.model(), it.key(), [this, self, block, round](bool stored) {
            // An older question answered late says nothing about the key now.
            if (!self || round != m_statusRound) return;
            block.badge->setVisible(stored);
            block.remove->setVisible(stored);
        });
    }
}

}  // namespace kelmora
