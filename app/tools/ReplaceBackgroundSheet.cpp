/*
 * Builds the "Replace background" sheet content and binds its prompt field both ways to
 * ToolsState::replaceBgPrompt. The overlay's replaceBgItem names the image the sheet works on, and
 * ToolsState::replaceBgBusy drives the busy row and both buttons. Generate, or submitting the
 * field, passes that image and the prompt to the window's replaceBackground hook. Cancel clears
 * the overlay item unless a replacement is running.
 */
#include "ReplaceBackgroundSheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "BackgroundReplacement.h"
#include "app/design/GrowingTextField.h"
#include "app/design/SheetFrame.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

ReplaceBackgroundSheet::ReplaceBackgroundSheet(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("replaceBackgroundContent"));
    QVBoxLayout* column = SheetFrame::column(this);
    SheetFrame::addTitle(column, titleText, this);
    SheetFrame::addAbout(column, aboutText, this);

    m_field = new GrowingTextField(this);
    m_field->setObjectName(QStringLiteral("replaceBgPrompt"));
    m_field->setPlaceholderText(placeholderText);
    m_field->setFont(Typography::font(TextStyle::body));
    m_field->setPlainText(context.state.tools().replaceBgPrompt());
    // If the state echoes this edit back through replaceBgPromptChanged, the comparison in that
    // handler leaves the field alone, so its text and cursor are not reset while typing.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_context.state.tools().setReplaceBgPrompt(m_field->toPlainText());
        sync();
    });
    connect(m_field, &GrowingTextField::submitted, this, &ReplaceBackgroundSheet::generate);
    connect(&context.state.tools(), &ToolsState::replaceBgPromptChanged, this, [this] {
        const QString text = m_context.state.tools().replaceBgPrompt();
        if (m_field->toPlainText() != text) m_field->setPlainText(text);
        sync();
    });
    column->addWidget(m_field);

    m_busyRow = SheetFrame::busyRow(busyText, this, context.app.sharedClock());
    m_busyRow->setObjectName(QStringLiteral("replaceBgBusyRow"));
    column->addWidget(m_busyRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancel = SheetFrame::cancelButton(QStringLiteral("replaceBgCancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancel is already disabled while busy; checking again here keeps the sheet from closing
        // in the middle of a run.
        if (m_context.state.tools().replaceBgBusy()) return;
        m_context.state.overlays().setReplaceBgItem(std::nullopt);
    });
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_generate = SheetFrame::actionButton(QStringLiteral("Generate"),
                                          QStringLiteral("replaceBgGenerate"), this);
    connect(m_generate, &QPushButton::clicked, this, &ReplaceBackgroundSheet::generate);
    buttons->addWidget(m_generate);
    column->addLayout(buttons);

    connect(&context.state.tools(), &ToolsState::replaceBgBusyChanged, this,
            &ReplaceBackgroundSheet::sync);
    // The framing sheet: Escape and its close button must not end a running replacement.
    if (parent) SheetFrame::holdWhile(parent, this, [this] { return holding(); });
    // fit() runs after the restored prompt has been set, so the field starts at the height that
    // text needs.
    m_field->fit();
    sync();
    m_field->setFocus();
}

bool ReplaceBackgroundSheet::holding() const {
    // Both conditions must hold. Once the run ends or the item is cleared, Escape and the close
    // button work again.
    return m_context.state.tools().replaceBgBusy() &&
           m_context.state.overlays().replaceBgItem().has_value();
}

void ReplaceBackgroundSheet::sync() {
    const bool busy = m_context.state.tools().replaceBgBusy();
    m_busyRow->setVisible(busy);
    m_cancel->setEnabled(!busy);
    // Generate needs an idle tool and a prompt that BackgroundReplacement::describes accepts.
    m_generate->setEnabled(!busy && BackgroundReplacement::describes(m_field->toPlainText()));
}

void ReplaceBackgroundSheet::generate() {
    const auto& item = m_context.state.overlays().replaceBgItem();
    // The Return-key path arrives here without going through the button, so isEnabled re-applies
    // sync's rules. Without an item the sheet no longer stands for an image, and nothing is
    // started.
    if (!item || !m_generate->isEnabled()) return;
    WindowActions::call(m_context.actions.replaceBackground, *item, m_field->toPlainText());
}

}  // namespace kelmora
