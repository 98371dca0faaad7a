/*
 * Shows either a project summary or the selected title's editor, as two pages of one stacked
 * layout, chosen by whether TimelineState has a selected title. Title-page edits go straight to
 * the state with the selected index. The state's item, title, selection and cross-fade signals
 * call refresh, which brings the right page to the front and fills it from the state. Info rows
 * are found again by object name, so each label given to infoRow is the key row() must be asked
 * with.
 */
#include "TimelineSidePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "TimelineButtons.h"
#include "TimelineState.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/GrowingTextField.h"
#include "app/design/InfoRow.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Section captions: small demi-bold, letter-spaced capitals in the dim text colour.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = Typography::system(10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, DT::textDim);
    label->setPalette(pal);
    return label;
}

InfoRow* infoRow(const QString& label, QWidget* parent, QVBoxLayout* column) {
    auto* row = new InfoRow(label, QString(), parent);
    // The object name is the prefix plus the label, so row(label) finds it with findChild. Since
    // both pages are children of the panel, labels must differ across them.
    row->setObjectName(QStringLiteral("timelineInfo") + label);
    column->addWidget(row);
    return row;
}

}  // namespace

TimelineSidePanel::TimelineSidePanel(TimelineState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("timelineSidePanel"));
    setFixedWidth(columnWidth);
    // The summary page is added first and so shows first; the title page follows.
    m_pages = new QStackedLayout(this);

    m_summary = new QWidget(this);
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(12, 12, 12, 12);
    summary->setSpacing(8);
    summary->addWidget(heading(QStringLiteral("PROJECT"), m_summary));
    // These rows start empty, and refresh fills their values.
    for (const char* label : {"Clips", "Titles", "Duration", "Exported", "FPS", "Tracks"})
        infoRow(QString::fromLatin1(label), m_summary, summary);
    // The rendered video's length, shown while cross-fades make it read shorter than the
    // timeline.
    row(QStringLiteral("Exported"))->setToolTip(
        QStringLiteral("Each cross-fade overlaps the clips on either side of a cut, so the "
                       "exported video is shorter than the timeline."));
    summary->addStretch(1);
    m_pages->addWidget(m_summary);

    m_title = new QWidget(this);
    auto* title = new QVBoxLayout(m_title);
    title->setContentsMargins(12, 12, 12, 12);
    title->setSpacing(10);
    title->addWidget(heading(QStringLiteral("TITLE"), m_title));
    // One line that grows to three as the words wrap; Return starts a new line of the title,
    // which the preview and the export show as such.
    m_text = new GrowingTextField(m_title);
    m_text->setReturnSubmits(false);
    m_text->setObjectName(QStringLiteral("timelineTitleText"));
    m_text->setPlaceholderText(QStringLiteral("Text"));
    m_text->setLineRange(1, 3);
    title->addWidget(m_text);
    // The tab keys are the same strings TLTitle::position holds, and the initial "bottom" matches
    // a new title's default.
    m_position = new GlassTabs(
        GlassTabs::itemsOf<QString>({{QStringLiteral("top"), QStringLiteral("Top")},
                                     {QStringLiteral("center"), QStringLiteral("Center")},
                                     {QStringLiteral("bottom"), QStringLiteral("Bottom")}}),
        QStringLiteral("bottom"), m_title);
    title->addWidget(m_position);
    infoRow(QStringLiteral("In"), m_title, title);
    infoRow(QStringLiteral("Out"), m_title, title);
    auto* setRow = new QHBoxLayout;
    setRow->setSpacing(6);
    m_setIn = new TimelineTextButton(QString(), QStringLiteral("Set in"), DT::accent, m_title);
    m_setOut = new TimelineTextButton(QString(), QStringLiteral("Set out"), DT::accent, m_title);
    setRow->addWidget(m_setIn);
    setRow->addWidget(m_setOut);
    setRow->addStretch(1);
    title->addLayout(setRow);
    m_delete = new TimelineTextButton(QStringLiteral("trash"), QStringLiteral("Delete title"),
                                      DT::textDim, m_title);
    title->addWidget(m_delete, 0, Qt::AlignLeft);
    title->addStretch(1);
    m_pages->addWidget(m_title);

    // -1 stands in for no selected title.
    auto current = [this] { return m_state.selectedTitleIndex().value_or(-1); };
    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this, current] { m_state.setTitleText(current(), m_text->toPlainText()); });
    connect(m_position, &GlassTabs::selectionChanged, this, [this, current] {
        m_state.setTitlePosition(current(), m_position->selection().toString());
    });
    connect(m_setIn, &QAbstractButton::clicked, this,
            [this, current] { m_state.setTitleIn(current()); });
    connect(m_setOut, &QAbstractButton::clicked, this,
            [this, current] { m_state.setTitleOut(current()); });
    connect(m_delete, &QAbstractButton::clicked, this,
            [this, current] { m_state.deleteTitle(current()); });

    // crossfadeChanged is among these signals because the Exported row depends on whether
    // cross-fades are on.
    for (auto signal : {&TimelineState::itemsChanged, &TimelineState::titlesChanged,
                        &TimelineState::selectionChanged, &TimelineState::crossfadeChanged})
        connect(&state, signal, this, &TimelineSidePanel::refresh);
    // Fills the summary before any state signal arrives.
    refresh();
}

bool TimelineSidePanel::showsTitle() const { return m_pages->currentWidget() == m_title; }

// Returns null for a label no infoRow call made; every caller here dereferences the result.
InfoRow* TimelineSidePanel::row(const QString& label) const {
    return findChild<InfoRow*>(QStringLiteral("timelineInfo") + label);
}

void TimelineSidePanel::refresh() {
    const std::optional<int> t = m_state.selectedTitleIndex();
    // With no title selected, the summary page is brought forward and refilled.
    if (!t) {
        m_pages->setCurrentWidget(m_summary);
        row(QStringLiteral("Clips"))->setValue(QString::number(m_state.items().size()));
        row(QStringLiteral("Titles"))->setValue(QString::number(m_state.titles().size()));
        row(QStringLiteral("Duration"))->setValue(Timeline::tc(m_state.total()));
        const double exported = m_state.exportLength();
        row(QStringLiteral("Exported"))->setValue(Timeline::tc(exported));
        // Only where it reads shorter than the duration: the same figure twice says nothing.
        row(QStringLiteral("Exported"))
            ->setVisible(Timeline::tc(exported) != Timeline::tc(m_state.total()));
        // FPS and Tracks are fixed text, not read from the state.
        row(QStringLiteral("FPS"))->setValue(QStringLiteral("30"));
        row(QStringLiteral("Tracks"))->setValue(QStringLiteral("V1 · T1 · A music"));
        return;
    }
    // The selected index is taken as valid in titles().
    const TLTitle& title = m_state.titles()[*t];
    m_pages->setCurrentWidget(m_title);
    // Typing updates the state, which calls refresh; this check avoids rewriting identical text,
    // which would reset the cursor and fire textChanged again.
    if (m_text->toPlainText() != title.text) m_text->setPlainText(title.text);
    m_position->setSelection(title.position);
    row(QStringLiteral("In"))->setValue(Timeline::tc(title.start));
    // An open-ended title shows the sequence total as its out-point.
    row(QStringLiteral("Out"))->setValue(Timeline::tc(title.effectiveEnd(m_state.total())));
}

}  // namespace kelmora
