#pragma once
// What the studios shown in place of the canvas (audio, video) share: the dark ground, the
// visit (the page's first showing starts one, hiding it ends one; a window's own minimise and
// restore do neither), the inset rows of the studio's tip and generation bar, the clip
// library's scroll area and the band of it in or near view, the centred message of an empty or blocked state, and one "Delete this
// clip?" confirmation at a time.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QScrollArea;
class QVBoxLayout;

namespace kelmora {

class StudioPage : public QWidget {
    Q_OBJECT
public:
    explicit StudioPage(QWidget* parent = nullptr);

    // The open "Delete this clip?" confirmation, if any.
    QMessageBox* deleteConfirmation() const { return m_confirm; }

    // A centred message of an empty or blocked state.
    struct Message {
        QString symbol{};
        int symbolSize = 36;
        QColor symbolColor{};
        QString title{};
        QFont titleFont{};
        QString hint{};
        QFont hintFont{};
        int hintWidth = 420;  // the most the hint's lines are wide
    };

protected:
    // A visit starts (the page is shown after being hidden) and ends (it is hidden).
    virtual void visitStarted() = 0;
    virtual void visitEnded() = 0;

    // `content` in a row of its own, inset by the margins.
    QWidget* inset(QWidget* content, const QMargins& margins);
    // A vertical scroll area named `name` showing `content` on the page's ground.
    QScrollArea* libraryScroll(const QString& name, QWidget* content, QWidget* parent);
    // The part of `scroll`'s content in or near view: the viewport's band, widened by `margin`
    // above and below, as the top and bottom in the content's coordinates.
    static std::pair<int, int> nearView(const QScrollArea* scroll, int margin);
    // Calls `moved` whenever `scroll`'s view moves or it or its content is resized, so what
    // is made only in or near view can follow.
    static void followView(QScrollArea* scroll, std::function<void()> moved);
    // The message's symbol, title and hint in a column, centred in `holder` and spaced by
    // `spacing`; the hint wraps onto as many lines as it needs. Widgets added to the returned
    // column afterwards go between the hint and the lower stretch.
    static QVBoxLayout* centredMessage(QWidget* holder, const Message& message, int spacing);
    // Asks, window-modal, before deleting the file: "Delete this clip?", with the file's name in
    // quotes followed by `fate`; Delete runs `remove`. An open confirmation closes first.
    void askToDelete(const QString& path, const QString& fate, std::function<void()> remove);

    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QMessageBox> m_confirm;
    bool m_shown = false;
};

}  // namespace kelmora
