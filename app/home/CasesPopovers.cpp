/*
 * Builds the widgets inside the gallery's popovers, where each row reports a click through a
 * signal and decides nothing. Built-in kits, featured cases and saved cases each become CaseRows
 * tagged with their id and given object names made from that id. CaseKitList keeps its own copy of
 * the case so it can mark rows again later. MyCasesList adds a delete button per case, an optional
 * divider, the painted "Save current setup" row and the Export and Import buttons.
 */
#include "CasesPopovers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "CaseRow.h"
#include "CasesGallery.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"
#include "app/library/ModelToolsWidgets.h"
#include "app/window/HoverHighlight.h"

namespace kelmora {

namespace {

// "Save current setup as a case…": a borderless row with its symbol, clickable over its whole
// width, ringed while it has the keys.
class ActionRow : public QAbstractButton {
public:
    // The row has no frame of its own; HoverHighlight supplies its hover look.
    ActionRow(const QString& icon, const QString& title, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon) {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFont(Typography::system(12));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        HoverHighlight::apply(this);
    }
    // The width of 200 is only a hint, since the Expanding policy lets the row fill the popover.
    // The height is the font's line height plus 12 px of vertical padding.
    QSize sizeHint() const override {
        return {200, fontMetrics().height() + padding.top() + padding.bottom()};
    }

protected:
    // The symbol takes a 16 px box at the left edge of the padded area, and the text starts 6 px
    // after it. The focus ring is inset by 0.6, half of its 1.2 px pen, so the stroke stays inside
    // the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(padding));
        const qreal iconBox = 16;
        Icons::paint(p, QRectF(inner.left(), inner.top(), iconBox, inner.height()), m_icon,
                     DT::accent, 12);
        p.setFont(font());
        p.setPen(DT::text);
        p.drawText(inner.adjusted(iconBox + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Shape::rounded(HoverHighlight::cornerRadius).insetPath(QRectF(rect()), 0.6));
        }
    }

private:
    static constexpr QMargins padding{10, 6, 10, 6};
    QString m_icon;
};

// A hairline with 4 px above and below.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("myCasesDivider"));
        // 9 px is 4 above, the 1 px line and 4 below.
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 4, width(), 1), DT::stroke);
    }
};

// Every popover list uses this column: equal margins on all four sides and 2 px between rows.
QVBoxLayout* column(QWidget* owner, int inset) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(2);
    return layout;
}

CaseRow::Look caseLook(const QString& icon) {
    // Featured rows use this look; saved rows repeat it but with 6 px vertical padding instead of
    // 7.
    return {icon, 20, 9, {10, 7, 10, 7}};
}

}  // namespace

// ---- a built-in case's kits ------------------------------------------------------------------

CaseKitList::CaseKitList(const StudioCase& studioCase,
                         const std::function<bool(const SetupKit&)>& ready, QWidget* parent)
    : QWidget(parent), m_case(studioCase) {
    setObjectName(QStringLiteral("caseKitList"));
    setFixedWidth(width);
    QVBoxLayout* layout = column(this, 8);
    // Rows are added in the same order as m_case.modes, which refreshMarks relies on to pair row i
    // with kit i.
    for (const SetupKit& kit : m_case.modes) {
        auto* row = new CaseRow(kit.title, kit.subtitle, {kit.icon, 22, 10, {10, 7, 10, 7}}, this);
        row->setObjectName(QStringLiteral("caseKitRow.") + kit.id);
        row->setKitID(kit.id);
        // The kit is captured by value, so the click still works if the caller's case goes away.
        connect(row, &QAbstractButton::clicked, this, [this, kit] { emit chosen(kit); });
        layout->addWidget(row);
        m_rows.append(row);
    }
    // The first marks come from the same function later refreshes use.
    refreshMarks(ready);
}

QList<CaseRow*> CaseKitList::rows() const {
    return m_rows;
}

void CaseKitList::refreshMarks(const std::function<bool(const SetupKit&)>& ready) {
    // Both bounds are checked, so a list with more rows than kits, or more kits than rows, marks
    // only the pairs that exist.
    for (qsizetype i = 0; i < m_rows.size() && i < m_case.modes.size(); ++i)
        m_rows[i]->setReady(ready(m_case.modes[i]), m_case.modes[i].sizeNote);
}

// ---- featured cases --------------------------------------------------------------------------

FeaturedCaseList::FeaturedCaseList(const QList<CustomCase>& cases, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("featuredCaseList"));
    setFixedWidth(width);
    QVBoxLayout* layout = column(this, 8);
    // Featured rows get no Ready or size marks; the question decides for them when chosen.
    for (const CustomCase& c : cases) {
        auto* row = new CaseRow(c.title, CasesGallery::modelLine(c),
                                caseLook(QStringLiteral("gift")), this);
        row->setObjectName(QStringLiteral("featuredRow.") + c.id);
        row->setKitID(c.id);
        connect(row, &QAbstractButton::clicked, this, [this, c] { emit chosen(c); });
        layout->addWidget(row);
        m_rows.append(row);
    }
}

// ---- my cases --------------------------------------------------------------------------------

MyCasesList::MyCasesList(const QList<CustomCase>& cases, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("myCasesList"));
    setFixedWidth(width);
    QVBoxLayout* layout = column(this, 10);
    // Each saved case becomes a line holding its row and its trash button side by side.
    for (const CustomCase& c : cases) {
        auto* line = new QWidget(this);
        auto* h = new QHBoxLayout(line);
        // The row's own padding gives the 10 × 6 inset around the case and its delete button.
        h->setContentsMargins(0, 0, 10, 0);
        h->setSpacing(8);
        auto* row = new CaseRow(c.title, CasesGallery::modelLine(c),
                                {QStringLiteral("star.square"), 20, 9, {10, 6, 10, 6}}, line);
        row->setObjectName(QStringLiteral("myCaseRow.") + c.id);
        row->setKitID(c.id);
        connect(row, &QAbstractButton::clicked, this, [this, c] { emit chosen(c); });
        QPushButton* remove = modeltools::symbolButton(QStringLiteral("trash"), 10, DT::textDim,
                                                       QStringLiteral("Delete this case"), line);
        remove->setObjectName(QStringLiteral("deleteCase.") + c.id);
        // Only the id is captured, not the whole case, since deleting needs nothing else.
        const QString id = c.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { emit deleteRequested(id); });
        // Stretch 1 gives the row all the width the trash button leaves.
        h->addWidget(row, 1);
        h->addWidget(remove);
        layout->addWidget(line);
        m_rows.append(row);
        m_deletes.append(remove);
    }
    // The divider is added only when at least one case is listed, which is why divider() can be
    // null.
    if (!cases.isEmpty()) {
        m_divider = new Divider(this);
        layout->addWidget(m_divider);
    }
    m_save = new ActionRow(QStringLiteral("plus.square"),
                           QStringLiteral("Save current setup as a case…"), this);
    m_save->setObjectName(QStringLiteral("saveCurrentCase"));
    connect(m_save, &QAbstractButton::clicked, this, &MyCasesList::saveRequested);
    layout->addWidget(m_save);

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(10, 4, 10, 0);
    row->setSpacing(12);
    m_export = modeltools::smallButton(QStringLiteral("Export…"), buttons);
    m_export->setObjectName(QStringLiteral("exportCases"));
    // Export is disabled while nothing is saved; Import stays enabled so the first cases can be
    // brought in.
    m_export->setEnabled(!cases.isEmpty());
    m_import = modeltools::smallButton(QStringLiteral("Import…"), buttons);
    m_import->setObjectName(QStringLiteral("importCases"));
    connect(m_export, &QPushButton::clicked, this, &MyCasesList::exportRequested);
    connect(m_import, &QPushButton::clicked, this, &MyCasesList::importRequested);
    row->addWidget(m_export);
    row->addWidget(m_import);
    // The trailing stretch keeps both buttons at the left.
    row->addStretch(1);
    layout->addWidget(buttons);
}

}  // namespace kelmora
