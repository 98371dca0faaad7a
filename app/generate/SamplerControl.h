#pragma once
// The settings panel's "Sampler" section: Default / Linear / Euler as glass tabs bound to the
// studio model's scheduler, and a caption. A stored value that is none of the three (pasted
// settings) marks no tab and stays until a tab is picked.

#include <QWidget>

namespace kelmora {

struct WindowContext;
class GlassTabs;

class SamplerControl : public QWidget {
    Q_OBJECT
public:
    SamplerControl(WindowContext& context, QWidget* parent);
    GlassTabs* tabs() const { return m_tabs; }

private:
    WindowContext& m_context;
    GlassTabs* m_tabs;
};

}  // namespace kelmora
