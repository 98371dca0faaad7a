#pragma once
// The engine banner at the top of the home page while the local engine does not answer. With a
// start script on disk it offers "Start engine"; without one, "Set up engine", which opens the
// engine installer. Which of the two is asked of the file system whenever the banner is drawn.

#include <QWidget>

#include "HomeBanners.h"

class QLabel;

namespace kelmora {

struct WindowContext;
class BannerButton;
class SymbolView;

class EngineBanner : public QWidget {
    Q_OBJECT
public:
    EngineBanner(WindowContext& context, QWidget* parent = nullptr);

    const homebanners::EngineBannerContent& content() const { return m_content; }
    BannerButton* button() const { return m_button; }
    // Asks the file system again and shows the matching texts.
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void apply(const homebanners::EngineBannerContent& content);
    bool startScriptPresent() const;

    WindowContext& m_context;
    homebanners::EngineBannerContent m_content;
    SymbolView* m_icon;
    QLabel* m_title;
    QLabel* m_detail;
    BannerButton* m_button;
};

}  // namespace kelmora
