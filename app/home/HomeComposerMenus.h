#pragma once
// The contents of the home composer's two popovers: the speed menu's three modes and the cases
// menu, one section per built-in case with a row per kit. Rows take the window's list-row style
// (HoverHighlight) and a ring while they have the keys (the popover's menu keys move them);
// choosing one says so through `chosen`.

#include <QAbstractButton>
#include <QWidget>

#include "HomeComposerRules.h"

namespace kelmora {

// One row: an optional symbol, the title and an optional note after it in the secondary colour.
class HomeComposerMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    HomeComposerMenuRow(const QString& icon, const QString& title, const QString& note,
                        QWidget* parent = nullptr);

    // What the row picks: a speed mode or a kit's id.
    const QString& choice() const { return m_choice; }
    void setChoice(const QString& choice) { m_choice = choice; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_choice;
    QString m_icon;
    QString m_title;
    QString m_note;
};

class HomeComposerSpeedList : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 236;

    explicit HomeComposerSpeedList(QWidget* parent = nullptr);
    QList<HomeComposerMenuRow*> rows() const;
    // The row of that mode, if any.
    HomeComposerMenuRow* row(const QString& mode) const;

signals:
    void chosen(const QString& mode);
};

class HomeComposerCasesList : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 330;

    // `maxHeight`: the most the list may take before it scrolls.
    HomeComposerCasesList(const QList<composer::CaseMenuSection>& sections, int maxHeight,
                          QWidget* parent = nullptr);
    QList<HomeComposerMenuRow*> rows() const;
    // The row of that kit, if any.
    HomeComposerMenuRow* row(const QString& kitID) const;
    // The section headers' texts, in order.
    QStringList headers() const;

signals:
    void chosen(const QString& kitID);
};

}  // namespace kelmora
