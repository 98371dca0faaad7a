#pragma once
// The image tools' part of the window: the tools panel's tab and the busy flags of the tools that
// run in the background.

#include <QObject>
#include <QString>

#include "kit/Observable.h"

namespace kelmora {

class ToolsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString replaceBgPrompt READ replaceBgPrompt WRITE setReplaceBgPrompt NOTIFY
                   replaceBgPromptChanged)
    Q_PROPERTY(
        bool replaceBgBusy READ replaceBgBusy WRITE setReplaceBgBusy NOTIFY replaceBgBusyChanged)
    Q_PROPERTY(
        bool interrogating READ interrogating WRITE setInterrogating NOTIFY interrogatingChanged)
    Q_PROPERTY(int toolsTab READ toolsTab WRITE setToolsTab NOTIFY toolsTabChanged)

public:
    explicit ToolsState(QObject* parent = nullptr) : QObject(parent) {}

    // The replace-background sheet's text.
    const QString& replaceBgPrompt() const { return m_replaceBgPrompt; }
    void setReplaceBgPrompt(const QString& v) {
        setIfChanged(this, m_replaceBgPrompt, v, &ToolsState::replaceBgPromptChanged);
    }
    bool replaceBgBusy() const { return m_replaceBgBusy; }
    void setReplaceBgBusy(bool v) {
        setIfChanged(this, m_replaceBgBusy, v, &ToolsState::replaceBgBusyChanged);
    }
    // The engine is describing an image.
    bool interrogating() const { return m_interrogating; }
    void setInterrogating(bool v) {
        setIfChanged(this, m_interrogating, v, &ToolsState::interrogatingChanged);
    }
    // The tools panel's tab: 0 tools, 1 information.
    int toolsTab() const { return m_toolsTab; }
    void setToolsTab(int v) { setIfChanged(this, m_toolsTab, v, &ToolsState::toolsTabChanged); }

signals:
    void replaceBgPromptChanged();
    void replaceBgBusyChanged();
    void interrogatingChanged();
    void toolsTabChanged();

private:
    QString m_replaceBgPrompt{};
    bool m_replaceBgBusy = false;
    bool m_interrogating = false;
    int m_toolsTab = 0;
};

}  // namespace kelmora
