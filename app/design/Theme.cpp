/*
 * Builds the application-wide look: apply() loads the fonts, installs Fusion wrapped in
 * StudioStyle, then sets the palette, the body font and the style sheet before installing the
 * picker wheel. palette() maps DT colours onto Qt's roles, and styleSheet() fills a template with
 * DT colours written as rgba() strings. The two helpers change one widget afterwards: its text
 * roles in its palette, or its accent property followed by a re-polish.
 */
#include "Theme.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "DT.h"
#include "Fonts.h"
#include "Icons.h"
#include "PickerWheel.h"
#include "Typography.h"

namespace kelmora {
namespace {

// Fusion, with the overflow chevrons of menu and tool bars drawn from the studio's own symbols.
// Fusion's are PNG files, and the first PNG a process reads makes Qt load every image-format
// plugin it has (it asks each whether it reads PNG before using its own reader): ten plugins
// and a dozen libraries behind them, paid by the window's start for an arrow that shows only
// when the menus overflow.
class StudioStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only the two toolbar extension icons are replaced; every other standard icon comes from
        // Fusion.
        switch (icon) {
            case SP_ToolBarHorizontalExtensionButton:
                return Icons::icon(QStringLiteral("chevron.right"), 14, DT::textDim, DT::text);
            case SP_ToolBarVerticalExtensionButton:
                return Icons::icon(QStringLiteral("chevron.down"), 14, DT::textDim, DT::text);
            default:
                return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};

// Style sheets take the alpha in rgba() as 0–255, which QColor::alpha() gives; a white with alpha
// 40 gives rgba(255, 255, 255, 40).
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

}  // namespace

QPalette Theme::palette() {
    QPalette p;
    // Window and Dark share DT::bg, while Base, Button and Midlight use DT::card, so fields and
    // buttons sit one step lighter than the ground.
    p.setColor(QPalette::Window, DT::bg);
    p.setColor(QPalette::WindowText, DT::text);
    p.setColor(QPalette::Base, DT::card);
    p.setColor(QPalette::AlternateBase, DT::panel);
    p.setColor(QPalette::Text, DT::text);
    p.setColor(QPalette::PlaceholderText, DT::textDim);
    p.setColor(QPalette::Button, DT::card);
    p.setColor(QPalette::ButtonText, DT::text);
    p.setColor(QPalette::BrightText, Qt::white);
    // Highlight is the accent, matching the style sheet's selection colour (%7).
    p.setColor(QPalette::Highlight, DT::accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, DT::cardHi);
    p.setColor(QPalette::ToolTipText, DT::text);
    p.setColor(QPalette::Link, DT::blue);
    p.setColor(QPalette::LinkVisited, DT::accent);
    p.setColor(QPalette::Light, DT::cardHi);
    p.setColor(QPalette::Midlight, DT::card);
    p.setColor(QPalette::Mid, DT::panel);
    p.setColor(QPalette::Dark, DT::bg);
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles is the text colour at 30 % alpha, the same fade the
    // style sheet's %12 uses.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, DT::alpha(DT::text, 0.3));
    return p;
}

QString Theme::styleSheet() {
    // Each DT colour is turned into an rgba() string once and reused across the rules.
    const QString text = rgba(DT::text), dim = rgba(DT::textDim), stroke = rgba(DT::stroke);
    const QString accent = rgba(DT::accent), card = rgba(DT::card), cardHi = rgba(DT::cardHi);
    const QString panel = rgba(DT::panel);
    // The first arg() fills %1 to %9 (%1 card, %2 text, %3 stroke, %4 cardHi, %5 and %9 panel, %6
    // and %8 dim, %7 accent). The second fills %10 faded accent, %11 faded white and %12 faded
    // text, because a multi-argument arg() replaces the lowest placeholders left.
    return QStringLiteral(R"(
QPushButton {
    background: %1; color: %2; border: 1px solid %3; border-radius: 8px;
    padding: 5px 14px; min-height: 18px;
}
QPushButton:hover { background: %4; }
QPushButton:pressed { background: %5; }
QPushButton:disabled { color: %6; background: rgba(255,255,255,10); }
QPushButton[accent="true"] { background: %7; color: white; border: 1px solid rgba(255,255,255,40); }
QPushButton[accent="true"]:hover { background: rgba(150,115,250,255); }
QPushButton[accent="true"]:disabled { background: %10; color: %11; border: 1px solid %3; }
QPushButton[flat="true"] { background: transparent; border: none; color: %8; padding: 2px 6px; }
QPushButton[flat="true"]:hover { color: %2; }
QPushButton[flat="true"]:disabled { color: %12; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background: rgba(255,255,255,10); color: %2; border: 1px solid %3; border-radius: 8px;
    padding: 4px 8px; selection-background-color: %7;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid %7; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QSpinBox:disabled,
QDoubleSpinBox:disabled, QComboBox:disabled {
    background: rgba(255,255,255,4); color: %12; border: 1px solid rgba(255,255,255,8);
}
QToolTip { background: %4; color: %2; border: 1px solid %3; border-radius: 6px; padding: 4px 7px; }
QMenu { background: %9; color: %2; border: 1px solid %3; border-radius: 10px; padding: 5px; }
QMenu::item { padding: 5px 18px 5px 10px; border-radius: 6px; }
QMenu::item:selected { background: %7; color: white; }
QMenu::item:disabled { color: %12; background: transparent; }
QMenu::separator { height: 1px; background: %3; margin: 4px 6px; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: rgba(255,255,255,40); border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: rgba(255,255,255,70); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QProgressBar { background: rgba(255,255,255,18); border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background: %7; border-radius: 3px; }
)")
        .arg(card, text, stroke, cardHi, panel, dim, accent, dim, panel)
        // Disabled: an accent button keeps its tint, faded, so it never reads as ready; text
        // of every other control fades the same way.
        .arg(rgba(DT::alpha(DT::accent, 0.3)), rgba(DT::white(0.45)),
             rgba(DT::alpha(DT::text, 0.3)));
}

void Theme::apply(QApplication& app) {
    Fonts::load();
    // If Fusion is not available, the default style stays and the chevron override is lost with
    // it; the application takes ownership of the proxy, and the proxy of Fusion.
    if (QStyle* fusion = QStyleFactory::create(u"Fusion"_qs)) app.setStyle(new StudioStyle(fusion));
    app.setPalette(palette());
    app.setFont(Typography::font(TextStyle::body));
    app.setStyleSheet(styleSheet());
    PickerWheel::install(app);
}

void Theme::setTextColor(QWidget* widget, const QColor& color) {
    // A role set without a colour group applies to every group, Disabled included.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void Theme::setAccentButton(QWidget* button, bool accent) {
    // The style sheet's QPushButton[accent="true"] rules match this property.
    button->setProperty("accent", accent);
    // Style sheets read dynamic properties only when re-polished.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

}  // namespace kelmora
