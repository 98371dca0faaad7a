// The NSFW marks have one owner in the window: a mark made by a Civitai download or a row's
// shield reaches the stored list, the library's copy and the LoRA list at once.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "WindowFixture.h"
#include "app/generate/IconButton.h"
#include "app/generate/LoraList.h"
#include "app/generate/LoraRow.h"
#include "app/library/NsfwMarks.h"
#include "app/library/PrivateLock.h"
#include "tests/support/Coro.h"

using namespace kelmora;

namespace {

LoraRow* rowFor(LoraList* list, const QString& file) {
    for (LoraRow* row : list->rows())
        if (row->lora().file == file) return row;
    return nullptr;
}

QStringList stored() {
    QStringList marks = QSettings().value(PrivateLock::nsfwModelsKey).toStringList();
    marks.sort();
    return marks;
}

}  // namespace

TEST(NsfwMarks, AMarkFromAnywhereReachesEveryListAtOnce) {
    QSettings().setValue(PrivateLock::nsfwModelsKey, QStringList{"old.ckpt"});
    test::WindowFixture w;
    QTemporaryDir files;
    const QString lora = files.filePath("grain_xl.safetensors");
    {
        QFile f(lora);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    ASSERT_TRUE(test::run(w.view().engine().importLoRA(lora)));
    test::run(w.view().engine().refreshLoras());
    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    workspace.setLeftPanel(LeftPanel::config);
    workspace.setShowLeftPanel(true);
    w.app->window().resize(1280, 900);
    w.app->window().show();
    QCoreApplication::processEvents();
    auto* list = w.view().findChild<LoraList*>();
    ASSERT_NE(list, nullptr);
    LoraRow* row = rowFor(list, "grain_xl.safetensors");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->badge()->isHidden());

    // A Civitai download marks the file and its checkpoint name.
    nsfwmarks::mark(w.state().library(), {"grain_xl.safetensors", "grain_xl.ckpt"});
    EXPECT_EQ(stored(), (QStringList{"grain_xl.ckpt", "grain_xl.safetensors", "old.ckpt"}));
    EXPECT_EQ(w.state().library().nsfwModels(),
              (NameSet{"grain_xl.ckpt", "grain_xl.safetensors", "old.ckpt"}));
    row = rowFor(list, "grain_xl.safetensors");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->badge()->isHidden());

    // The row's own shield takes the mark off, through the same owner.
    QTest::mouseClick(row->nsfwButton(), Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"grain_xl.ckpt", "old.ckpt"}));
    EXPECT_FALSE(w.state().library().nsfwModels().contains("grain_xl.safetensors"));
    row = rowFor(list, "grain_xl.safetensors");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->badge()->isHidden());
}
