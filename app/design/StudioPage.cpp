/*
 * Shared base of the studio pages: it paints the dark ground and turns non-spontaneous show and
 * hide events into visitStarted() and visitEnded(). It also builds the rows, library scroll area
 * and empty-state message that subclasses lay out. followView pairs with nearView so content made
 * near the view can be recomputed. At most one delete confirmation is tracked.
 */
#include "StudioPage.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "BarLayout.h"
#include "DT.h"
#include "SymbolView.h"

namespace kelmora {

namespace {

// Runs a call whenever the watched widget is resized.
class ResizeWatch : public QObject {
public:
    ResizeWatch(std::function<void()> resized, QObject* parent)
        : QObject(parent), m_resized(std::move(resized)) {}

protected:
    // Returning false lets the resize still reach the watched widget; the filter only observes.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

}  // namespace

StudioPage::StudioPage(QWidget* parent) : QWidget(parent) {}

QWidget* StudioPage::inset(QWidget* content, const QMargins& margins) {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return holder;
}

QScrollArea* StudioPage::libraryScroll(const QString& name, QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the viewport's width does not change as the content grows past the view or
    // shrinks back.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setWidget(content);
    // setWidget() makes the content fill its background, which counts it as opaque: the page
    // would skip painting under it, while the content (no background of its own) never paints
    // there either, leaving whatever was on screen before showing through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

std::pair<int, int> StudioPage::nearView(const QScrollArea* scroll, int margin) {
    // With the bar at 300, a viewport 500 high and a margin of 200, the band runs from 100 to
    // 1000.
    const int top = scroll->verticalScrollBar()->value();
    return {top - margin, top + scroll->viewport()->height() + margin};
}

void StudioPage::followView(QScrollArea* scroll, std::function<void()> moved) {
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll,
            [moved] { moved(); });
    // Each filter is parented to the widget it watches and goes with it; the viewport and the
    // content are watched separately because either can resize alone.
    for (QWidget* watched : {scroll->viewport(), scroll->widget()})
        watched->installEventFilter(new ResizeWatch(moved, watched));
}

QVBoxLayout* StudioPage::centredMessage(QWidget* holder, const Message& message, int spacing) {
    auto* column = new QVBoxLayout(holder);
    column->setSpacing(spacing);
    // This stretch and the one added last share the free height equally, centring the column
    // vertically.
    column->addStretch(1);
    column->addWidget(
        new SymbolView(message.symbol, message.symbolSize, message.symbolColor, holder), 0,
        Qt::AlignHCenter);
    column->addWidget(BarLayout::label(message.title, message.titleFont, DT::text, holder), 0,
                      Qt::AlignHCenter);
    QLabel* hint = BarLayout::label(message.hint, message.hintFont, DT::textDim, holder);
    hint->setObjectName(QStringLiteral("studioMessageHint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setMaximumWidth(message.hintWidth);
    // Centred by stretches rather than an alignment, so the wrapped lines get their height.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(hint, 100);
    hintRow->addStretch(1);
    column->addLayout(hintRow);
    column->addStretch(1);
    return column;
}

void StudioPage::askToDelete(const QString& path, const QString& fate,
                             std::function<void()> remove) {
    // The QPointer is null once the previous box has closed, since WA_DeleteOnClose deleted it.
    if (m_confirm) m_confirm->close();
    auto* box = new QMessageBox(window());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text, so a file name containing markup shows as written.
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Delete this clip?"));
    box->setText(QStringLiteral("Delete this clip?"));
    box->setInformativeText(QLatin1Char('"') + QFileInfo(path).fileName() + QStringLiteral("\" ") +
                            fate);
    QPushButton* yes = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The page is the connection's context, so remove never runs once the page is gone.
    connect(yes, &QPushButton::clicked, this, std::move(remove));
    m_confirm = box;
    box->open();
}

void StudioPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system (minimise, restore); m_shown keeps a repeated
    // show from starting a second visit.
    if (event->spontaneous() || m_shown) return;
    m_shown = true;
    visitStarted();
}

void StudioPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) return;
    m_shown = false;
    // Closing the box ends it without running remove, since only the Delete button is connected.
    if (m_confirm) m_confirm->close();
    visitEnded();
}

void StudioPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills every pixel, so children without a background of their own, such as the library
    // content, show this ground.
    p.fillRect(rect(), DT::bg);
}

}  // namespace kelmora
