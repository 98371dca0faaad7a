#pragma once
// The sheet in which one spoken word of a clip is replaced: the clip's words as chips, the
// chosen word's replacement, and Replace, which has the engine re-speak it in the clip's voice.
// It only draws the studio's word state and hands the user's choices back to the studio; the
// screen opens it while the studio has a word-edit item and closes it when the item goes.

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QUuid>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace kelmora {

class AudioStudio;

// One word of the clip, as transcribed, on a rounded chip; accent while chosen.
class AudioWordChip : public QAbstractButton {
    Q_OBJECT
public:
    AudioWordChip(const QString& word, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_chosen = false;
};

// The chips in as many columns as fit the width (each at least 54 px wide and as wide as the
// widest word), left-aligned, 6 px apart.
class AudioWordGrid : public QWidget {
    Q_OBJECT
public:
    explicit AudioWordGrid(QWidget* parent = nullptr);
    void setWords(const QStringList& words);
    const QList<AudioWordChip*>& chips() const { return m_chips; }
    int columns() const { return m_columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int columnsFor(int width) const;
    void place();

    QList<AudioWordChip*> m_chips;
    int m_columns = 1;
};

class AudioWordEditSheet : public QDialog {
    Q_OBJECT
public:
    AudioWordEditSheet(AudioStudio& studio, QUuid item, QString clip, QWidget* parent);

    QUuid item() const { return m_item; }
    QString clip() const { return m_clip; }
    // Closes the sheet for good (the screen calls it once the studio's item is gone).
    void dismiss();

    // Parts tests and the gallery reach.
    QWidget* transcribingRow() const { return m_transcribing; }
    QWidget* failureBox() const { return m_failure; }
    QLabel* failureLabel() const { return m_failureText; }
    QPushButton* retryButton() const { return m_retry; }
    QScrollArea* wordArea() const { return m_wordArea; }
    AudioWordGrid* wordGrid() const { return m_grid; }
    QWidget* replacementRow() const { return m_replaceRow; }
    QLineEdit* replacementField() const { return m_field; }
    QWidget* busyRow() const { return m_busyRow; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* replaceButton() const { return m_replace; }

public slots:
    // Cancel, Escape and the window's close button: the studio closes the sheet unless an edit
    // is running.
    void reject() override;

private:
    void sync();
    void fitHeight();

    AudioStudio& m_studio;
    QUuid m_item;
    QString m_clip;
    QStringList m_shownWords;
    QWidget* m_transcribing = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureText = nullptr;
    QPushButton* m_retry = nullptr;
    QScrollArea* m_wordArea = nullptr;
    AudioWordGrid* m_grid = nullptr;
    QWidget* m_replaceRow = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_busyRow = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_replace = nullptr;
};

}  // namespace kelmora
