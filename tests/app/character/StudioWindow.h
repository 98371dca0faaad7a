#pragma once
// The real studio window (every area registered) with the character studio open in its left
// panel, on a scripted engine or on the stand-in, and helpers that drive the studio's widgets
// with real mouse and key events.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <memory>

#include "ModelToolsWindow.h"
#include "WindowFixture.h"
#include "app/character/CharacterArea.h"
#include "app/character/CharacterWidgets.h"
#include "app/character/InfluencerState.h"
#include "app/character/InfluencerView.h"
#include "app/window/LeftPanelHost.h"
#include "kit/AppPaths.h"

namespace kelmora::test {

// Every test starts from the shipped personas, no favourite scenes and no persona folders.
inline void freshStudioFiles() {
    QFile::remove(QDir(AppPaths::supportDir()).filePath(QStringLiteral("personas.json")));
    QSettings().remove(InfluencerState::favoritesKey);
    const QDir root(AppPaths::projectsRoot());
    for (const QString& name :
         root.entryList({QStringLiteral("Influencer - *")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(root.filePath(name)).removeRecursively();
}

// Opens the studio through the rail's Persona chip and returns it.
inline InfluencerView* openStudio(ContentView& view) {
    WorkspaceState& ws = view.state().workspace();
    ws.setShowHome(false);
    view.resize(1280, 900);
    view.window()->show();
    QCoreApplication::processEvents();
    auto* chip = view.findChild<QWidget*>(QStringLiteral("railChip-Persona"));
    if (!chip) return nullptr;
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    if (LeftPanelHost* host = view.findChild<LeftPanelHost*>()) host->settle();
    QCoreApplication::processEvents();
    return view.findChild<InfluencerView*>();
}

inline void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
}

// Picks an entry of a menu as a user does: opens its list and clicks the entry.
inline void pick(QComboBox* box, int index) {
    box->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView* list = box->view();
    const QModelIndex item = box->model()->index(index, box->modelColumn());
    list->scrollTo(item);
    const QRect rect = list->visualRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCoreApplication::processEvents();
}

inline void pickData(QComboBox* box, const QString& data) {
    pick(box, box->findData(data));
}

inline void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QCoreApplication::processEvents();
}

template <class T = QWidget>
T* child(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// The real window on a scripted engine that lists these checkpoints and LoRAs.
struct ScriptedStudio {
    LoopbackServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<KelmoraApp> app;

    explicit ScriptedStudio(const QJsonArray& checkpoints = {}, const QStringList& loras = {}) {
        freshStudioFiles();
        QSettings().setValue(QStringLiteral("didOnboardV1"), true);
        QSettings().setValue(QStringLiteral("coach_persona"), true);
        server.reply("GET", "/api/dt/models", jsonReply(checkpoints));
        QJsonArray loraRows;
        for (const QString& l : loras) loraRows.append(QJsonObject{{"file", l}, {"size_mb", 10}});
        server.reply("GET", "/api/dt/loras", jsonReply(loraRows));
        KelmoraApp::Options options;
        options.engineBase = QUrl(server.baseUrl());
        options.clock = clock;
        options.version = QStringLiteral("0.1.0");
        app = std::make_unique<KelmoraApp>(options);
        run(engine().refreshDTModels());
        run(engine().refreshLoras());
    }
    ContentView& view() { return app->window().contentView(); }
    EngineClient& engine() { return app->context().engine(); }
    StudioModel& model() { return *app->context().model(); }
};

}  // namespace kelmora::test
