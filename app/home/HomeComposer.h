#pragma once
// The home page's prompt bar: one rounded card holding a spark, the prompt field, the photoreal
// button, the speed menu, the cases menu, the model menu and Generate. It edits the studio
// model's prompt and the window's settings directly and keeps nothing of its own; Generate and
// Return leave the home page for the canvas and start a run when the prompt is not blank.

#include <QPointer>
#include <QWidget>

#include "app/design/Popover.h"
#include "app/library/ModelMenu.h"

class QHBoxLayout;

namespace kelmora {

struct WindowContext;
class HomeComposerCasesButton;
class HomeComposerField;
class HomeComposerGenerateButton;
class HomeComposerModelButton;
class HomeComposerSymbolButton;

class HomeComposer : public QWidget {
    Q_OBJECT
public:
    explicit HomeComposer(WindowContext& context, QWidget* parent = nullptr);

    HomeComposerField* field() const { return m_field; }
    HomeComposerSymbolButton* photorealButton() const { return m_photoreal; }
    HomeComposerSymbolButton* speedButton() const { return m_speed; }
    HomeComposerCasesButton* casesButton() const { return m_cases; }
    HomeComposerModelButton* modelButton() const { return m_model; }
    HomeComposerGenerateButton* generateButton() const { return m_generate; }

    // The popovers and the model menu while they exist (made on first opening).
    Popover* speedMenu() const { return m_speedMenu; }
    Popover* casesMenu() const { return m_casesMenu; }
    ModelMenu* modelMenu() const { return m_modelMenu; }

    // What the buttons do.
    void openSpeedMenu();
    void openCasesMenu();
    void openModelMenu();
    // Generate and Return: leave home, and run when the prompt is not blank.
    void submit();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void bindModel();
    void syncPrompt();
    void syncSettings();
    void syncModel();
    void showCasesMenu();
    void chooseSpeed(const QString& mode);
    void chooseKit(const QString& kitID);
    Popover* makePopover(const QString& name);

    WindowContext& m_context;
    HomeComposerField* m_field;
    HomeComposerSymbolButton* m_photoreal;
    HomeComposerSymbolButton* m_speed;
    HomeComposerCasesButton* m_cases;
    HomeComposerModelButton* m_model;
    HomeComposerGenerateButton* m_generate;
    QPointer<Popover> m_speedMenu;
    QPointer<Popover> m_casesMenu;
    QPointer<ModelMenu> m_modelMenu;
    QList<QMetaObject::Connection> m_modelConnections;
};

}  // namespace kelmora
