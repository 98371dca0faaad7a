#include "ReplaceBackgroundSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "BackgroundReplacement.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

constexpr int kMinLines = 2;
constexpr int kMaxLines = 4;

}  // namespace

ReplaceBackgroundSheet::ReplaceBackgroundSheet(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("replaceBackgroundContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* title = new QLabel(titleText, this);
    title->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(title, DT::text);
    column->addWidget(title);

    auto* about = new QLabel(aboutText, this);
    about->setWordWrap(true);
    about->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(about, DT::textDim);
    column->addWidget(about);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("replaceBgPrompt"));
    m_field->setPlaceholderText(placeholderText);
    m_field->setFont(Typography::font(TextStyle::body));
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->setPlainText(context.state.tools().replaceBgPrompt());
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_context.state.tools().setReplaceBgPrompt(m_field->toPlainText());
        sync();
    });
    // Wrapped lines are known only once laid out at the field's width.
    connect(m_field->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ReplaceBackgroundSheet::fitField);
    connect(&context.state.tools(), &ToolsState::replaceBgPromptChanged, this, [this] {
        const QString text = m_context.state.tools().replaceBgPrompt();
        if (m_field->toPlainText() != text) m_field->setPlainText(text);
        sync();
    });
    column->addWidget(m_field);

    m_busyRow = new QWidget(this);
    m_busyRow->setObjectName(QStringLiteral("replaceBgBusyRow"));
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(8);
    busy->addWidget(new PhyllotaxisSpinner(13, m_busyRow, context.app.sharedClock()), 0,
                    Qt::AlignVCenter);
    auto* busyLabel = new QLabel(busyText, m_busyRow);
    busyLabel->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(busyLabel, DT::textDim);
    busy->addWidget(busyLabel, 1, Qt::AlignVCenter);
    column->addWidget(m_busyRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("replaceBgCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_context.state.tools().replaceBgBusy()) return;
        m_context.state.overlays().setReplaceBgItem(std::nullopt);
    });
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_generate = new QPushButton(QStringLiteral("Generate"), this);
    m_generate->setObjectName(QStringLiteral("replaceBgGenerate"));
    m_generate->setFont(Typography::font(TextStyle::body, QFont::Bold));
    m_generate->setDefault(true);
    m_generate->setCursor(Qt::PointingHandCursor);
    Theme::setAccentButton(m_generate);
    // The accent fill fades while Generate cannot be pressed, so it never looks ready.
    m_generate->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; color: %2;"
                                             " border: 1px solid %3; }")
                                  .arg(DT::alpha(DT::accent, 0.3).name(QColor::HexArgb),
                                       DT::alpha(Qt::white, 0.45).name(QColor::HexArgb),
                                       DT::stroke.name(QColor::HexArgb)));
    connect(m_generate, &QPushButton::clicked, this, &ReplaceBackgroundSheet::generate);
    buttons->addWidget(m_generate);
    column->addLayout(buttons);

    connect(&context.state.tools(), &ToolsState::replaceBgBusyChanged, this,
            &ReplaceBackgroundSheet::sync);
    // The framing sheet: Escape and its close button must not end a running replacement.
    if (parent) parent->installEventFilter(this);
    fitField();
    sync();
    m_field->setFocus();
}

bool ReplaceBackgroundSheet::holding() const {
    return m_context.state.tools().replaceBgBusy() &&
           m_context.state.overlays().replaceBgItem().has_value();
}

void ReplaceBackgroundSheet::sync() {
    const bool busy = m_context.state.tools().replaceBgBusy();
    m_busyRow->setVisible(busy);
    m_cancel->setEnabled(!busy);
    m_generate->setEnabled(!busy && BackgroundReplacement::describes(m_field->toPlainText()));
}

void ReplaceBackgroundSheet::generate() {
    const auto& item = m_context.state.overlays().replaceBgItem();
    if (!item || !m_generate->isEnabled()) return;
    WindowActions::call(m_context.actions.replaceBackground, *item, m_field->toPlainText());
}

void ReplaceBackgroundSheet::fitField() {
    // Two lines at least, four at most; longer descriptions scroll.
    const qreal lines = m_field->document()->documentLayout()->documentSize().height();
    const int shown = std::clamp(int(lines), kMinLines, kMaxLines);
    const QMargins margins = m_field->contentsMargins();
    const int height = shown * m_field->fontMetrics().lineSpacing() +
                       int(2 * m_field->document()->documentMargin()) + margins.top() +
                       margins.bottom() + 2 * m_field->frameWidth();
    if (m_field->height() != height) m_field->setFixedHeight(height);
}

bool ReplaceBackgroundSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            generate();
            return true;
        }
    }
    if (watched == parent() && holding()) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelmora
