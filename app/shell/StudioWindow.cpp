#include "StudioWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "BackingStoreWarmUp.h"
#include "GlobalMenu.h"
#include "StartPictures.h"
#include "StudioCommands.h"
#include "app/design/DT.h"
#include "app/design/SheetFrame.h"
#include "app/root/ContentView.h"

namespace kelmora {

namespace {
constexpr int kContentAtTheLatestMs = 1000;
}  // namespace

StudioWindow::StudioWindow(AppContext& context, std::function<void()> checkForUpdates,
                           QWidget* parent)
    : QMainWindow(parent),
      m_context(context),
      m_commandsContent(std::make_shared<QPointer<ContentView>>()) {
    setObjectName(QStringLiteral("StudioWindow"));
    setWindowTitle(QStringLiteral("Kelmora Studio"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, DT::bg);
    setPalette(p);

    // The commands always ask the content of this window: with one window, it is the focused
    // one whenever its menu or keys can be used. Before the content is made they are off.
    GlobalMenu::applyBeforeMenuBar();
    m_commands = new StudioCommands(
        menuBar(),
        [content = m_commandsContent]() -> std::optional<AppMenuActions> {
            if (!*content) return std::nullopt;
            return (*content)->menuActions();
        },
        std::move(checkForUpdates), this);
}

ContentView& StudioWindow::contentView() {
    if (m_content) return *m_content;
    m_content = new ContentView(m_context, this);
    setCentralWidget(m_content);
    *m_commandsContent = m_content;
    connect(m_content, &ContentView::menuActionsChanged, m_commands, &StudioCommands::refresh);
    m_commands->refresh();
    // Before it shows: its first showing starts the window's start-up work.
    emit contentMade(*m_content);
    if (isVisible()) {
        // Made after the window's first frame: shown at once (not at the layout's queued
        // show), and focused as activating the window would have focused it.
        m_content->show();
        if (isActiveWindow() && (!focusWidget() || focusWidget() == this)) {
            for (QWidget* next = nextInFocusChain(); next && next != this;
                 next = next->nextInFocusChain()) {
                if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(this) &&
                    next->isEnabled()) {
                    next->setFocus(Qt::ActiveWindowFocusReason);
                    break;
                }
            }
        }
    }
    return *m_content;
}

void StudioWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    makeContentAfterFirstFrame();
}

void StudioWindow::makeContentAfterFirstFrame() {
    if (m_content || m_contentQueued) return;
    m_contentQueued = true;
    // The symbols and glass pictures the content's first paint asks for are made meanwhile.
    StartPictures::begin();
    // Queued from the first paint: it runs once the frame has gone to the screen.
    QMetaObject::invokeMethod(
        this, [this] { contentView(); }, Qt::QueuedConnection);
}

StudioWindow::~StudioWindow() {
    // Hidden while still whole: what the pages do when they stop showing (a studio ending its
    // visit rebuilds its bar) must not run inside the base class's teardown.
    hide();
}

void StudioWindow::fillScreen() {
    QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Never below the minimum, even on a screen smaller than it.
    setGeometry(QRect(area.topLeft(), area.size().expandedTo(minimumContentSize)));
}

void StudioWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    raise();
    activateWindow();
}

QMessageBox* StudioWindow::quitQuestion() const {
    return m_quitQuestion;
}

void StudioWindow::closeEvent(QCloseEvent* event) {
    const QStringList questions =
        m_quitConfirmed || !m_content ? QStringList() : m_content->state().quitChecks().questions();
    if (questions.isEmpty()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window stays until the user answers; a second Ctrl+Q meanwhile keeps the question.
    event->ignore();
    if (m_quitQuestion) {
        m_quitQuestion->raise();
        return;
    }
    QMessageBox* box =
        SheetFrame::question(this, QStringLiteral("Quit Kelmora Studio?"), questions.join(u'\n'));
    box->setObjectName(QStringLiteral("quitQuestion"));
    box->setIcon(QMessageBox::Warning);
    QPushButton* quit = box->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    QPushButton* stay = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(stay);
    connect(box, &QMessageBox::finished, this, [this, box, quit] {
        if (box->clickedButton() != quit) return;
        m_quitConfirmed = true;
        // Deferred, so the question has gone before the window closes.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    // The work goes on under the question: its text says what is still going, and once nothing
    // is, that nothing will be lost.
    auto* follow = new QTimer(box);
    follow->setInterval(quitQuestionFollowMs);
    connect(follow, &QTimer::timeout, box, [this, box] {
        const QStringList now =
            m_content ? m_content->state().quitChecks().questions() : QStringList();
        const QString text = now.isEmpty() ? nothingLeftText : now.join(u'\n');
        if (box->informativeText() != text) box->setInformativeText(text);
    });
    follow->start();
    m_quitQuestion = box;
    box->open();
}

void StudioWindow::present() {
    fillScreen();
    // Maximised, the window manager fits the window and its frame to the free area of the
    // screen; without one, the geometry above already fills it. The state is set before the
    // window's picture is made: on X11, setting the state of a native window asks the server for
    // the window's hints and waits for its answer, which comes only after the server has done the
    // requests before it, the picture's (a window-sized pixmap the server clears first: 10–40 ms
    // on a virtual machine). Set first, that answer comes at once, and showMaximized() below
    // finds the state set and asks nothing.
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) |
                   Qt::WindowMaximized);
    BackingStoreWarmUp::start(this);
    showMaximized();
    // A window that is not painted soon (shown minimised, say) still makes its content, and so
    // starts its start-up work.
    QTimer::singleShot(kContentAtTheLatestMs, this, [this] { contentView(); });
}

}  // namespace kelmora
