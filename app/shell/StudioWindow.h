#pragma once
// The studio's one window: titled "Kelmora Studio", dark, at least 1080 × 720, with the menu
// bar and ContentView as its content. When it is first shown it fills the available area of
// its screen (the default size is only what it asks for before that).

#include <QMainWindow>
#include <functional>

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

    ContentView& contentView() const { return *m_content; }
    StudioCommands& commands() const { return *m_commands; }

    // Sizes the window to its screen's available area (the primary screen's when it has none
    // yet) and brings it to the front.
    void fillScreen();
    // Fills the screen, shows the window maximised and brings it to the front.
    void present();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ContentView* m_content;
    StudioCommands* m_commands;
    bool m_placed = false;
};

}  // namespace kelmora
