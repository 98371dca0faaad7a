#include "AppContext.h"

#include <QSettings>

#include "kit/AppPaths.h"

namespace kelmora {

AppContext::AppContext(std::unique_ptr<EngineClient> engine, std::shared_ptr<StudioModel> model,
                       std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      m_engine(engine.release()),
      m_updater(new UpdaterState(this)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_model(std::move(model)) {
    m_engine->setParent(this);
    Q_ASSERT(m_model);
}

AppContext::~AppContext() = default;

void AppContext::setModel(std::shared_ptr<StudioModel> model) {
    if (!model || model == m_model) return;
    m_model = std::move(model);
    emit modelChanged();
}

QString AppContext::outputRoot() {
    return QSettings().value(AppPaths::outputRootKey).toString();
}

void AppContext::setOutputRoot(const QString& path) {
    if (path == outputRoot()) return;
    QSettings().setValue(AppPaths::outputRootKey, path);
    emit outputRootChanged();
}

}  // namespace kelmora
