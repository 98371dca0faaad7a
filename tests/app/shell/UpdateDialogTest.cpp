// The "Check for Updates…" dialog shows what the feed says as plain text: a version or notes
// holding markup are shown as written, never rendered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>

#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "app/shell/UpdateChecker.h"
#include "tests/kit/FakeHTTPClient.h"

namespace kelmora {
namespace {

TEST(UpdateDialog, FeedVersionAndNotesAreShownAsPlainText) {
    QSettings().setValue(UpdateChecker::feedKey, "https://updates.example.com/feed.json");
    auto http = std::make_shared<test::FakeHTTPClient>();
    http->enqueue(200, R"({"version": "1.<b>9</b>",
                           "notes": "Faster &lt;img src=https://tracker.example/x.png&gt; export",
                           "url": "https://example.com/releases/1.9"})");
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:1"));
    options.updateHTTP = http;
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);

    app.checkForUpdates();
    QMessageBox* box = nullptr;
    for (int i = 0; i < 200 && !box; ++i) {
        QApplication::processEvents();
        box = app.window().findChild<QMessageBox*>();
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("Kelmora Studio 1.<b>9</b> is available."));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Faster &lt;img src=https://tracker.example/x.png&gt; export"));

    // Every label that shows feed text shows it as written.
    int feedLabels = 0;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("1.<b>9</b>")) &&
            !label->text().contains(QStringLiteral("&lt;img")))
            continue;
        ++feedLabels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_EQ(feedLabels, 2);
    box->close();
    QSettings().remove(UpdateChecker::feedKey);
}

}  // namespace
}  // namespace kelmora
