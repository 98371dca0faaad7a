// The studio's look in the built window, set up as the program sets it up: the wheel over a
// picker in any studio scrolls the panel and leaves the picker alone, and every disabled button
// the look draws (accent buttons among them) looks disabled.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include "DesignTestEnv.h"
#include "app/design/PickerWheel.h"
#include "tests/app/window/StudioWalk.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

QList<QWidget*> everything(QWidget& window) {
    QList<QWidget*> all{&window};
    all += window.findChildren<QWidget*>();
    return all;
}

// How far apart two pictures of one size are: the mean difference of their channels (0–255).
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum +=
                qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

TEST(StudioLook, TheWheelOverAPickerScrollsThePanelAndLeavesThePickerAlone) {
    applyStudioLook();
    WindowFixture w;
    QStringList changed;
    int tried = 0;
    everyStudio(w, QSize(1080, 720), [&](const QString& where) {
        QWidget& window = w.app->window();
        for (QWidget* picker : window.findChildren<QWidget*>()) {
            if (!picker->isVisible() || !PickerWheel::isGuarded(picker) || picker->hasFocus())
                continue;
            auto value = [picker]() -> QString {
                if (auto* combo = qobject_cast<QComboBox*>(picker))
                    return QString::number(combo->currentIndex());
                if (auto* spin = qobject_cast<QAbstractSpinBox*>(picker)) return spin->text();
                return QString::number(static_cast<QAbstractSlider*>(picker)->value());
            };
            const QString before = value();
            const QPoint at = picker->rect().center();
            for (const int delta : {-120, 120}) {
                QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(picker, &wheel);
            }
            ++tried;
            if (value() != before)
                changed << where + u": "_qs +
                               QString::fromLatin1(picker->metaObject()->className()) + u" \""_qs +
                               picker->objectName() + u'"';
        }
    });
    // The studios have pickers in scrolling panels (the persona studio's scene and pose, the
    // product and logo controls), and none of them moved.
    EXPECT_GT(tried, 5);
    EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();

    // The persona studio's panel scrolls under the pointer instead.
    w.state().workspace().setShowLeftPanel(true);
    w.state().workspace().setLeftPanel(LeftPanel::influencer);
    w.view().leftModule()->panelHost()->settle();
    paintNow(w.app->window());
    auto* pose = w.view().findChild<QComboBox*>(u"posePicker"_qs);
    ASSERT_NE(pose, nullptr);
    QAbstractScrollArea* area = PickerWheel::scrollAreaOf(pose);
    ASSERT_NE(area, nullptr);
    area->verticalScrollBar()->setValue(0);
    const int index = pose->currentIndex();
    const QPoint at = pose->rect().center();
    QWheelEvent wheel(at, pose->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pose, &wheel);
    EXPECT_EQ(pose->currentIndex(), index);
    if (area->verticalScrollBar()->maximum() > 0) {
        EXPECT_GT(area->verticalScrollBar()->value(), 0);
    }
}

TEST(StudioLook, EveryDisabledButtonLooksDisabled) {
    applyStudioLook();
    WindowFixture w;
    QSet<QString> faults;
    int tried = 0;
    everyStudio(w, QSize(1080, 720), [&](const QString& where) {
        for (QWidget* widget : everything(w.app->window())) {
            // The buttons the studio's look draws: push buttons without a style sheet of their
            // own, accent buttons among them (buttons that paint themselves dim themselves).
            auto* button = qobject_cast<QPushButton*>(widget);
            if (!button || button->isEnabled() || !button->isVisible() ||
                button->size().isEmpty() || !button->styleSheet().isEmpty())
                continue;
            // A disabled parent disables the button too; only its own state is flipped here.
            if (!button->parentWidget() || !button->parentWidget()->isEnabled()) continue;
            const QImage off = button->grab().toImage();
            button->setEnabled(true);
            const QImage on = button->grab().toImage();
            button->setEnabled(false);
            ++tried;
            // Not merely different somewhere: visibly faded as a whole.
            if (meanDifference(on, off) < 2.0)
                faults.insert(where + u": "_qs +
                              QString::fromLatin1(button->metaObject()->className()) + u" \""_qs +
                              (button->text().isEmpty() ? button->objectName() : button->text()) +
                              u'"');
        }
    });
    EXPECT_GT(tried, 0);
    QStringList list = faults.values();
    list.sort();
    EXPECT_TRUE(list.isEmpty()) << list.join(u'\n').toStdString();
}
