#include "WindowShot.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFuture>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QTcpServer>

#include <qcoro/qcorofuture.h>

#include "app/root/ContentView.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/RightModule.h"
#include "app/window/ToastView.h"
#include "app/window/WorkspaceArea.h"
#include "engine/core/EngineClient.h"

namespace kelmora::gallery {

namespace {

// Never wakes: a toast shown in a picture stays shown.
class FrozenClock : public Clock {
public:
    QDateTime now() const override {
        return QDateTime(QDate(2026, 12, 12), QTime(17, 30), Qt::UTC);
    }
    QCoro::Task<> sleep(std::chrono::milliseconds) override {
        QFuture<void> never = m_never.future();
        co_await never;
    }

private:
    QPromise<void> m_never;
};

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

void keepEngineOnline(ContentView& content) {
    pump(300);
    content.engine().setOnline(true);
    QObject::connect(&content.engine(), &EngineClient::onlineChanged, &content, [&content] {
        if (!content.engine().online()) content.engine().setOnline(true);
    });
}

QWidget* windowShot(const std::function<void(ContentView&)>& setUp, QSize size,
                    const QUrl& engineBase) {
    KelmoraApp::Options options;
    options.engineBase = engineBase.isEmpty()
                             ? QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()))
                             : engineBase;
    options.clock = std::make_shared<FrozenClock>();
    options.version = QStringLiteral("0.1.0");
    auto* app = new KelmoraApp(options);
    StudioWindow& window = app->window();
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(size);
    window.show();
    pump(100);
    ContentView& content = window.contentView();
    // The first-run tour has its own board; everywhere else it has been left.
    content.state().settings().setDidOnboard(true);
    if (setUp) setUp(content);
    // A slide of the left column the state started (leaving the home page opens it) ends before
    // the picture: the studio's first showing can keep the window busy past the slide's time.
    if (LeftModule* left = content.leftModule()) left->panelHost()->settle();
    pump(300);
    if (content.toastView()) content.toastView()->settle();
    if (WorkspaceArea* area = content.workspaceArea()) {
        area->settle();
        if (area->rightModule()) area->rightModule()->settle();
    }

    // The layouts still asked for are done before the picture, as the window's next turn would
    // do them: a line shown and hidden again within one event (an engine status check that
    // failed and the board's engine put back online) lays its column out at once as it shows
    // and only asks for the layout without it, and render() paints the widgets where they are.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const qreal dpr = 2.0;
    QImage picture(size * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    content.render(&picture);
    // A window-modal dialog the state opened, drawn the way the window manager shows it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || !dialog->isVisible()) continue;
        QWidget* owner = dialog->parentWidget();
        while (owner && owner != &window) owner = owner->parentWidget();
        if (!owner) continue;
        dialog->adjustSize();
        QPainter p(&picture);
        p.fillRect(QRect(QPoint(), size), QColor(0, 0, 0, 90));
        const QPoint at((size.width() - dialog->width()) / 2,
                        (size.height() - dialog->height()) / 3);
        p.end();
        dialog->render(&picture, at);
    }
    auto* shot = new QLabel;
    shot->setPixmap(QPixmap::fromImage(picture));
    shot->setFixedSize(size);
    delete app;
    return shot;
}

}  // namespace kelmora::gallery
