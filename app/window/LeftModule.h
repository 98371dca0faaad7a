#pragma once
// The left module: the rail column and, while it is open, the panel column beside it.

#include <QWidget>

namespace kelmora {

struct WindowContext;
class LeftPanelHost;
class ViewRegistry;

class LeftModule : public QWidget {
    Q_OBJECT
public:
    static constexpr int railWidth = 92;

    LeftModule(WindowContext& context, const ViewRegistry& registry, QWidget* parent);

    QWidget* rail() const { return m_rail; }
    LeftPanelHost* panelHost() const { return m_host; }

private:
    void sync();

    WindowContext& m_context;
    QWidget* m_rail;
    LeftPanelHost* m_host;
};

}  // namespace kelmora
