#pragma once
// The sheet through which the user installs the local engine. It shows the installer's phase as
// an icon, a progress bar, a status line and, while work is under way, a rotating tip; its
// buttons start, cancel or retry the installation, close the sheet ("Later"), or hand over to
// the window to start the freshly installed engine ("Start the engine"). It holds no
// installation logic of its own: everything it shows comes from the installer.
//
//     auto* sheet = new EngineInstallSheet(installer, [=] { closeSheet(); },
//                                          [=] { closeSheet(); startEngine(); }, 0, window);
//     sheet->open();                              // window-modal, returns at once
//
// Return runs the phase's default button, Escape its cancel button.

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <functional>

#include "engine/installer/EngineInstaller.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

namespace kelmora {

class PhyllotaxisView;
class SymbolView;

class EngineInstallSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int tipCount = 5;
    static constexpr int tipIntervalMs = 4500;
    static constexpr int tipFadeMs = 400;

    EngineInstallSheet(EngineInstaller& installer, std::function<void()> onClose,
                       std::function<void()> onInstalled, int tipIndex = 0,
                       QWidget* parent = nullptr);
    ~EngineInstallSheet() override;

    // The tips, in order.
    static const QStringList& tips();
    // The one timer all sheets share; it fires every 4.5 s while a sheet is on screen.
    static QTimer* tipTimer();

    // Bar and spiral value of a phase: the download fraction, 0.98 while verifying, full while
    // unpacking (and for the idle, failed and done figure).
    static double progressValue(const EngineInstaller::Phase& phase);

    int tipIndex() const { return m_tipIndex; }
    // The next tip, wrapping after the fifth, faded in; only while the tip is shown.
    void advanceTip();

    // What tests and the gallery look at.
    PhyllotaxisView* spiral() const { return m_spiral; }
    SymbolView* checkMark() const { return m_check; }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* tipLabel() const { return m_tip; }
    QPropertyAnimation* tipFade() const { return m_fade; }
    // The buttons shown now, left to right.
    QList<QPushButton*> visibleButtons() const;
    // The button Return presses, and the one Escape presses (none when the phase has none).
    QPushButton* defaultButton() const;
    QPushButton* cancelButton() const;

public slots:
    // Brings every part of the sheet in line with the installer's phase.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(const QString& text);
    // Counts this sheet among those the tip timer ticks for (while it is on screen).
    void listenToTips(bool listen);

    EngineInstaller& m_installer;
    std::function<void()> m_onClose;
    std::function<void()> m_onInstalled;
    int m_tipIndex = 0;

    PhyllotaxisView* m_spiral = nullptr;
    SymbolView* m_check = nullptr;
    QGraphicsOpacityEffect* m_spiralFade = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_tipBox = nullptr;
    QLabel* m_tip = nullptr;
    QGraphicsOpacityEffect* m_tipOpacity = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_startEngine = nullptr;
    // Set while a button's own action closes the sheet, so the close is not reported twice.
    bool m_closing = false;
    bool m_listening = false;
};

}  // namespace kelmora
