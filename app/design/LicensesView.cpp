/*
 * Shows a fixed-size dialog listing open-source components in titled licence sections. The
 * constructor fills the five lists from the license-list functions, then build() turns sections()
 * into widgets. Those widgets are a header with Done, a scroll area holding the opening note, a
 * block per section with one row per component, and a closing note. Each row's Source button goes
 * through openSource, which checks the address with sourceUrl before calling m_open. m_open opens
 * the system browser by default, and setUrlOpener can replace it. build() runs only once, so lists
 * changed afterwards do not alter the shown rows.
 */
#include "LicensesView.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include "DT.h"
#include "Theme.h"
#include "Typography.h"

namespace kelmora {

// Declared here and defined with the fixed lists; the signatures must match for the program to
// link.
QList<LicensesView::Comp> licensesGpl();  // LicenseLists.cpp
QList<LicensesView::Comp> licensesLgpl();
QList<LicensesView::Comp> licensesPermissive();
QList<LicensesView::Comp> licensesAppLinked();
QList<LicensesView::Comp> licensesFonts();

namespace {

// Makes a child label whose text colour is set through Theme rather than the palette directly.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    Theme::setTextColor(l, color);
    return l;
}

// A 1 px rule: auto-fill paints the palette's Window colour, which is set here, across the frame.
QFrame* divider(const QColor& color, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, color);
    line->setPalette(p);
    return line;
}

}  // namespace

LicensesView::LicensesView(QWidget* parent)
    : QDialog(parent),
      gpl(licensesGpl()),
      lgpl(licensesLgpl()),
      permissive(licensesPermissive()),
      appLinked(licensesAppLinked()),
      fonts(licensesFonts()),
      m_open([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setWindowTitle(u"Open-source licenses"_qs);
    setFixedSize(540, 580);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DT::panel);
    setPalette(pal);
    build();
}

// Copies the lists into titled sections in display order, each time it is called.
QList<LicensesView::Section> LicensesView::sections() const {
    return {
        {u"GPL-3.0-or-later"_qs, gpl},
        {u"LGPL"_qs, lgpl},
        {u"Permissive (MIT / BSD / Apache / PSF)"_qs, permissive},
        {u"Linked by this app"_qs, appLinked},
        {u"Fonts"_qs, fonts},
    };
}

QString LicensesView::openingText() {
    return u"The local engine is open source under GPL-3.0 (it includes the GPL components "
           "below — notably the Piper/phonemizer text-to-speech chain — and ships its full "
           "license texts plus an offer for source). This app runs the engine as a separate "
           "process and talks to it over local HTTP, so the app itself is not a derived work of "
           "those components."_qs;
}

QString LicensesView::closingText() {
    return u"AI model weights you download (from the in-app catalog, Hugging Face or Civitai) "
           "carry their own licenses — some are non-commercial. The app marks known "
           "non-commercial models with a badge; checking a model's license before commercial "
           "use is your responsibility."_qs;
}

std::optional<QUrl> LicensesView::sourceUrl(const QString& text) {
    // Strict parsing refuses malformed text instead of repairing it, and surrounding spaces are
    // cut first.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    return url;
}

void LicensesView::openSource(const Comp& comp) {
    // A refused address opens nothing, and nothing is shown to the user.
    if (auto url = sourceUrl(comp.url)) m_open(*url);
}

void LicensesView::setUrlOpener(std::function<void(const QUrl&)> opener) {
    // The opener must be callable by the time a Source button is pressed.
    m_open = std::move(opener);
}

void LicensesView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title, space, Done (Return).
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 16, 14);
    header->addWidget(
        label(u"Open-source licenses"_qs, Typography::font(TextStyle::headline), DT::text, this));
    header->addStretch(1);
    auto* done = new QPushButton(u"Done"_qs, this);
    done->setObjectName(u"done"_qs);
    // As the dialog's default button, Done takes Return and accepts the dialog.
    done->setDefault(true);
    done->setAutoDefault(true);
    Theme::setAccentButton(done);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);
    column->addWidget(divider(DT::stroke, this));

    auto* scroll = new QScrollArea(this);
    // The body follows the viewport's width, so the word-wrapped labels wrap to it.
    scroll->setWidgetResizable(true);
    // An always-shown vertical bar keeps the viewport width the same whether or not the content
    // overflows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(18);

    auto* opening = label(openingText(), Typography::font(TextStyle::callout), DT::textDim, body);
    opening->setWordWrap(true);
    content->addWidget(opening);

    for (const Section& section : sections()) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(label(section.title,
                             Typography::font(TextStyle::subheadline, QFont::DemiBold), DT::text,
                             body));
        for (const Comp& comp : section.comps) {
            auto* rowWidget = new QWidget(body);
            auto* row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 3, 0, 3);
            row->setSpacing(10);
            auto* names = new QVBoxLayout;
            names->setSpacing(1);
            auto* name = label(comp.name, Typography::font(TextStyle::callout, QFont::Medium),
                               DT::text, rowWidget);
            name->setWordWrap(true);
            auto* licence =
                label(comp.license, Typography::font(TextStyle::caption2), DT::textDim, rowWidget);
            licence->setWordWrap(true);
            names->addWidget(name);
            names->addWidget(licence);
            row->addLayout(names, 1);
            auto* source = new QPushButton(u"Source"_qs, rowWidget);
            source->setFlat(true);
            // Without auto-default, a focused Source button does not take Return from Done.
            source->setAutoDefault(false);
            source->setCursor(Qt::PointingHandCursor);
            source->setFont(Typography::font(TextStyle::caption));
            // The tooltip shows the address as written, even one that sourceUrl would refuse.
            source->setToolTip(comp.url);
            // The component is captured by value, since the section list it came from is a
            // temporary.
            connect(source, &QPushButton::clicked, this, [this, comp] { openSource(comp); });
            row->addWidget(source, 0, Qt::AlignVCenter);
            box->addWidget(rowWidget);
            // A faint rule follows every row, the last row of a section included.
            box->addWidget(divider(DT::white(0.04), body));
        }
        content->addLayout(box);
    }

    auto* closing = label(closingText(), Typography::font(TextStyle::caption), DT::textDim, body);
    closing->setWordWrap(true);
    content->addWidget(closing);
    // The stretch keeps short content at the top of the viewport.
    content->addStretch(1);

    // The filled body goes into the scroll area, which takes ownership of it.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

}  // namespace kelmora
