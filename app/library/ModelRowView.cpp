/*
 * Shows one checkpoint as a model-panel row and keeps its child widgets in step with it. The
 * constructor creates the labels, spinner and buttons once and wires each button to the context's
 * actions. setModel copies the checkpoint and works out its badges, swatch and status line, and
 * which action controls show. It then fixes the row height through heightFor and calls layOut.
 * layOut places the action controls against the right edge, fits the name and badges into the
 * width left over, and stacks the download lines below baseHeight. paintEvent and the tooltip
 * handler both find the badges from the position that layOut stored in m_badgesAt.
 */
#include "ModelRowView.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QtMath>

#include "LibraryControls.h"
#include "LibraryState.h"
#include "ModelLibraryActions.h"
#include "ModelRules.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr int kPadH = 10;
constexpr int kPadV = 8;
constexpr int kSwatch = 30;
constexpr int kGap = 10;
// Left edge of the name, status and download lines, just past the swatch: 10 + 30 + 10 = 50.
constexpr int kTextX = kPadH + kSwatch + kGap;
constexpr int kSpinner = 18;

// Used both to measure badges in badgeSize and to draw them in paintEvent, so each drawn badge
// fills exactly the rectangle it was measured to.
QFont badgeFont() {
    return Typography::system(8, QFont::Bold);
}

void setColor(QLabel* label, const QColor& color) {
    Theme::setTextColor(label, color);
}

}  // namespace

// Every label starts empty and no button is placed yet; setModel fills them and layOut positions
// them, so a row shows nothing until it is first bound.
ModelRowView::ModelRowView(ModelRowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("modelRow"));
    m_name = librarycontrols::label({}, Typography::font(TextStyle::callout), DT::text, this);
    m_status = librarycontrols::label({}, Typography::font(TextStyle::caption2),
                                      ModelRowRules::statusGrey, this);
    m_progress =
        librarycontrols::label({}, Typography::font(TextStyle::caption2), ModelRowRules::statusGrey,
                               this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_speed = librarycontrols::label({}, Typography::font(TextStyle::caption2), DT::accent, this);
    m_speed->setObjectName(QStringLiteral("speed"));
    m_spinner = new PhyllotaxisSpinner(kSpinner, this);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setProperty("flat", true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(Typography::font(TextStyle::caption));
    m_cancel->adjustSize();
    m_nsfw = librarycontrols::iconButton(QStringLiteral("exclamationmark.shield"), 13, DT::textDim,
                                         QStringLiteral("Mark as NSFW"), this);
    m_nsfw->setObjectName(QStringLiteral("nsfw"));
    m_delete = librarycontrols::iconButton(QStringLiteral("trash"), 13, DT::textDim,
                                           QStringLiteral("Delete"), this);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_download = librarycontrols::iconButton(QStringLiteral("icloud.and.arrow.down"), 14,
                                             DT::accent, QStringLiteral("Download"), this);
    m_download->setObjectName(QStringLiteral("download"));

    // Each button acts on the checkpoint the row shows when it is pressed.
    connect(m_download, &QToolButton::clicked, this,
            [this] { m_context.actions.requestDownload(m_model); });
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { m_context.actions.cancelDownload(m_model.ckpt); });
    connect(m_nsfw, &QToolButton::clicked, this,
            [this] { m_context.actions.toggleNSFW(m_model.ckpt); });
    connect(m_delete, &QToolButton::clicked, this,
            [this] { m_context.actions.deleteModel(m_model.ckpt); });
}

// Static, so a list can size a row before any row is bound. With baseHeight 46 and extraLineHeight
// 14: a download with progress text and a known speed gives 46 + 28 = 74, one without a speed
// gives 60, and anything else gives 46.
int ModelRowView::heightFor(const DTModel& model, const DownloadStats& stats) {
    if (!model.isDownloading() || !ModelRowRules::progressText(model)) return baseHeight;
    return baseHeight + extraLineHeight * (stats.contains(model.ckpt) ? 2 : 1);
}

// The copy in m_model is what the button lambdas read when they are clicked, so rebinding the row
// retargets all four actions at once.
void ModelRowView::setModel(const DTModel& model) {
    m_model = model;
    const ModelFit& fit = m_context.actions.fit();
    // The same mark drives both the badges and the filled, red NSFW icon further down.
    const bool marked = m_context.library.nsfwModels().contains(model.ckpt);
    m_fullName = model.label;
    m_name->setAccessibleName(model.label);
    setAccessibleName(model.label);
    setProperty("ckpt", model.ckpt);
    m_badges = ModelRowRules::badges(model, marked, fit);
    m_swatch = ModelRules::familySwatch(model.family);

    RowStatusLine status = ModelRowRules::statusLine(model, fit);
    // The engine's last word on a download is stale once it stops answering.
    const bool stale = model.isDownloading() && !m_context.engine.online();
    // The offline text replaces the help with an empty one, so layOut is free to use the tooltip
    // to show the full line when it is shortened.
    if (stale) status = {ModelRowRules::engineOfflineText, DT::orange, {}};
    m_statusText = status.text;
    m_statusHelp = status.help;
    m_status->setText(status.text);
    m_status->setToolTip(status.help);
    setColor(m_status, status.color);

    const ModelRowActions actions = ModelRowRules::actions(model);
    // A stale download counts as not downloading, so the spinner, Cancel and progress line all
    // hide while the engine is offline.
    const bool downloading = actions == ModelRowActions::cancel && !stale;
    const auto progress = downloading ? ModelRowRules::progressText(model) : std::nullopt;
    m_progress->setText(progress.value_or(QString()));
    m_progress->setVisible(progress.has_value());
    const DownloadStats& stats = m_context.engine.downloadStats();
    const auto speed = stats.constFind(model.ckpt);
    // The speed line needs both a shown progress line and an entry for this checkpoint in the
    // engine's stats; a speed with no progress stays hidden.
    const bool showSpeed = progress && speed != stats.cend();
    m_speed->setText(showSpeed ? *speed : QString());
    m_speed->setVisible(showSpeed);
    m_spinner->setVisible(downloading);
    m_cancel->setVisible(downloading);

    const bool onDisk = actions == ModelRowActions::markAndDelete;
    m_nsfw->setVisible(onDisk);
    m_delete->setVisible(onDisk);
    librarycontrols::setIcon(m_nsfw,
                             marked ? QStringLiteral("exclamationmark.shield.fill")
                                    : QStringLiteral("exclamationmark.shield"),
                             13, marked ? DT::red : DT::textDim);
    const QString nsfwHelp =
        marked ? QStringLiteral("Remove NSFW mark") : QStringLiteral("Mark as NSFW");
    m_nsfw->setToolTip(nsfwHelp);
    m_nsfw->setAccessibleName(nsfwHelp);
    m_download->setVisible(actions == ModelRowActions::download);

    // The fixed height comes from heightFor, the same rule a list uses to size rows, and layOut
    // runs afterwards against the current width.
    setFixedHeight(heightFor(model, stats));
    layOut();
    update();
}

// 8 px of horizontal padding around the text and 2 px of extra height; badgeRect adds a further 4
// px gap between badges.
QSize ModelRowView::badgeSize(const RowBadge& badge) const {
    const QFontMetrics fm(badgeFont());
    return {fm.horizontalAdvance(badge.text) + 8, fm.height() + 2};
}

// Walks the earlier badges to find this one's x, starting from m_badgesAt, and centres it
// vertically on m_badgesAt.y(). The result is meaningful only after layOut has set m_badgesAt, and
// index must be inside m_badges.
QRect ModelRowView::badgeRect(int index) const {
    int x = m_badgesAt.x();
    for (int i = 0; i < index; ++i) x += badgeSize(m_badges[i]).width() + 4;
    const QSize size = badgeSize(m_badges[index]);
    return {QPoint(x, m_badgesAt.y() - size.height() / 2), size};
}

void ModelRowView::layOut() {
    // The action area, right-aligned and centred on the two main lines.
    const int centreY = baseHeight / 2;
    // Controls are placed from right to left: each call to place moves right leftwards by the
    // control's width, so the first control placed sits at the edge.
    int right = width() - kPadH;
    auto place = [&](QWidget* w, QSize size) {
        right -= size.width();
        w->setGeometry(QRect(QPoint(right, centreY - size.height() / 2), size));
    };
    // Exactly one group is placed, checked in this order. isVisibleTo asks about the row's own
    // visibility setting, so layout still works while the row itself is hidden.
    if (m_cancel->isVisibleTo(this)) {
        place(m_cancel, m_cancel->sizeHint());
        right -= 4;
        place(m_spinner, QSize(kSpinner, kSpinner));
    } else if (m_delete->isVisibleTo(this)) {
        place(m_delete, m_delete->size());
        right -= 8;
        place(m_nsfw, m_nsfw->size());
    } else if (m_download->isVisibleTo(this)) {
        place(m_download, m_download->size());
    }
    // The text area ends kGap to the left of the leftmost placed control, or kGap inside the right
    // padding when no control shows.
    const int textRight = right - kGap;

    // Name line: the name, shortened when the marks need the room, then the marks.
    const QFontMetrics nameFm(m_name->font());
    const QFontMetrics statusFm(m_status->font());
    const int nameH = nameFm.height();
    const int statusH = statusFm.height();
    // Centres the name, a 1 px gap and the status line together inside the 46 px of the two main
    // lines.
    const int top = (baseHeight - nameH - 1 - statusH) / 2;
    int badgesW = 0;
    for (const RowBadge& badge : m_badges) badgesW += badgeSize(badge).width() + 4;
    const int textW = qMax(0, textRight - kTextX);
    // Whole pixels that hold the name's exact (fractional) width, so a name that fits is
    // never shortened.
    auto fullWidth = [&](const QString& text) {
        return qCeil(QFontMetricsF(m_name->font()).horizontalAdvance(text)) + 1;
    };
    // Example with textW 300 and badges 120 wide: a 250 px name gets min(250, 180) = 180 px and is
    // shortened. The name never gets less than 40 px (or textW if that is smaller), even when the
    // badges alone exceed the text area.
    const int nameW = qMax(qMin(40, textW), qMin(fullWidth(m_fullName), textW - badgesW));
    m_name->setText(nameFm.elidedText(m_fullName, Qt::ElideRight, nameW));
    m_name->setGeometry(kTextX, top, nameW, nameH);
    // The badges start 3 px after the text actually shown, not after nameW, so they sit right
    // against a short or shortened name.
    m_badgesAt = QPoint(kTextX + fullWidth(m_name->text()) + 3, top + nameH / 2);

    const int statusTop = top + nameH + 1;
    m_status->setText(statusFm.elidedText(m_statusText, Qt::ElideRight, textW));
    // A shortened line shows in full under the pointer.
    if (m_statusHelp.isEmpty())
        m_status->setToolTip(m_status->text() == m_statusText ? QString() : m_statusText);
    m_status->setGeometry(kTextX, statusTop, textW, statusH);

    // The download's own lines run under the whole row, past the action area.
    const int wideW = qMax(0, width() - kPadH - kTextX);
    // The first download line starts at 46 − 8 + 2 = 40 and a second one at 54. Hidden lines are
    // skipped, so the speed line moves up when there is no progress line.
    int lineTop = baseHeight - kPadV + 2;
    for (QLabel* line : {m_progress, m_speed}) {
        if (!line->isVisibleTo(this)) continue;
        line->setGeometry(kTextX, lineTop, wideW, statusH);
        lineTop += extraLineHeight;
    }
}

void ModelRowView::resizeEvent(QResizeEvent*) {
    layOut();
}

void ModelRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px stroke on pixel centres so it is drawn crisp rather than
    // smeared over two pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(card, 8);
    p.fillPath(shape, DT::card);
    p.setPen(QPen(DT::stroke, 1));
    p.drawPath(shape);

    // The swatch is centred in baseHeight rather than the widget's height, so it stays beside the
    // name and status when the download lines make the row taller.
    const QRectF swatch(kPadH, (baseHeight - kSwatch) / 2.0, kSwatch, kSwatch);
    p.fillPath(continuousRoundedRect(swatch, 6), m_swatch);
    Icons::paint(p, swatch, QStringLiteral("cube.fill"), DT::white(0.85), 12);

    p.setFont(badgeFont());
    for (int i = 0; i < m_badges.size(); ++i) {
        const RowBadge& badge = m_badges[i];
        const QRectF r = badgeRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(DT::alpha(badge.color, 0.18));
        p.drawRoundedRect(r, 3, 3);
        p.setPen(badge.color);
        p.drawText(r, Qt::AlignCenter, badge.text);
    }
}

// Over a badge with help, the badge's rectangle is passed as the tooltip area, so the tip closes
// once the pointer leaves that badge. Any other tooltip request is consumed after hiding the
// current tip, which keeps QWidget::event from showing a tooltip for the row itself.
bool ModelRowView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < m_badges.size(); ++i)
            if (badgeRect(i).contains(help->pos()) && !m_badges[i].help.isEmpty()) {
                QToolTip::showText(help->globalPos(), m_badges[i].help, this, badgeRect(i));
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kelmora
