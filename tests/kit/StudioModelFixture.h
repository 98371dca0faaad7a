/*
 * Builds a StudioModel on a GenerationService whose registry holds the two ScriptedProvider
 * instances and whose store lives under the fixture's temporary root. Every newStudio call makes a
 * new registry and service, but the providers, key store, clock and root are shared, so each
 * studio in one test sees the same files, script and request log. A test queues outcomes in a
 * provider's script before a run and reads its requests afterwards.
 */
#pragma once
// A studio model over a real generation store in a temporary folder and scripted providers:
// one cloud provider and one provider of local models whose answers a test lines up.

#include <gtest/gtest.h>
#include <QObject>
#include <QTemporaryDir>
#include <deque>

#include "ManualClock.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"

namespace kelmora::test {

// Every scripted image carries these same 14 bytes, so a stored file can be compared against this
// constant.
inline const QByteArray kStudioPng("\x89PNG\r\n\x1a\nstudio", 14);

// Answers each call with the next scripted outcome (an error, or nothing for an image); an
// empty script answers with an image.
class ScriptedProvider : public ImageProvider {
public:
    ScriptedProvider(QString id, ModelKind kind, QList<ModelInfo> models)
        : m_id(std::move(id)), m_kind(kind), m_models(std::move(models)) {}

    QString id() const override { return m_id; }
    QString displayName() const override { return m_id; }
    bool requiresAPIKey() const override { return false; }
    QList<ModelInfo> models() const override { return m_models; }

    // The request is logged before the script is consulted, so failing calls are counted too; the
    // key argument is ignored.
    QCoro::Task<GeneratedImage> generate(GenerationRequest request,
                                         std::optional<QString>) override {
        requests.append(request);
        if (!script.empty()) {
            // A null entry still uses up one call and lets it answer with an image.
            std::optional<ProviderError> next = script.front();
            script.pop_front();
            if (next) throw *next;
        }
        GeneratedImage image;
        image.data = kStudioPng;
        image.modelID = request.modelID;
        image.providerID = m_id;
        // With no seed in the request the image reports 5, so a test can tell a defaulted seed
        // apart.
        image.seed = request.seed.value_or(5);
        image.createdAt = QDateTime::currentDateTimeUtc();
        image.request = request;
        co_return image;
    }

    std::deque<std::optional<ProviderError>> script;
    QList<GenerationRequest> requests;

private:
    QString m_id;
    ModelKind m_kind;
    QList<ModelInfo> m_models;
};

inline ModelInfo model(const QString& id, const QString& provider, ModelKind kind,
                       std::optional<double> cost = std::nullopt) {
    // The display name is the id upper-cased, e.g. "c1" shows as "C1".
    return {id, provider, id.toUpper(), kind, {}, cost};
}

// Counts how often a signal fired.
struct SignalCount {
    template <class Sender, class Signal>
    SignalCount(Sender* sender, Signal signal) {
        // Tying the connection to context drops it when the counter is destroyed, so the lambda
        // never touches a dead count.
        QObject::connect(sender, signal, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

struct StudioModelFixture : ::testing::Test {
    QTemporaryDir root;
    std::shared_ptr<ScriptedProvider> cloud = std::make_shared<ScriptedProvider>(
        "cloudco", ModelKind::cloud,
        QList<ModelInfo>{model("c1", "cloudco", ModelKind::cloud, 0.04),
                         model("c2", "cloudco", ModelKind::cloud, 0.055)});
    std::shared_ptr<ScriptedProvider> local = std::make_shared<ScriptedProvider>(
        "local", ModelKind::local,
        QList<ModelInfo>{model("l1", "local", ModelKind::local),
                         model("l2", "local", ModelKind::local)});
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    GenerationService service() {
        auto registry = std::make_shared<ProviderRegistry>(
            QList<std::shared_ptr<ImageProvider>>{cloud, local}, keys, local);
        return GenerationService(registry, GenerationStore(root.path()));
    }
    std::unique_ptr<StudioModel> newStudio() {
        return std::make_unique<StudioModel>(service(), keys, clock);
    }
};

}  // namespace kelmora::test
