/*
 * Checks where AppPaths puts its support folder and which projects root it picks. Every test
 * starts and ends with the saved output root removed and KELMORA_ROOT unset.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "TestEnv.h"
#include "kit/AppPaths.h"

using namespace kelmora;

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove(AppPaths::outputRootKey);
        qunsetenv("KELMORA_ROOT");
    }
    // Clearing again after each test stops a setting or variable from reaching later tests.
    void TearDown() override { SetUp(); }
};

TEST_F(AppPathsTest, SupportDirIsUnderXdgData) {
    const QString dir = AppPaths::supportDir();
    EXPECT_EQ(dir, test::homeDir() + "/.local/share/KelmoraPhotoStudio");
    EXPECT_TRUE(QDir(dir).exists());
}

// The order tested is a non-empty saved output root first, then a non-empty KELMORA_ROOT plus
// /projects, then the support folder's projects. The chosen folder is created when it is asked
// for.
TEST_F(AppPathsTest, ProjectsRootPrecedence) {
    EXPECT_EQ(AppPaths::projectsRoot(), AppPaths::supportDir() + "/projects");

    qputenv("KELMORA_ROOT", "");
    EXPECT_EQ(AppPaths::projectsRoot(), AppPaths::supportDir() + "/projects");

    const QString env = test::homeDir() + "/envroot";
    qputenv("KELMORA_ROOT", env.toUtf8());
    EXPECT_EQ(AppPaths::projectsRoot(), env + "/projects");
    EXPECT_TRUE(QDir(env + "/projects").exists());

    const QString chosen = test::homeDir() + "/chosen/out";
    QSettings().setValue(AppPaths::outputRootKey, chosen);
    EXPECT_EQ(AppPaths::projectsRoot(), chosen);
    EXPECT_TRUE(QDir(chosen).exists());

    // An empty saved value counts as unset and falls back to the environment.
    QSettings().setValue(AppPaths::outputRootKey, "");
    EXPECT_EQ(AppPaths::projectsRoot(), env + "/projects");
}
