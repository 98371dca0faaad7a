/*
 * Builds the dialog that replaces one word of a clip, and the chip grid it shows the words in. The
 * sheet holds almost no state of its own. Each AudioStudio::changed runs sync, which reads the
 * studio's word-edit item, words, selection, replacement, error and busy flag, shows one of the
 * failure box, the word area or the transcribing row, and then fitHeight resizes the dialog. User
 * input goes straight back to the studio: chips to selectWord, typing to setWeReplacement, Replace
 * to applyWordEdit, Retry to loadWords, and Cancel or Escape to closeWordEdit. Only dismiss
 * actually closes the dialog. AudioWordGrid sets its chips in equal columns and answers
 * heightForWidth, which the sheet uses to size the scroll area.
 */
#include "AudioWordEditSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "AudioStudio.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Columns are never narrower than this, even when every word is short.
constexpr int kChipMinColumn = 54;
constexpr int kChipGap = 6;
// Tallest the word area grows before it scrolls.
constexpr int kWordAreaMax = 120;

QLabel* wordSheetText(const QString& s, const QFont& font, const QColor& color, QWidget* parent,
                      bool wrap = false) {
    auto* l = new QLabel(s, parent);
    // Plain text, so a transcription error holding markup characters is shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    l->setWordWrap(wrap);
    return l;
}

// Returns the row widget and hands its layout back through the reference argument.
QWidget* hrow(QWidget* parent, QHBoxLayout*& layout) {
    auto* w = new QWidget(parent);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return w;
}

// A small progress indicator and its caption.
QWidget* progressRow(const QString& caption, QWidget* parent) {
    QHBoxLayout* layout = nullptr;
    QWidget* row = hrow(parent, layout);
    layout->addWidget(new PhyllotaxisSpinner(14, row));
    layout->addWidget(
        wordSheetText(caption, Typography::font(TextStyle::caption), DT::textDim, row));
    layout->addStretch(1);
    return row;
}

}  // namespace

// ---- chips -----------------------------------------------------------------------------------

AudioWordChip::AudioWordChip(const QString& word, QWidget* parent) : QAbstractButton(parent) {
    setText(word);
    setCursor(Qt::PointingHandCursor);
    // Clicking a chip leaves focus where it was, such as in the replacement field.
    setFocusPolicy(Qt::NoFocus);
}

void AudioWordChip::setChosen(bool chosen) {
    // sync calls this on every chip at each studio change, so unchanged chips are not repainted.
    if (m_chosen == chosen) return;
    m_chosen = chosen;
    update();
}

// The chip's own font: style sheets of the window never resize it after it has been placed.
static QFont chipFont() {
    return Typography::system(13);
}

QSize AudioWordChip::sizeHint() const {
    const QFontMetricsF fm(chipFont());
    // Adds the 8 px side insets used in paintEvent plus 1 px, and the 4 px top and bottom insets.
    // A 40.3 px word gives a width of 41 + 17 = 58. Every chip uses the same font, so all chips
    // share one height.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 17, int(std::ceil(fm.height())) + 8};
}

void AudioWordChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, m_chosen ? DT::accent : DT::card);
    p.setPen(m_chosen ? QColor(Qt::white) : DT::text);
    const QFont f = chipFont();
    p.setFont(f);
    const QRect inner = rect().adjusted(8, 4, -8, -4);
    // Cut short only when the chip is narrower than its word.
    const QString shown = width() >= sizeHint().width()
                              ? text()
                              : QFontMetrics(f).elidedText(text(), Qt::ElideRight, inner.width());
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

AudioWordGrid::AudioWordGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the layout and scroll area ask the grid for its height at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AudioWordGrid::setWords(const QStringList& words) {
    // Every chip is replaced, so indices always match the new word list.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (qsizetype i = 0; i < words.size(); ++i) {
        auto* chip = new AudioWordChip(words[i], this);
        // The index is captured by value, so the signal reports the word's position in the list
        // given to setWords.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { emit chosen(int(i)); });
        // Chips created after the grid is visible stay hidden unless shown.
        chip->show();
        m_chips.append(chip);
    }
    // The height for any width has changed, so layouts must ask again.
    updateGeometry();
    place();
}

int AudioWordGrid::columnsFor(int width) const {
    int widest = kChipMinColumn;
    for (const AudioWordChip* chip : m_chips) widest = std::max(widest, chip->sizeHint().width());
    // A column is the widest chip plus one gap, the last needing no trailing gap. For width 420
    // and a widest chip of 80: 426 / 86 gives 4 columns, since 5 would need 424 px.
    return std::max(1, (width + kChipGap) / (widest + kChipGap));
}

int AudioWordGrid::heightForWidth(int width) const {
    // No words take no height.
    if (m_chips.isEmpty()) return 0;
    const int columns = columnsFor(width);
    // Rounds up: 9 chips in 4 columns need 3 rows.
    const int rows = int((m_chips.size() + columns - 1) / columns);
    // The first chip's height stands for all of them, since height depends only on the shared chip
    // font.
    const int chipHeight = m_chips.first()->sizeHint().height();
    return rows * chipHeight + (rows - 1) * kChipGap;
}

QSize AudioWordGrid::sizeHint() const {
    // 420 is the sheet's 460 px width less its two 20 px margins.
    return {420, heightForWidth(420)};
}

void AudioWordGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AudioWordGrid::place() {
    const int width = std::max(1, this->width());
    m_columns = columnsFor(width);
    // Splits the width evenly: 420 px in 4 columns gives (420 − 18) / 4 = 100 px per column.
    const int columnWidth = (width - (m_columns - 1) * kChipGap) / m_columns;
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        AudioWordChip* chip = m_chips[i];
        const QSize hint = chip->sizeHint();
        const int column = int(i % m_columns), row = int(i / m_columns);
        chip->setGeometry(column * (columnWidth + kChipGap), row * (hint.height() + kChipGap),
                          std::min(hint.width(), columnWidth), hint.height());
    }
    // The scroll area resizes the grid to its viewport; this minimum keeps every row inside the
    // grid, so the area scrolls instead of cropping.
    setMinimumHeight(heightForWidth(width));
}

// ---- the sheet -------------------------------------------------------------------------------

AudioWordEditSheet::AudioWordEditSheet(AudioStudio& studio, QUuid item, QString clip,
                                       QWidget* parent)
    : QDialog(parent), m_studio(studio), m_item(item), m_clip(std::move(clip)) {
    setObjectName(QStringLiteral("audioWordEditSheet"));
    setWindowTitle(QStringLiteral("Edit a word"));
    // Blocks only the window that opened the sheet.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DT::bg);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(wordSheetText(QStringLiteral("Edit a word"),
                                    Typography::font(TextStyle::headline), DT::text, this));
    column->addWidget(wordSheetText(
        QStringLiteral("Tap a word, type its replacement — it's re-spoken in the clip's voice and "
                       "spliced in. Approximate: the join may be slightly audible; regenerate the "
                       "clip for a seamless result."),
        Typography::font(TextStyle::caption), DT::textDim, this, true));
    column->addWidget(
        wordSheetText(QStringLiteral("⚠︎ Word edit uses the F5 voice model (research / "
                                     "non-commercial license) — edited clips aren't cleared "
                                     "for commercial use."),
                      Typography::font(TextStyle::caption2), DT::deepOrange, this, true));

    // Exactly one of: the transcription failure, the words, the transcribing row.
    m_failure = new QWidget(this);
    auto* failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(8);
    m_failureText = wordSheetText(QString(), Typography::font(TextStyle::caption), DT::deepOrange,
                                  m_failure, true);
    failure->addWidget(m_failureText);
    m_retry = new QPushButton(QStringLiteral("Retry"), m_failure);
    m_retry->setObjectName(QStringLiteral("audioWordRetry"));
    m_retry->setFont(Typography::font(TextStyle::caption));
    // Asks the studio to transcribe the clip again; the new state comes back through sync.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_studio.loadWords(m_clip); });
    failure->addWidget(m_retry, 0, Qt::AlignLeft);
    column->addWidget(m_failure);

    m_wordArea = new QScrollArea(this);
    m_wordArea->setObjectName(QStringLiteral("audioWordArea"));
    m_wordArea->setFrameShape(QFrame::NoFrame);
    // The grid takes the viewport's width, and its rows follow from that width.
    m_wordArea->setWidgetResizable(true);
    m_wordArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wordArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // see fitHeight
    m_grid = new AudioWordGrid();
    // Grid and viewport get the sheet's background, so no other base colour shows between the
    // chips.
    m_grid->setAutoFillBackground(true);
    m_grid->setPalette(pal);
    m_wordArea->setWidget(m_grid);
    m_wordArea->viewport()->setAutoFillBackground(true);
    m_wordArea->viewport()->setPalette(pal);
    // A click only tells the studio. The chip's highlight comes back through sync from the
    // studio's selection.
    connect(m_grid, &AudioWordGrid::chosen, this, [this](int i) { m_studio.selectWord(i); });
    column->addWidget(m_wordArea);

    m_transcribing = progressRow(QStringLiteral("Transcribing…"), this);
    column->addWidget(m_transcribing);

    QHBoxLayout* replace = nullptr;
    m_replaceRow = hrow(this, replace);
    replace->addWidget(wordSheetText(QStringLiteral("Replace with:"),
                                     Typography::font(TextStyle::caption), DT::textDim,
                                     m_replaceRow));
    m_field = new QLineEdit(m_replaceRow);
    m_field->setObjectName(QStringLiteral("audioWordReplacement"));
    m_field->setPlaceholderText(QStringLiteral("new word"));
    m_field->setFixedWidth(180);
    // textEdited fires for typing only, not for the setText in sync, so the studio's value is not
    // echoed back to it.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_studio.setWeReplacement(s); });
    replace->addWidget(m_field);
    replace->addStretch(1);
    column->addWidget(m_replaceRow);

    m_busyRow = progressRow(QStringLiteral("Re-speaking & splicing… (~30s)"), this);
    column->addWidget(m_busyRow);

    QHBoxLayout* buttons = nullptr;
    QWidget* buttonRow = hrow(this, buttons);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), buttonRow);
    // Keeps Enter for Replace, the default button, rather than the Cancel button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &AudioWordEditSheet::reject);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_replace = new QPushButton(QStringLiteral("Replace"), buttonRow);
    QFont bold = m_replace->font();
    bold.setBold(true);
    m_replace->setFont(bold);
    m_replace->setDefault(true);
    // The studio applies the edit to this sheet's clip and decides whether it can run, as
    // canApplyWordEdit gates the button.
    connect(m_replace, &QPushButton::clicked, this, [this] { m_studio.applyWordEdit(m_clip); });
    buttons->addWidget(m_replace);
    column->addWidget(buttonRow);

    // Every studio change redraws the sheet; the direct call that follows draws the state at
    // opening.
    connect(&m_studio, &AudioStudio::changed, this, &AudioWordEditSheet::sync);
    sync();
}

void AudioWordEditSheet::sync() {
    const std::optional<WEItem> item = m_studio.weItem();
    if (!item || item->id != m_item) return;  // the screen closes this sheet
    const QList<WordTok>& words = m_studio.weWords();
    // A transcription error and an empty result both show the failure box, with their own
    // messages.
    const bool failed = m_studio.weError().has_value() || m_studio.weNoWords();
    m_failure->setVisible(failed);
    if (failed)
        m_failureText->setText(m_studio.weNoWords()
                                   ? QStringLiteral("No words found")
                                   : QStringLiteral("Couldn't transcribe: ") + *m_studio.weError());
    // When nothing failed and there are no words yet, the transcribing row is shown.
    m_wordArea->setVisible(!failed && !words.isEmpty());
    m_transcribing->setVisible(!failed && words.isEmpty());

    QStringList shown;
    for (const WordTok& w : words) shown.append(w.word);
    // Rebuilding deletes and recreates the chips, so it happens only when the words themselves
    // change, not on selection changes.
    if (shown != m_shownWords) {
        m_shownWords = shown;
        m_grid->setWords(shown);
    }
    const std::optional<int> selected = m_studio.weSelected();
    for (qsizetype i = 0; i < m_grid->chips().size(); ++i)
        m_grid->chips()[i]->setChosen(selected && *selected == i);

    // Hidden when nothing is chosen, or when the choice lies beyond the current word list.
    m_replaceRow->setVisible(selected && *selected < words.size());
    // Written only when it differs, since setText would move the cursor to the end and clear the
    // field's undo history while the user types.
    if (m_field->text() != m_studio.weReplacement()) m_field->setText(m_studio.weReplacement());
    m_busyRow->setVisible(m_studio.weBusy());
    // The sheet cannot be cancelled while the edit is running.
    m_cancel->setEnabled(!m_studio.weBusy());
    m_replace->setEnabled(m_studio.canApplyWordEdit());
    // Visibility and word count change the height, so every sync refits it.
    fitHeight();
}

void AudioWordEditSheet::fitHeight() {
    // The word area grows with its chips up to its limit, then scrolls. The scroll bar is there
    // exactly when the area scrolls: one that came and went by itself would take its width from
    // the chips, which could then wrap onto a row below an area sized for one row fewer.
    const QMargins margins = layout()->contentsMargins();
    // The width the grid will get: 460 − 20 − 20 = 420, matching the grid's own size hint.
    const int gridWidth = width() - margins.left() - margins.right();
    const int wanted = m_grid->heightForWidth(gridWidth);
    // For 25 px chips in 5 rows: 5 × 25 + 4 × 6 = 149 > 120, so the area scrolls at a fixed 120
    // px.
    const bool scrolls = wanted > kWordAreaMax;
    m_wordArea->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    m_wordArea->setFixedHeight(scrolls ? kWordAreaMax : std::max(wanted, 1));
    // Applies the new visibility and fixed heights before the layout is measured.
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : sizeHint().height();
    // A fixed height lets the dialog shrink as well as grow when rows disappear.
    setFixedHeight(height);
}

void AudioWordEditSheet::reject() {
    // Does not close the dialog: Cancel, Escape and the close button only ask the studio, which
    // ends the item or not.
    m_studio.closeWordEdit();
}

void AudioWordEditSheet::dismiss() {
    // The base reject is what actually hides the dialog.
    QDialog::reject();
}

}  // namespace kelmora
