// What the studio's look does beyond colours: every disabled control reads as disabled (an
// accent button most of all), and pickers in a scrolling panel leave the wheel to the panel,
// with the focus too.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "DesignTestEnv.h"
#include "app/design/DT.h"
#include "app/design/PickerWheel.h"
#include "app/design/Theme.h"

using namespace kelmora;

namespace {

// The mean brightness-weighted saturation of the painted pixels: a faded control is duller.
double vividness(const QImage& img) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            sum += c.hsvSaturationF() * c.valueF();
            ++n;
        }
    return n ? sum / n : 0;
}

// The widget painted over the window background, enabled and then disabled.
std::pair<QImage, QImage> bothStates(QWidget* w) {
    w->setEnabled(true);
    const QImage on = test::snapshotOn(w, DT::bg);
    w->setEnabled(false);
    const QImage off = test::snapshotOn(w, DT::bg);
    return {on, off};
}

void wheelAt(QWidget* target, int notches) {
    const QPoint at = target->rect().center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

}  // namespace

TEST(ThemeLook, EveryDisabledControlLooksDisabled) {
    test::applyStudioLook();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* accent = new QPushButton(u"Generate 2 variations"_qs, &host);
    Theme::setAccentButton(accent);
    auto* plain = new QPushButton(u"Check"_qs, &host);
    auto* flat = new QPushButton(u"Add Model..."_qs, &host);
    flat->setFlat(true);
    auto* field = new QLineEdit(u"a harbour at dusk"_qs, &host);
    auto* combo = new QComboBox(&host);
    combo->addItem(u"Arm Selfie"_qs);
    auto* spin = new QSpinBox(&host);
    spin->setValue(42);
    for (QWidget* w : QList<QWidget*>{accent, plain, flat, field, combo, spin})
        layout->addWidget(w);
    host.resize(320, 300);
    host.show();
    QCoreApplication::processEvents();

    // The accent button loses most of its colour; the others' text fades.
    const auto [accentOn, accentOff] = bothStates(accent);
    EXPECT_LT(vividness(accentOff), vividness(accentOn) * 0.6);
    for (QWidget* w : QList<QWidget*>{plain, flat, field, combo, spin}) {
        SCOPED_TRACE(w->metaObject()->className());
        const auto [on, off] = bothStates(w);
        EXPECT_NE(on, off);
        // Fewer pixels carry the full text colour once disabled.
        EXPECT_LT(test::countNear(off, DT::text, 30), test::countNear(on, DT::text, 30) / 2 + 1);
    }
}

TEST(PickerWheelRule, PickersInAScrollingPanelNeverTakeTheWheel) {
    test::applyStudioLook();
    ASSERT_TRUE(PickerWheel::isInstalled());
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* combo = new QComboBox(column);
    combo->addItems({u"Arm Selfie"_qs, u"Low Angle"_qs, u"Back Glance"_qs, u"Mirror"_qs});
    auto* spin = new QSpinBox(column);
    spin->setRange(0, 100);
    spin->setValue(50);
    auto* slider = new QSlider(Qt::Horizontal, column);
    slider->setRange(0, 100);
    slider->setValue(50);
    layout->addWidget(combo);
    layout->addWidget(spin);
    layout->addWidget(slider);
    layout->addSpacing(2000);  // a long panel that scrolls
    area.setWidget(column);
    area.resize(300, 300);
    area.show();
    QCoreApplication::processEvents();

    struct Case {
        QWidget* picker;
        std::function<int()> value;
    };
    const QList<Case> cases{{combo, [&] { return combo->currentIndex(); }},
                            {spin, [&] { return spin->value(); }},
                            {slider, [&] { return slider->value(); }}};
    // Without the focus: the panel scrolls, the picker stays. The wheel never hands a picker
    // the focus either.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker->metaObject()->className());
        EXPECT_NE(c.picker->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        ASSERT_FALSE(c.picker->hasFocus());
        area.verticalScrollBar()->setValue(0);
        const int before = c.value();
        wheelAt(c.picker, 1);
        EXPECT_EQ(c.value(), before);
        EXPECT_GT(area.verticalScrollBar()->value(), 0);
    }
    // Focused (a click, Tab, or a button above it that hid) the picker still leaves the wheel
    // to the panel: the panel slides pickers under a resting pointer, and the one that has the
    // focus must not change as it passes. Its keys still change it.
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker->metaObject()->className());
        area.verticalScrollBar()->setValue(0);
        c.picker->setFocus();
        ASSERT_TRUE(c.picker->hasFocus());
        const int before = c.value();
        wheelAt(c.picker, 1);
        EXPECT_EQ(c.value(), before);
        EXPECT_GT(area.verticalScrollBar()->value(), 0);
        QTest::keyClick(c.picker, Qt::Key_Down);
        EXPECT_NE(c.value(), before);
    }

    // A picker outside any scrolling panel keeps the wheel as before.
    QComboBox alone;
    alone.addItems({u"one"_qs, u"two"_qs});
    alone.show();
    QCoreApplication::processEvents();
    wheelAt(&alone, 1);
    EXPECT_EQ(alone.currentIndex(), 1);
}
