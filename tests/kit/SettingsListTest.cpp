// The one reader of stored lists of texts: every form the settings hand back for zero, one and
// two texts after the settings object is made again from its file, and what is not a list of
// texts.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "kit/SettingsList.h"

using namespace kelmora;

TEST(SettingsList, ListsOfZeroOneAndTwoTextsReadBackAfterTheSettingsAreMadeAgain) {
    const QList<QStringList> lists = {{}, {"cafe_outdoor"}, {"cafe_outdoor", "gym_mirror"}};
    for (const QStringList& list : lists) {
        QTemporaryDir dir;
        const QString written = dir.filePath("written.ini");
        {
            QSettings settings(written, QSettings::IniFormat);
            settings.setValue("favorites", list);
            settings.sync();
        }
        // A file this process never opened: read as a fresh start reads it.
        const QString fresh = dir.filePath("fresh.ini");
        ASSERT_TRUE(QFile::copy(written, fresh));
        const QSettings again(fresh, QSettings::IniFormat);
        EXPECT_EQ(SettingsList::read(again, "favorites"), list) << list.join(',').toStdString();
    }
}

TEST(SettingsList, AnythingButTextsIsNoList) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    const std::pair<QVariant, QStringList> cases[] = {
        {QStringList{"a", "b"}, {"a", "b"}},
        {QVariantList{QString("a"), QString("b")}, {"a", "b"}},
        {QString("a"), {"a"}},
        {QString(), {}},
        {42, {}},
        {QVariantList{QString("a"), 3}, {}},
        {QVariant(), {}},
    };
    for (const auto& [stored, expected] : cases) {
        settings.remove("k");
        if (stored.isValid()) settings.setValue("k", stored);
        EXPECT_EQ(SettingsList::read(settings, "k"), expected) << stored.typeName();
    }
}
