#pragma once
// Saves cloud keys as a user does beside a studio: Preferences opens in the left column, the
// keys are typed into Cloud Video & Voice and "Save keys" is pressed; returns once the window
// has said the engine took them.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>

#include "app/prefs/PreferencesPanel.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora::test {

// A blank text leaves that key as the engine holds it.
inline void saveCloudKeys(WindowFixture& w, const QString& fal, const QString& elevenLabs) {
    w.state().workspace().setLeftPanel(LeftPanel::prefs);
    w.state().workspace().setShowLeftPanel(true);
    QCoreApplication::processEvents();
    w.view().leftModule()->panelHost()->settle();
    PreferencesPanel* prefs = nullptr;
    for (PreferencesPanel* p : w.view().findChildren<PreferencesPanel*>())
        if (p->isVisible()) prefs = p;
    ASSERT_NE(prefs, nullptr);
    auto* falField = prefs->findChild<QLineEdit*>(QStringLiteral("falKeyField"));
    auto* elevenField = prefs->findChild<QLineEdit*>(QStringLiteral("elevenKeyField"));
    auto* save = prefs->findChild<QPushButton*>(QStringLiteral("saveCloudKeysButton"));
    ASSERT_TRUE(falField && elevenField && save);
    QTest::keyClicks(falField, fal);
    QTest::keyClicks(elevenField, elevenLabs);
    w.toasts->shown.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.toasts->shown.isEmpty(); }, 5000));
    ASSERT_EQ(w.toasts->shown, QStringList{QStringLiteral("✓ Cloud keys saved")});
}

}  // namespace kelmora::test
