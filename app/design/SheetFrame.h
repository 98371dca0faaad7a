#pragma once
// What the window's sheets and questions share, so they look and close alike.
//
// A sheet is a window-modal dialog over the window, on the window's background, fixed in
// width, with 20 pixels of padding, deleted once closed; its content is a column of the
// headline title, the dimmed caption under it, its controls, a spinner row while its work
// runs, and Cancel with the bold accent button that fades while it cannot be pressed. While
// the work runs, `holdWhile` keeps Escape and the window's close button from ending it.
//
//     QDialog* sheet = SheetFrame::dialog(window, u"replaceBackgroundSheet"_qs, 440);
//     sheet->layout()->addWidget(content);
//     SheetFrame::holdWhile(sheet, content, [content] { return content->running(); });
//
// A question is a window-modal message box whose title reads as a heading over its message;
// both are plain text, whatever a file name or the engine put in them.

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QMessageBox;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kelmora {

class Clock;

class SheetFrame {
public:
    static constexpr int padding = 20;
    static constexpr int spacing = 14;

    // The frame, with an empty column (padding all round, `spacing` apart) for the content.
    // An empty title leaves the dialog's own title unset.
    static QDialog* dialog(QWidget* window, const QString& name, int width,
                           const QString& title = QString());
    // Swallows Escape and refuses to close `sheet` while `busy` says so, for as long as `owner`
    // lives.
    static void holdWhile(QWidget* sheet, QObject* owner, std::function<bool()> busy);

    // The content's column: no margins of its own (the frame pads it), `spacing` apart.
    static QVBoxLayout* column(QWidget* content);
    // The headline title and the dimmed, wrapping caption under it, added to `column`.
    static QLabel* addTitle(QVBoxLayout* column, const QString& text, QWidget* parent);
    static QLabel* addAbout(QVBoxLayout* column, const QString& text, QWidget* parent);
    // A small spinner and a dimmed caption, shown while the sheet's work runs.
    static QWidget* busyRow(const QString& text, QWidget* parent,
                            std::shared_ptr<Clock> clock = nullptr);
    // Cancel: never the default button, so Return never reaches it.
    static QPushButton* cancelButton(const QString& name, QWidget* parent);
    // The sheet's action: bold, the default button, the accent fill, faded while disabled so it
    // never looks ready.
    static QPushButton* actionButton(const QString& text, const QString& name, QWidget* parent);

    static QMessageBox* question(QWidget* window, const QString& title, const QString& message);
};

}  // namespace kelmora
