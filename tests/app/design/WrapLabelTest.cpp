// The wrapped label that keeps its heights and size hints: whatever is changed on it, and
// whenever, it answers each width, and its hints, as a QLabel set up the same way does.
#include <gtest/gtest.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <functional>

#include "DesignTestEnv.h"
#include "app/design/WrapLabel.h"

using namespace kelmora;

namespace {

// The same change made to both labels.
struct LabelChange {
    // Names the change in failure messages, so a mismatch reports which step in the sequence broke
    // the agreement.
    const char* what;
    std::function<void(QLabel&)> make;
};

// Widths from the degenerate 0 and 1 pixel up to 2000, so both the extremes and the ordinary range
// are compared at every step.
const QList<int> kWrapLabelWidths{0, 1, 37, 120, 260, 640, 2000};

void expectSameMeasures(const QLabel& plain, const WrapLabel& wrapped, const char* after) {
    // Each hint is asked twice. A value WrapLabel keeps from the first call must still match on
    // the second, and a stale kept value would show only there.
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(wrapped.minimumSizeHint(), plain.minimumSizeHint()) << "after: " << after;
        EXPECT_EQ(wrapped.sizeHint(), plain.sizeHint()) << "after: " << after;
    }
    // Every width is asked after the hints, so a kept height must not be disturbed by hint
    // queries, nor hints by earlier widths.
    for (int width : kWrapLabelWidths) {
        EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width))
            << "at width " << width << " after: " << after;
        // Asked again, from what it kept.
        EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width))
            << "at width " << width << " asked again after: " << after;
    }
}

}  // namespace

TEST(WrapLabel, AnswersEveryWidthAsAQLabelDoesWhateverChanges) {
    test::applyStudioLook();
    const QString text = QStringLiteral(
        "First run installs the engine — a one-time ~530 MB download, right here in the app. "
        "Cloud features work without it.");
    // The reference QLabel gets by hand what WrapLabel must have by default: plain text and word
    // wrap, which the two expectations below check.
    QLabel plain(text);
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    WrapLabel wrapped(text);
    EXPECT_TRUE(wrapped.wordWrap());
    EXPECT_EQ(wrapped.textFormat(), Qt::PlainText);
    // The baseline before any change, so a later mismatch can be pinned to the change that caused
    // it.
    expectSameMeasures(plain, wrapped, "nothing");

    // The changes build on one another in this order. For example, "no indent with the frame" is
    // measured with the frame set just before it, and "no maximum width" lifts the 210 cap set by
    // the step before.
    const QList<LabelChange> changes{
        {"a longer text", [](QLabel& l) { l.setText(l.text() + QStringLiteral(" And more.")); }},
        {"a shorter text", [](QLabel& l) { l.setText(QStringLiteral("Short")); }},
        {"an empty text", [](QLabel& l) { l.clear(); }},
        {"a text again", [&text](QLabel& l) { l.setText(text); }},
        {"a larger font",
         [](QLabel& l) {
             QFont f = l.font();
             f.setPixelSize(23);
             l.setFont(f);
         }},
        {"a bold font",
         [](QLabel& l) {
             QFont f = l.font();
             f.setWeight(QFont::Bold);
             l.setFont(f);
         }},
        {"letter spacing",
         [](QLabel& l) {
             QFont f = l.font();
             f.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
             l.setFont(f);
         }},
        {"a style sheet font", [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 9px")); }},
        {"a style sheet padding",
         [](QLabel& l) { l.setStyleSheet(QStringLiteral("padding: 7px 30px")); }},
        {"no style sheet", [](QLabel& l) { l.setStyleSheet(QString()); }},
        {"a margin", [](QLabel& l) { l.setMargin(9); }},
        {"an indent", [](QLabel& l) { l.setIndent(14); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(3, 11, 17, 5); }},
        {"a frame",
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(3);
         }},
        {"no indent with the frame", [](QLabel& l) { l.setIndent(-1); }},
        {"centred", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"a minimum width", [](QLabel& l) { l.setMinimumWidth(300); }},
        {"a minimum height", [](QLabel& l) { l.setMinimumHeight(90); }},
        {"a maximum width", [](QLabel& l) { l.setMaximumWidth(210); }},
        {"no maximum width", [](QLabel& l) { l.setMaximumWidth(QWIDGETSIZE_MAX); }},
        {"right to left", [](QLabel& l) { l.setLayoutDirection(Qt::RightToLeft); }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"wrapping again", [](QLabel& l) { l.setWordWrap(true); }},
        {"rich text",
         [](QLabel& l) {
             // The format is switched before the text is set, so the new text is read as rich text
             // on both labels.
             l.setTextFormat(Qt::RichText);
             l.setText(QStringLiteral("<b>Set up</b> the local engine, a <i>one-time</i> step"));
         }},
    };
    // The same lambda runs on both labels before they are compared, so any difference can only
    // come from how WrapLabel answers.
    for (const LabelChange& change : changes) {
        change.make(plain);
        change.make(wrapped);
        expectSameMeasures(plain, wrapped, change.what);
    }
}

// In a layout that settles as the home page's do, the label ends where a QLabel ends.
TEST(WrapLabel, LaysOutInAPageAsAQLabelDoes) {
    test::applyStudioLook();
    const QString text = QStringLiteral(
        "Ready-made setups — open a case, pick a mode; model, speed and realism come pre-wired. "
        "Every setting stays editable afterwards.");
    // Each window holds the label in a column, with a stretch below it and 40 pixels of spacing to
    // its right. The label's width therefore follows the window width, and its height comes from
    // height-for-width.
    const auto page = [&text](QLabel* label) {
        auto* window = new QWidget;
        auto* row = new QHBoxLayout(window);
        auto* column = new QVBoxLayout;
        // The window becomes the label's parent, so the label is deleted with the window that the
        // unique_ptr owns.
        label->setParent(window);
        label->setText(text);
        column->addWidget(label);
        column->addStretch(1);
        row->addLayout(column, 1);
        row->addSpacing(40);
        return window;
    };
    auto* plainLabel = new QLabel;
    plainLabel->setTextFormat(Qt::PlainText);
    plainLabel->setWordWrap(true);
    auto* wrappedLabel = new WrapLabel;
    std::unique_ptr<QWidget> plain(page(plainLabel)), wrapped(page(wrappedLabel));
    // The widths shrink and then grow back to 900, so a height kept from a narrower width would
    // show up at the last step.
    for (int width : {700, 420, 260, 900}) {
        plain->resize(width, 400);
        wrapped->resize(width, 400);
        plain->show();
        wrapped->show();
        // Lets the deferred layout requests from resize and show settle before any geometry is
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(wrappedLabel->geometry(), plainLabel->geometry()) << "window width " << width;
        EXPECT_EQ(wrapped->minimumSizeHint(), plain->minimumSizeHint()) << "window width " << width;
        // The whole window's height-for-width is compared too, since the label's answer propagates
        // up through both layouts.
        EXPECT_EQ(wrapped->heightForWidth(width), plain->heightForWidth(width));
    }
}
