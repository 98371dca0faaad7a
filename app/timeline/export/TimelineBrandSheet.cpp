/*
 * The brand sheet's widgets, editing the TimelineBrandSettings held by the export state. The
 * accent field stores its text only when colorRefusal lets it through, else shows the reason
 * beneath. m_shownColor holds the last text field and setting agreed on, so sync, run at each
 * changed() of the state, leaves typing alone; m_typingDone decides whether text on its way to a
 * colour is refused yet. Logo and corner controls write straight to the settings and sync redraws
 * them; Done closes the sheet through the state only for an acceptable accent.
 */
#include "TimelineBrandSheet.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "TimelineBrand.h"
#include "TimelineExportState.h"
#include "TimelineLabelButton.h"
#include "app/design/DT.h"
#include "app/design/SheetFrame.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "kit/GoneFile.h"

namespace kelmora {

namespace {

// A 22 × 22 square of the brand colour with a hairline.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }
    QColor color = DT::accent;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the one-pixel hairline lies inside the widget instead of being
        // cut at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.fillPath(path, color);
        p.strokePath(path, QPen(DT::stroke, 1));
    }
};

// Label and setting value; the values are the four setCorner accepts.
const std::pair<const char*, const char*> kCorners[] = {
    {"Top-L", "tl"}, {"Top-R", "tr"}, {"Bot-L", "bl"}, {"Bot-R", "br"}};

}  // namespace

TimelineBrandSheet::TimelineBrandSheet(TimelineExportState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("timelineBrandContent"));
    QVBoxLayout* column = SheetFrame::column(this);
    SheetFrame::addTitle(column, titleText, this);
    SheetFrame::addAbout(column, aboutText, this);

    auto* accentRow = new QHBoxLayout;
    accentRow->setSpacing(8);
    auto* accent = new QLabel(QStringLiteral("Accent"), this);
    accent->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(accent, DT::textDim);
    accentRow->addWidget(accent);
    m_color = new QLineEdit(this);
    m_color->setObjectName(QStringLiteral("brandColorField"));
    m_color->setPlaceholderText(TimelineBrand::defaultColor);
    m_color->setFixedWidth(110);
    m_color->setFont(Typography::font(TextStyle::body));
    // The field and m_shownColor start with the stored setting, so the first sync finds nothing to
    // change in the field.
    m_shownColor = m_state.brand().color();
    m_color->setText(m_shownColor);
    // A colour (or nothing) is stored at each keystroke; other text stays in the field, is
    // refused with its reason and leaves the stored accent as it was.
    connect(m_color, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Each keystroke reopens the typing, so text on its way to a colour is not refused while
        // the user goes on.
        m_typingDone = false;
        if (!TimelineBrand::colorRefusal(text, m_state.brand().color())) {
            // Set before setColor, so a sync the change brings finds the field already matching
            // and leaves text and cursor alone. Blank text passes too and is stored as typed,
            // spaces included.
            m_shownColor = text;
            m_state.brand().setColor(text);
        }
        showRefusal();
    });
    connect(m_color, &QLineEdit::editingFinished, this, [this] {
        // Focus leaving the field, or Return, ends the typing; text still short of a colour is
        // refused from then on.
        m_typingDone = true;
        showRefusal();
    });
    accentRow->addWidget(m_color);
    m_swatch = new Swatch(this);
    m_swatch->setObjectName(QStringLiteral("brandSwatch"));
    accentRow->addWidget(m_swatch);
    accentRow->addStretch(1);
    column->addLayout(accentRow);
    m_colorRefusal = new QLabel(this);
    m_colorRefusal->setObjectName(QStringLiteral("brandColorRefusal"));
    m_colorRefusal->setWordWrap(true);
    m_colorRefusal->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_colorRefusal, DT::orange);
    m_colorRefusal->hide();
    column->addWidget(m_colorRefusal);

    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(8);
    m_logo = new TimelineLabelButton(QStringLiteral("photo"), this);
    m_logo->setObjectName(QStringLiteral("brandLogoButton"));
    m_logo->setMaximumWidth(300);
    connect(m_logo, &QAbstractButton::clicked, this, [this] { m_state.pickLogo(window()); });
    logoRow->addWidget(m_logo);
    m_clearLogo = new TimelineLabelButton(QStringLiteral("xmark.circle.fill"), this);
    m_clearLogo->setObjectName(QStringLiteral("brandClearLogo"));
    m_clearLogo->setAccessibleName(QStringLiteral("Remove logo"));
    m_clearLogo->setToolTip(QStringLiteral("Remove logo"));
    connect(m_clearLogo, &QAbstractButton::clicked, this,
            [this] { m_state.brand().setLogo(QString()); });
    logoRow->addWidget(m_clearLogo);
    logoRow->addStretch(1);
    column->addLayout(logoRow);

    // The corner picker: four segments side by side, one checked.
    auto* segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("brandCorner"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_corners = new QButtonGroup(this);
    m_corners->setExclusive(true);
    // One style for all four segments; only the checked one takes the accent tint.
    const QString base = QStringLiteral(
        "QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 4px 0; }"
        "QPushButton:checked { background: %4; color: %5; }")
                             .arg(DT::card.name(QColor::HexArgb), DT::textDim.name(QColor::HexArgb),
                                  DT::stroke.name(QColor::HexArgb),
                                  DT::alpha(DT::accent, 0.35).name(QColor::HexArgb),
                                  DT::text.name(QColor::HexArgb));
    for (const auto& [label, corner] : kCorners) {
        auto* b = new QPushButton(QString::fromLatin1(label), segments);
        b->setObjectName(QStringLiteral("brandCorner_") + QString::fromLatin1(corner));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(Typography::font(TextStyle::caption));
        b->setStyleSheet(base);
        b->setProperty("corner", QString::fromLatin1(corner));
        m_corners->addButton(b);
        segmentRow->addWidget(b, 1);
        // Writes the setting; the exclusive group has already moved the check, and sync checks the
        // stored corner again.
        connect(b, &QPushButton::clicked, this,
                [this, c = QString::fromLatin1(corner)] { m_state.brand().setCorner(c); });
    }
    column->addWidget(segments);

    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("brandDone"));
    m_done->setDefault(true);
    m_done->setCursor(Qt::PointingHandCursor);
    Theme::setAccentButton(m_done);
    connect(m_done, &QPushButton::clicked, this, [this] {
        // An accent that is not a colour keeps the sheet open, its reason shown, for the user to
        // mend it (Escape leaves with the stored accent).
        if (TimelineBrand::colorRefusal(m_color->text(), m_state.brand().color())) {
            // Marked done so showRefusal shows the reason even for text still on its way, such as
            // "#84".
            m_typingDone = true;
            showRefusal();
            m_color->setFocus();
            return;
        }
        // The sheet closes itself only here.
        m_state.setShowBrand(false);
    });
    doneRow->addWidget(m_done);
    column->addLayout(doneRow);

    connect(&m_state, &TimelineExportState::changed, this, &TimelineBrandSheet::sync);
    sync();
    // Needed because sync calls showRefusal only when the stored colour differs from m_shownColor,
    // which the constructor just made equal.
    showRefusal();
}

void TimelineBrandSheet::showRefusal() {
    const std::optional<QString> why =
        TimelineBrand::colorRefusal(m_color->text(), m_state.brand().color());
    // Text on its way to a colour ("#84") is refused only once the typing is done.
    const bool show = why && (m_typingDone || !TimelineBrand::colorUnderway(m_color->text()));
    if (show) m_colorRefusal->setText(*why);
    // Returns when the visibility is unchanged, so the frame resizes only when the label appears
    // or goes, not at each keystroke.
    if (show == !m_colorRefusal->isHidden()) return;
    m_colorRefusal->setVisible(show);
    // The sheet's frame is as tall as its content was when it opened: it grows to show the
    // reason, and back.
    if (QWidget* frame = window(); frame != this) frame->adjustSize();
}

QColor TimelineBrandSheet::swatchColor() const {
    // m_swatch is set only in the constructor, to a Swatch, so the cast holds.
    return static_cast<Swatch*>(m_swatch)->color;
}

QPushButton* TimelineBrandSheet::cornerButton(const QString& corner) const {
    for (QAbstractButton* b : m_corners->buttons())
        if (b->property("corner").toString() == corner) return static_cast<QPushButton*>(b);
    return nullptr;
}

void TimelineBrandSheet::sync() {
    TimelineBrandSettings& brand = m_state.brand();
    const QString color = brand.color();
    // The field keeps what the user typed; it follows the setting only when that changes.
    if (color != m_shownColor) {
        // Reached when the setting changed other than by typing here; the field then shows the
        // stored text and its refusal is checked again.
        m_shownColor = color;
        m_color->setText(color);
        showRefusal();
    }
    auto* swatch = static_cast<Swatch*>(m_swatch);
    // A blank or non-colour setting shows the theme accent in the swatch.
    swatch->color = TimelineBrand::color(color).value_or(DT::accent);
    swatch->update();

    const QString logo = brand.logo();
    // The logo is kept across sessions: one deleted or moved since is named as gone (the export
    // says so too) rather than shown as set.
    const bool gone = !logo.isEmpty() && !QFileInfo(logo).isFile();
    m_logo->setLabel(logo.isEmpty() ? QStringLiteral("Choose logo PNG")
                     : gone         ? GoneFile::label(logo)
                                    : QFileInfo(logo).fileName());
    m_logo->setColor(logo.isEmpty() ? DT::textDim : gone ? DT::orange : DT::accent);
    // Shown for any stored logo, gone or not, so a vanished file can still be cleared.
    m_clearLogo->setVisible(!logo.isEmpty());
    m_clearLogo->setColor(DT::textDim);

    // Checking one button of the exclusive group unchecks the others.
    if (QPushButton* b = cornerButton(brand.corner())) b->setChecked(true);
}

}  // namespace kelmora
