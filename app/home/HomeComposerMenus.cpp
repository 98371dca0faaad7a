/*
 * Builds what the composer's popovers show. HomeComposerMenuRow paints an optional accent symbol,
 * the title cut to fit and, only when the title fits whole, a dimmed note. The speed list makes
 * one row per composer::speedItems() entry. The cases list makes a scrolling column with a header
 * label per section, dividers between sections and a row per kit. Each row keeps its choice (a
 * mode or a kit id), and a click re-emits it through the list's chosen signal; row() and headers()
 * find children again by type or object name.
 */
#include "HomeComposerMenus.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/HoverHighlight.h"

namespace kelmora {

namespace {

// Shared row geometry: width of the symbol column, gap before the title, padding inside each row
// and the inset of both lists from the popover edge.
constexpr int iconFrame = 18;
constexpr int iconGap = 8;
constexpr QMargins rowPadding{9, 6, 9, 6};
constexpr int listInset = 7;

// A divider in the hairline colour with 4 px above and below.
class Divider : public QWidget {
public:
    // 9 px is 4 px above, the 1 px line and 4 px below.
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The line stops 6 px short of each side.
        p.fillRect(QRect(6, 4, width() - 12, 1), DT::stroke);
    }
};

}  // namespace

HomeComposerMenuRow::HomeComposerMenuRow(const QString& icon, const QString& title,
                                         const QString& note, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_title(title), m_note(note) {
    setObjectName(QStringLiteral("homeComposerMenuRow"));
    // Title and note are joined here, so the accessible name and sizeHint's measured width both
    // cover the whole row.
    setText(title + note);
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::system(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    HoverHighlight::apply(this);
}

QSize HomeComposerMenuRow::sizeHint() const {
    const QFontMetrics fm(font());
    // A row without a symbol starts its title at the left padding. Height example: a 16 px font
    // gives max(16, 18) + 6 + 6 = 30.
    const int icon = m_icon.isEmpty() ? 0 : iconFrame + iconGap;
    return {rowPadding.left() + icon + fm.horizontalAdvance(text()) + rowPadding.right(),
            std::max(fm.height(), iconFrame) + rowPadding.top() + rowPadding.bottom()};
}

void HomeComposerMenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(rowPadding));
    qreal x = inner.left();
    if (!m_icon.isEmpty()) {
        Icons::paint(p, QRectF(x, inner.top(), iconFrame, inner.height()), m_icon, DT::accent, 12);
        x += iconFrame + iconGap;
    }
    p.setFont(font());
    const QFontMetricsF fm(font());
    // Room is clamped at zero so a very narrow row elides to nothing rather than getting a
    // negative width.
    const qreal room = std::max<qreal>(0, inner.right() - x);
    const QString title = fm.elidedText(m_title, Qt::ElideRight, room);
    p.setPen(DT::text);
    p.drawText(QRectF(x, inner.top(), room, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
               title);
    // The ring marks the row the popover's keys currently sit on.
    if (hasFocus()) {
        p.save();
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shape::rounded(HoverHighlight::cornerRadius).insetPath(QRectF(rect()), 0.6));
        p.restore();
    }
    // The note is dropped when there is none or the title had to be cut, so a note never follows
    // an ellipsis.
    if (m_note.isEmpty() || title != m_title) return;
    // The note starts right after the uncut title's width.
    x += fm.horizontalAdvance(m_title);
    p.setPen(DT::textDim);
    p.drawText(QRectF(x, inner.top(), std::max<qreal>(0, inner.right() - x), inner.height()),
               Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(m_note, Qt::ElideRight, inner.right() - x));
}

HomeComposerSpeedList::HomeComposerSpeedList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeComposerSpeedList"));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(listInset, listInset, listInset, listInset);
    column->setSpacing(2);
    for (const composer::SpeedItem& item : composer::speedItems()) {
        auto* row = new HomeComposerMenuRow(QString(), item.title, QString(), this);
        // The mode is stored on the row for row(mode) and captured by value in the lambda, so a
        // click emits it without reading the row back.
        row->setChoice(item.mode);
        const QString mode = item.mode;
        connect(row, &QAbstractButton::clicked, this, [this, mode] { emit chosen(mode); });
        column->addWidget(row);
    }
}

QList<HomeComposerMenuRow*> HomeComposerSpeedList::rows() const {
    return findChildren<HomeComposerMenuRow*>();
}

HomeComposerMenuRow* HomeComposerSpeedList::row(const QString& mode) const {
    // First row whose choice matches; nullptr when none does.
    for (HomeComposerMenuRow* r : rows())
        if (r->choice() == mode) return r;
    return nullptr;
}

HomeComposerCasesList::HomeComposerCasesList(const QList<composer::CaseMenuSection>& sections,
                                             int maxHeight, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("homeComposerCasesList"));
    setFixedWidth(width);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(listInset, listInset, listInset, listInset);
    column->setSpacing(2);
    // Dividers go only between sections, never above the first.
    bool first = true;
    for (const composer::CaseMenuSection& section : sections) {
        if (!first) column->addWidget(new Divider(body));
        first = false;
        auto* header = new QLabel(section.header, body);
        header->setObjectName(QStringLiteral("homeComposerCaseHeader"));
        // Plain text so a header is never read as markup; word wrap lets long headers take extra
        // lines within the fixed width.
        header->setTextFormat(Qt::PlainText);
        header->setWordWrap(true);
        header->setFont(Typography::system(11, QFont::DemiBold));
        header->setContentsMargins(rowPadding.left(), 3, rowPadding.right(), 2);
        Theme::setTextColor(header, DT::textDim);
        column->addWidget(header);
        for (const composer::CaseMenuRow& r : section.rows) {
            // The note is the row text with the title's length cut from its front, e.g. text
            // "Portrait, studio light" with title "Portrait" leaves ", studio light".
            auto* row = new HomeComposerMenuRow(r.icon, r.title, r.text.mid(r.title.size()), body);
            row->setChoice(r.kitID);
            const QString kitID = r.kitID;
            connect(row, &QAbstractButton::clicked, this, [this, kitID] { emit chosen(kitID); });
            column->addWidget(row);
        }
    }
    scroll->setWidget(body);
    // The rows lie on the popover's own glass (setWidget turns the filling on).
    body->setAutoFillBackground(false);
    // The list is as tall as its content but no taller than maxHeight, and that cap never goes
    // below 120: natural 500 with maxHeight 300 gives 300; with maxHeight 80 it gives 120; natural
    // 90 stays 90.
    const int natural = body->sizeHint().height();
    scroll->setFixedHeight(std::min(natural, std::max(120, maxHeight)));
    outer->addWidget(scroll);
}

QList<HomeComposerMenuRow*> HomeComposerCasesList::rows() const {
    return findChildren<HomeComposerMenuRow*>();
}

HomeComposerMenuRow* HomeComposerCasesList::row(const QString& kitID) const {
    for (HomeComposerMenuRow* r : rows())
        if (r->choice() == kitID) return r;
    return nullptr;
}

QStringList HomeComposerCasesList::headers() const {
    QStringList out;
    // Headers are found by the object name set on each in the constructor.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("homeComposerCaseHeader")))
        out.append(label->text());
    return out;
}

}  // namespace kelmora
