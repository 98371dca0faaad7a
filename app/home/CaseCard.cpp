/*
 * Paints a case card and manages the status element in its top-right corner. The constructor fixes
 * the card's minimum size, its pressed style and an optional hover lift. The setters store text
 * and repaint. showSpinner and showPicture each hide the other element, create their own on first
 * use and call placeStatus. placeStatus also runs on every resize, so the status square stays in
 * the top-right corner. paintEvent draws everything else itself: the glass background and border,
 * the icon tile, the elided title, up to two description lines from twoLines, and the count line
 * pinned to the bottom.
 */
#include "CaseCard.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/LocalImage.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Vertical gap between the icon tile and the title, and between the title and the description.
constexpr int stackSpacing = 8;
// Passed to the spinner's constructor; placeStatus then centres the spinner's size hint in the 42
// px status square.
constexpr int spinnerSize = 22;
// A disabled card (another kit is being set up) reads as waiting, not as gone.
constexpr qreal disabledOpacity = 0.55;

QFont titleFont() {
    return Typography::system(15, QFont::DemiBold);
}
QFont descriptionFont() {
    return Typography::system(11);
}
QFont countFont() {
    return Typography::system(10, QFont::DemiBold);
}

// The case's picture in the status corner: filled into the square, rounded, with a hairline.
class CardPicture : public LocalImage {
public:
    // Expanding keeps the aspect ratio and fills the whole square, cropping whatever overflows.
    // Mouse events pass through to the card underneath, so a click on the picture still presses
    // the card.
    explicit CardPicture(QWidget* parent) : LocalImage(parent) {
        setObjectName(QStringLiteral("casePicture"));
        setAspectMode(Qt::KeepAspectRatioByExpanding);
        setCornerRadius(CaseCard::tileRadius);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The hairline is drawn after the image so it sits on top of it. It is inset by half a pixel
    // so the 1 px pen falls inside the widget and is not clipped at its edge.
    void paintEvent(QPaintEvent* event) override {
        LocalImage::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(DT::stroke, 1));
        p.drawPath(Shape::rounded(CaseCard::tileRadius).insetPath(QRectF(rect()), 0.5));
    }
};

// Up to two lines of `text` wrapped in `width`, the second cut with an ellipsis when more is
// left.
QStringList twoLines(const QString& text, const QFont& font, qreal width) {
    // The text is wrapped one line at a time. The first line keeps its word-wrapped text. When the
    // second line comes, everything from its start is elided to `width`, so a third line is never
    // created. For example, text that would wrap into four lines gives line one as is and line two
    // as the text of lines two to four, ending in "…".
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The last line shown takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).trimmed();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimmed so the space left at a word break does not push the text out of line.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    // Needed even after the early break, because every beginLayout must be closed by endLayout.
    layout.endLayout();
    return lines;
}

}  // namespace

CaseCard::CaseCard(const QString& popoverID, const QString& icon, bool lifts, QWidget* parent)
    : QAbstractButton(parent), m_popoverID(popoverID), m_icon(icon) {
    // The object name carries the popover id, so each card can be found by the popover it opens.
    setObjectName(QStringLiteral("caseCard.") + popoverID);
    setCursor(Qt::PointingHandCursor);
    // Width can grow with the gallery, but height stays at the hints, which both equal the
    // minimum: always 158 px high.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumSize(minimumWidth, minimumHeight);
    PressableStyle(0.94).apply(this);
    // Only built-in and featured cards pass `lifts`, so "My Cases" cards stay flat.
    if (lifts) hoverLift(this, cornerRadius);
}

// The title is stored as the button's own text, so the accessible name always matches what
// paintEvent draws.
void CaseCard::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    update();
}

void CaseCard::setDescription(const QString& description) {
    m_description = description;
    setAccessibleDescription(description);
    update();
}

// Unchanged text returns early, so a caller refreshing counts often does not force a repaint.
void CaseCard::setCountLine(const QString& line) {
    if (m_countLine == line) return;
    m_countLine = line;
    update();
}

// The picture is hidden but kept. A later showPicture with the same path reloads it instead of
// making a new widget.
void CaseCard::showSpinner() {
    if (m_picture) m_picture->hide();
    if (!m_spinner) {
        m_spinner = new PhyllotaxisSpinner(spinnerSize, this);
        m_spinner->setObjectName(QStringLiteral("caseSpinner"));
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_spinner->show();
    placeStatus();
}

void CaseCard::showPicture(const QString& path) {
    if (m_spinner) m_spinner->hide();
    if (!m_picture) m_picture = new CardPicture(this);
    // Read again each time: the newest run may have replaced the file under the same name.
    if (m_picture->path() == path)
        m_picture->reload();
    else
        m_picture->setPath(path);
    m_picture->show();
    placeStatus();
}

// Both widgets stay alive but hidden, so showsSpinner and picturePath report nothing afterwards.
void CaseCard::clearStatus() {
    if (m_spinner) m_spinner->hide();
    if (m_picture) m_picture->hide();
}

// isHidden, unlike isVisible, does not depend on whether the card itself is on screen, so the
// answer holds while the gallery is hidden.
bool CaseCard::showsSpinner() const {
    return m_spinner && !m_spinner->isHidden();
}

std::optional<QString> CaseCard::picturePath() const {
    if (!m_picture || m_picture->isHidden()) return std::nullopt;
    return m_picture->path();
}

QSize CaseCard::sizeHint() const {
    return {minimumWidth, minimumHeight};
}

QSize CaseCard::minimumSizeHint() const {
    return sizeHint();
}

void CaseCard::placeStatus() {
    // The square hugs the top-right inset. On a 215 px card it spans x 157 to 199 and y 16 to 58.
    const QRect square(width() - inset - tileSide, inset, tileSide, tileSide);
    if (m_picture) m_picture->setGeometry(square);
    if (m_spinner) {
        const QSize size = m_spinner->sizeHint();
        // The spinner is centred in the status square by shifting its size-hint rectangle by the
        // difference between the two centres.
        m_spinner->setGeometry(
            QRect(QPoint(0, 0), size)
                .translated(square.center() - QRect(QPoint(0, 0), size).center()));
    }
}

void CaseCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeStatus();
}

void CaseCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // paintEvent dims the contents when disabled, so a change of enabled state needs a repaint.
    if (event->type() == QEvent::EnabledChange) update();
}

void CaseCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape card = Shape::rounded(cornerRadius);
    Glass::fillShape(p, r, card, DT::card);
    Glass::paintInnerBorder(p, r, card, DT::stroke, 1);
    // Opacity is set after the background, so the glass card stays solid while its contents fade.
    if (!isEnabled()) p.setOpacity(disabledOpacity);

    const QRectF inner = r.adjusted(inset, inset, -inset, -inset);
    // The icon tile.
    const QRectF tile(inner.left(), inner.top(), tileSide, tileSide);
    Glass::fillShape(p, tile, Shape::rounded(tileRadius), DT::alpha(DT::accent, 0.14));
    Icons::paint(p, tile, m_icon, DT::accent, 20);

    // Text starts 8 px below the tile and moves down by each block's height.
    qreal y = tile.bottom() + stackSpacing;
    const QFontMetricsF titleMetrics(titleFont());
    p.setFont(titleFont());
    p.setPen(DT::text);
    p.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(text(), Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + stackSpacing;

    const QFontMetricsF descMetrics(descriptionFont());
    p.setFont(descriptionFont());
    p.setPen(DT::textDim);
    // The description is wrapped again on every paint to the current inner width, so a wider card
    // shows more words per line.
    for (const QString& line : twoLines(m_description, descriptionFont(), inner.width())) {
        p.drawText(QRectF(inner.left(), y, inner.width(), descMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += descMetrics.height();
    }

    // The count line sits at the bottom; the space above it stretches.
    const QFontMetricsF countMetrics(countFont());
    p.setFont(countFont());
    p.setPen(DT::accent);
    p.drawText(QRectF(inner.left(), inner.bottom() - countMetrics.height(), inner.width(),
                      countMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_countLine);
}

}  // namespace kelmora
