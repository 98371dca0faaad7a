#pragma once
// The window's non-widget pieces on the stand-in engine (RunFixture) with the generation
// controls' set-up step run, and helpers to drive the real widgets with real mouse and key
// events.
//
//     ControlsFixture f;
//     auto* panel = f.show(new SettingsPanel(f.context, nullptr));
//     f.click(panel->imageCount()->chip(8));

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "app/generate/GenerationControls.h"
#include "app/generate/TintSlider.h"
#include "app/window/ViewRegistry.h"
#include "tests/app/generate/RunFixture.h"

namespace kelmora::test {

struct ControlsFixture : RunFixture {
    QObject owner;
    QList<QWidget*> shown;

    ControlsFixture() {
        ViewRegistry registry;
        registerGenerationControls(registry);
        for (const auto& step : registry.setups()) step(context, &owner);
    }
    ~ControlsFixture() { qDeleteAll(shown); }

    // Shows a top-level view at a size and keeps it until the fixture ends.
    template <class W>
    W* show(W* view, QSize size = {320, 900}) {
        view->resize(size);
        view->show();
        QCoreApplication::sendPostedEvents();
        shown.append(view);
        return view;
    }

    static void click(QWidget* w, QPoint at = {}) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    }
    // A click on a slider's track at a fraction of its length (0 = far left, 1 = far right).
    static void clickSlider(TintSlider* slider, double fraction) {
        const int x = int(7 + fraction * (slider->width() - 14));
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, {x, slider->height() / 2});
    }

    // Puts LoRA files into the stand-in's LoRA folder and reads the engine's list.
    void addLoras(const QStringList& files) {
        const QString dir = QDir(engine.dataDir()).filePath(u"models/loras"_qs);
        QDir().mkpath(dir);
        for (const QString& f : files) {
            QFile out(QDir(dir).filePath(f));
            out.open(QIODevice::WriteOnly);
            out.write("lora");
        }
        run(client().refreshLoras());
    }
    QString loraPath(const QString& file) const {
        return QDir(engine.dataDir()).filePath(u"models/loras/"_qs + file);
    }
};

}  // namespace kelmora::test
