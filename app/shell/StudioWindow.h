#pragma once
// The studio's one window: titled "Kelmora Studio", dark, at least 1080 × 720, with the menu
// bar and ContentView as its content. When it is first shown it fills the available area of
// its screen (the default size is only what it asks for before that). Closing it while the
// window's areas are still making something asks first (QuitChecks).
//
// Its content is made when first asked for (`contentView()`), or, when the window is presented
// without it, right after the window's first frame (at the latest a second after `present()`):
// that frame shows the window's ground and menu bar, and the content (the rail and the home
// page, most of a start's work) follows in the next. `contentMade` is emitted once the content
// exists, before it shows.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QMessageBox;

namespace kelmora {

class AppContext;
class ContentView;
class StudioCommands;

class StudioWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize minimumContentSize{1080, 720};
    static constexpr QSize defaultSize{1560, 940};

    // `checkForUpdates` runs the user-initiated update check of the menu.
    StudioWindow(AppContext& context, std::function<void()> checkForUpdates,
                 QWidget* parent = nullptr);
    ~StudioWindow() override;

    // Makes the content first if it does not exist yet.
    ContentView& contentView();
    // The content, or null before it is made.
    ContentView* contentIfMade() const { return m_content; }
    StudioCommands& commands() const { return *m_commands; }

    // Sizes the window to its screen's available area (the primary screen's when it has none
    // yet) and brings it to the front.
    void fillScreen();
    // Fills the screen, shows the window maximised and brings it to the front.
    void present();

    // The question shown before quitting while something is still being made; none while
    // it is not shown. Its text follows the work while it is open.
    QMessageBox* quitQuestion() const;
    // What the question says once nothing it named is left.
    static inline const QString nothingLeftText = QStringLiteral("Everything is saved now. Quit?");
    // How often the open question reads the work again, in milliseconds.
    static constexpr int quitQuestionFollowMs = 250;

signals:
    void contentMade(kelmora::ContentView& content);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Quitting (Ctrl+Q or closing the window) while an area is still making something asks
    // first; with nothing running the window closes at once.
    void closeEvent(QCloseEvent* event) override;

private:
    void makeContentAfterFirstFrame();

    AppContext& m_context;
    ContentView* m_content = nullptr;
    // What the menu's commands read: the content once it is made (they may outlive it).
    std::shared_ptr<QPointer<ContentView>> m_commandsContent;
    bool m_contentQueued = false;
    StudioCommands* m_commands;
    bool m_placed = false;
    QPointer<QMessageBox> m_quitQuestion;
    // The user said "Quit anyway": the next close goes through without asking.
    bool m_quitConfirmed = false;
};

}  // namespace kelmora
