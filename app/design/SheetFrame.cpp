/*
 * Builds the window's sheet dialogs and question boxes, and the pieces laid out inside them.
 * dialog makes the padded frame, and the column, title, caption, busy-row and button helpers fill
 * a content widget placed in it. holdWhile and question also install event filters that act after
 * creation. One refuses Escape and closing while work runs; the other picks the button row's
 * direction each time the box is shown. Each filter is parented to the object it serves, so it is
 * deleted with it.
 */
#include "SheetFrame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "DT.h"
#include "PhyllotaxisSpinner.h"
#include "Theme.h"
#include "Typography.h"

namespace kelmora {

namespace {

// Parented to the owner, so the filter is deleted with it and Qt drops it from the sheet. Until
// then, busy is asked on every key press and every close attempt the sheet receives.
class SheetHold : public QObject {
public:
    SheetHold(QObject* owner, std::function<bool()> busy)
        : QObject(owner), m_busy(std::move(busy)) {}

protected:
    // Escape is eaten before QDialog's own handling can reject the sheet.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_busy())
            return true;
        if (event->type() == QEvent::Close && m_busy()) {
            // A close event starts out accepted. Ignoring it, and not only consuming it, is what
            // makes the close refuse rather than go ahead.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_busy;
};

// Stacks a question's buttons when side by side they would be wider than the box can grow (a
// message box is never wider than the screen less 480 pixels, or the screen itself when that is
// at most 1024 wide): long button texts are read whole instead of cut at both ends.
class StackWideButtons : public QObject {
public:
    using QObject::QObject;

protected:
    // Decided again on every show, so a box shown on another screen measures again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* box = static_cast<QMessageBox*>(watched);
            auto* buttons = box->findChild<QDialogButtonBox*>();
            if (buttons && box->screen()) {
                const int screen = box->screen()->availableGeometry().width();
                // Examples: a 900-wide screen gives 900, 1440 gives 960, and 1920 gives 1000.
                const int room = screen <= 1024 ? screen : qMin(screen - 480, 1000);
                int wanted = 0;
                // Each button counts its hint plus one spacing. Three 120-pixel buttons want 3 ×
                // 134 = 402, before the layout's side margins are added.
                for (const QAbstractButton* b : buttons->buttons())
                    wanted += b->sizeHint().width() + SheetFrame::spacing;
                const QMargins margins =
                    box->layout() ? box->layout()->contentsMargins() : QMargins();
                buttons->setOrientation(wanted + margins.left() + margins.right() > room
                                            ? Qt::Vertical
                                            : Qt::Horizontal);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QDialog* SheetFrame::dialog(QWidget* window, const QString& name, int width, const QString& title) {
    auto* sheet = new QDialog(window);
    sheet->setObjectName(name);
    // Window-modal blocks only the parent window. WA_DeleteOnClose means the returned pointer must
    // not be used after the sheet closes.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (!title.isEmpty()) sheet->setWindowTitle(title);
    sheet->setFixedWidth(width);
    // Without auto-fill, the palette's window colour would not be painted behind the content.
    sheet->setAutoFillBackground(true);
    QPalette p = sheet->palette();
    p.setColor(QPalette::Window, DT::bg);
    sheet->setPalette(p);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    return sheet;
}

void SheetFrame::holdWhile(QWidget* sheet, QObject* owner, std::function<bool()> busy) {
    sheet->installEventFilter(new SheetHold(owner, std::move(busy)));
}

QVBoxLayout* SheetFrame::column(QWidget* content) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel* SheetFrame::addTitle(QVBoxLayout* column, const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setFont(Typography::font(TextStyle::headline));
    Theme::setTextColor(title, DT::text);
    column->addWidget(title);
    return title;
}

QLabel* SheetFrame::addAbout(QVBoxLayout* column, const QString& text, QWidget* parent) {
    auto* about = new QLabel(text, parent);
    about->setWordWrap(true);
    about->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(about, DT::textDim);
    column->addWidget(about);
    return about;
}

QWidget* SheetFrame::busyRow(const QString& text, QWidget* parent, std::shared_ptr<Clock> clock) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new PhyllotaxisSpinner(13, row, std::move(clock)), 0, Qt::AlignVCenter);
    auto* label = new QLabel(text, row);
    label->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(label, DT::textDim);
    // Stretch 1 gives the label all spare width, so the spinner keeps its own size.
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

QPushButton* SheetFrame::cancelButton(const QString& name, QWidget* parent) {
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), parent);
    cancel->setObjectName(name);
    // A push button in a dialog is auto-default unless told otherwise. A focused Cancel would then
    // become the default and take Return.
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    return cancel;
}

QPushButton* SheetFrame::actionButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(Typography::font(TextStyle::body, QFont::Bold));
    button->setDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    Theme::setAccentButton(button);
    // The disabled rule overrides the accent fill only while the button cannot be pressed.
    button->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; color: %2;"
                                         " border: 1px solid %3; }")
                              .arg(DT::alpha(DT::accent, 0.3).name(QColor::HexArgb),
                                   DT::alpha(Qt::white, 0.45).name(QColor::HexArgb),
                                   DT::stroke.name(QColor::HexArgb)));
    return button;
}

QMessageBox* SheetFrame::question(QWidget* window, const QString& title, const QString& message) {
    auto* box = new QMessageBox(window);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Title and message are shown as plain text, so markup-like characters in them are never
    // interpreted.
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // Targets the two labels by the object names QMessageBox gives them.
    box->setStyleSheet(
        QStringLiteral("QLabel#qt_msgbox_label { font-weight: 600; font-size: 14px; }"
                       "QLabel#qt_msgbox_informativelabel { color: %1; }")
            .arg(DT::textDim.name(QColor::HexArgb)));
    box->installEventFilter(new StackWideButtons(box));
    return box;
}

}  // namespace kelmora
