#pragma once
// One row of a cases popover: a borderless button over its whole width with the symbol in the
// accent colour, the title (12 semibold) over a secondary line, and at the right end the kit's
// readiness — "Ready" in green, or what it still has to download — or nothing. The window's
// list-row style (HoverHighlight) lights it under the pointer; a ring marks it while it has the
// keys.

#include <QAbstractButton>

namespace kelmora {

class PhyllotaxisSpinner;

class CaseRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        // The symbol's frame width (22 for kits, 20 for saved and featured cases).
        int iconFrame = 22;
        // The second line's pixel size (10 for kits, 9 for a case's model).
        int detailSize = 10;
        // Space around the content inside the row.
        QMargins padding{10, 7, 10, 7};
    };

    CaseRow(const QString& title, const QString& detail, const Look& look,
            QWidget* parent = nullptr);

    const QString& detail() const { return m_detail; }
    // The right-hand mark: "Ready" (green) when ready, else `note` (secondary), or nothing when
    // both are unset.
    void setReady(bool ready, const QString& note);
    bool isReadyMark() const { return m_ready; }
    const QString& note() const { return m_note; }
    // The text at the right end as drawn ("Ready", the note, or empty; nothing while busy).
    QString markText() const;
    // The id of the kit the row applies, so the row can show that kit being set up.
    void setKitID(const QString& id) { m_kitID = id; }
    const QString& kitID() const { return m_kitID; }
    // While the row's kit is being applied a small spinner takes the mark's place.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeSpinner();

    QString m_detail;
    QString m_kitID;
    bool m_busy = false;
    PhyllotaxisSpinner* m_spinner = nullptr;
    Look m_look;
    bool m_ready = false;
    QString m_note;
};

}  // namespace kelmora
