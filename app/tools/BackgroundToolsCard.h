#pragma once
// The background tools' card of the tools panel's Tools tab: "Remove background" on this
// computer (Fast) or with the engine (AI), and "Replace background…", which opens the
// replace-background sheet, all on the featured image. The tools panel frames it in a panel
// section titled title() with the info text info().

#include <QWidget>

class QPushButton;

namespace kelmora {

struct WindowContext;
class PhyllotaxisSpinner;

class BackgroundToolsCard : public QWidget {
    Q_OBJECT
public:
    static QString title() { return QStringLiteral("Background"); }
    static QString info() {
        return QStringLiteral(
            "Removes the background of the selected image on this computer (Fast) or with the "
            "engine's model (AI), or puts its subject on a newly generated scene.");
    }

    BackgroundToolsCard(WindowContext& context, QWidget* parent = nullptr);

    QPushButton* fastButton() const { return m_fast; }
    QPushButton* aiButton() const { return m_ai; }
    QPushButton* replaceButton() const { return m_replace; }

private:
    void sync();

    WindowContext& m_context;
    QPushButton* m_fast;
    QPushButton* m_ai;
    QPushButton* m_replace;
    PhyllotaxisSpinner* m_spinner;
};

}  // namespace kelmora
