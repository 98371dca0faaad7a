#pragma once
// A studio window on the stand-in engine, shown offscreen on its home page, with helpers that
// drive the cases gallery the way a user does: scroll a card into view and click it, click a row
// of the open popover, answer "Set up this mode?" and "Name your case".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

#include "StandinEngine.h"
#include "TestEnv.h"
#include "app/design/Popover.h"
#include "app/home/CaseCard.h"
#include "app/home/CaseRow.h"
#include "app/home/CasesDialogs.h"
#include "app/home/CasesGallery.h"
#include "app/home/CasesPopovers.h"
#include "app/home/CustomCaseStore.h"
#include "app/home/HomeKits.h"
#include "app/home/KitApplier.h"
#include "app/home/RemoteCasesFeed.h"
#include "kit/AppPaths.h"
#include "tests/app/homepage/HomeFixture.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora::test {

struct CasesFixture {
    StandinEngine engine;
    std::unique_ptr<HomeFixture> f;
    std::unique_ptr<ToastRecorder> toasts;
    bool m_answering = false;

    // `before` runs before the window is made (files the gallery reads at once).
    explicit CasesFixture(const std::function<void()>& before = {}) {
        if (before) before();
        f = std::make_unique<HomeFixture>(QUrl(engine.baseUrl()));
        toasts = std::make_unique<ToastRecorder>(f->state().toast());
        f->show();
        // The window finds the stand-in running and reads its lists.
        waitUntil([&] { return f->engine().online() && !f->engine().dtModels().isEmpty(); });
    }

    WindowState& state() { return f->state(); }
    HomeState& home() { return f->home(); }
    StudioModel& model() { return f->model(); }
    EngineClient& client() { return f->engine(); }
    CasesGallery& gallery() { return *f->view().findChild<CasesGallery*>(); }
    CasesDialogs& dialogs() { return *f->view().findChild<CasesDialogs*>(); }
    HomeKits* kits() { return f->view().findChild<HomeKits*>(); }
    CaseCard* card(const QString& id) { return kits()->card(id); }
    QStringList shownToasts() const { return toasts->shown; }

    // Scrolls the card into view and clicks it.
    void clickCard(const QString& id) {
        CaseCard* c = card(id);
        f->page()->scrollArea()->ensureWidgetVisible(c, 0, 40);
        QCoreApplication::processEvents();
        QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    }
    // The open popover's content, as the list kind expected (null when another or none). Open
    // means on screen: the content shown, and the popover sized to hold it.
    template <class List>
    List* openList() {
        Popover* pop = kits()->popover();
        QWidget* content = pop ? pop->content() : nullptr;
        if (!content || !content->isVisible()) return nullptr;
        if (pop->height() < content->sizeHint().height()) return nullptr;
        return qobject_cast<List*>(content);
    }
    // Clicks the named widget inside the open popover.
    void clickInPopover(const QString& objectName) {
        Popover* pop = kits()->popover();
        ASSERT_TRUE(pop) << "no popover open";
        ASSERT_TRUE(pop->content());
        auto* button = pop->content()->findChild<QAbstractButton*>(objectName);
        ASSERT_TRUE(button) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Clicks a saved case's trash button, then answers "Delete case?".
    void deleteSavedCase(const QString& id, bool confirm = true) {
        clickInPopover("deleteCase." + id);
        QMessageBox* box = dialogs().deleteDialog();
        ASSERT_TRUE(box) << "no question asked before deleting " << id.toStdString();
        QAbstractButton* answer = confirm ? box->findChild<QAbstractButton*>("deleteCaseConfirm")
                                          : box->button(QMessageBox::Cancel);
        ASSERT_TRUE(answer);
        answer->click();
        // The answered box goes before the window takes clicks again.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens a card and picks one of its rows.
    void choose(const QString& cardID, const QString& rowName) {
        clickCard(cardID);
        clickInPopover(rowName);
    }
    QMessageBox* setUpDialog() { return dialogs().setUpDialog(); }
    void answerSetUp(bool download) {
        QMessageBox* box = setUpDialog();
        ASSERT_TRUE(box);
        QAbstractButton* button =
            download ? box->findChild<QAbstractButton*>(QStringLiteral("setUpDownload"))
                     : box->button(QMessageBox::Cancel);
        ASSERT_TRUE(button);
        m_answering = true;
        QTest::mouseClick(button, Qt::LeftButton);
        m_answering = false;
    }
    // Runs `look` once, at the first wait on the clock while a kit is being set up. Waits
    // started while a dialog's answer is still being delivered are passed over: a look clicks
    // and processes events, which would delete the answered box under its own click.
    void lookWhileApplying(std::function<void()> look) {
        f->clock->onSleep = [this, look = std::move(look)](std::chrono::milliseconds) mutable {
            if (!look || m_answering || !gallery().kitBusy()) return;
            const auto once = std::exchange(look, nullptr);
            once();
        };
    }
    void stopLooking() { f->clock->onSleep = nullptr; }
    // Waits until no kit is being applied.
    bool applied() {
        return waitUntil([&] { return !gallery().kitBusy(); });
    }
};

inline QString supportFile(const QString& name) {
    QDir().mkpath(AppPaths::supportDir());
    return QDir(AppPaths::supportDir()).filePath(name);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A saved case as the studio writes it.
inline CustomCase savedCase(const QString& id, const QString& title, const QString& ckpt,
                            std::optional<QString> tier = std::nullopt) {
    CustomCase c;
    c.id = id;
    c.title = title;
    c.modelCkpt = ckpt;
    c.fastTier = std::move(tier);
    c.steps = 12;
    c.guidance = 4.5;
    c.templateText = QStringLiteral("a quiet harbour at dawn");
    c.workspace = QStringLiteral("photo");
    return c;
}

}  // namespace kelmora::test
