// StudioModel: the generation run and the wording of its failures.

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <utility>

#include "StudioModel.h"

namespace kelmora {

namespace {

// The text closed with a full stop, whatever it ends with: the sentence is ours, the text inside
// it the service's.
QString closed(const QString& text) {
    return text + QLatin1Char('.');
}

// The sentence for a failure that is not a ProviderError (a file that could not be written, a
// reply that could not be read).
QString describe(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const UnlistedImageError& e) {
        // Not a failed generation: the image is there, only its history entry is missing.
        text = e.message().trimmed();
        if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
        return text;
    } catch (const StoreError& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    text = text.trimmed();
    if (text.isEmpty()) return QStringLiteral("Generation failed.");
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return QStringLiteral("Generation failed: ") + text;
}

// Resumes a coroutine from the event loop, after the events already posted at a higher priority
// (a view taking a decode that is ready, and painting it).
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> run) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [run] { run.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// Resumes a coroutine from the event loop once the model's holds on its arrived image are all
// released, or after `limit`, whichever comes first (the model may go meanwhile). Holds nothing
// that needs destroying: the awaiter lives in the coroutine's frame across the wait.
struct ArrivedImageTaken {
    StudioModel* model;
    std::chrono::milliseconds limit;
    bool await_ready() const noexcept { return !model->isArrivedImageHeld(); }
    void await_suspend(std::coroutine_handle<> run) const {
        auto resumed = std::make_shared<bool>(false);
        auto released = std::make_shared<QMetaObject::Connection>();
        const auto resume = [run, resumed, released] {
            QObject::disconnect(*released);
            if (std::exchange(*resumed, true)) return;
            run.resume();
        };
        QCoreApplication* app = QCoreApplication::instance();
        // Queued: the view that released the last hold finishes its paint first.
        *released = QObject::connect(model, &StudioModel::arrivedImageReleased, app, resume,
                                     Qt::QueuedConnection);
        QTimer::singleShot(limit, app, resume);
    }
    void await_resume() const noexcept {}
};

}  // namespace

std::optional<qint64> StudioModel::parseSeed(const QString& text) {
    // Anchored at both ends of the whole text: "$" alone would let a final line break through.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!form.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

GenerationRequest StudioModel::makeRequest(const ModelInfo& model) const {
    GenerationRequest r;
    r.modelID = model.id;
    r.prompt = m_prompt;
    if (!m_negativePrompt.isEmpty()) r.negativePrompt = m_negativePrompt;
    r.width = m_width;
    r.height = m_height;
    if (m_steps >= 1) r.steps = m_steps;
    if (m_guidance > 0) r.guidance = m_guidance;
    r.seed = parseSeed(m_seedText);
    r.project = m_selectedProject;
    r.initImagePath = m_initImagePath;
    if (m_initImagePath) r.strength = m_strength;
    if (const QList<LoRARef> loras = appliedLoras(); !loras.isEmpty()) r.loras = loras;
    if (!m_scheduler.isEmpty()) r.scheduler = m_scheduler;
    r.dtSampler = m_dtSampler;
    r.autoDetail = m_autoDetail;
    return r;
}

QString StudioModel::friendly(const ProviderError& error) {
    switch (error.kind()) {
        case ProviderError::Kind::missingAPIKey:
            return QStringLiteral("Missing API key: ") + error.text() +
                   QStringLiteral(". Add it in Settings.");
        case ProviderError::Kind::invalidAPIKey:
            return closed(QStringLiteral("Invalid API key: ") + error.text());
        case ProviderError::Kind::rateLimited:
            return QStringLiteral("Rate limit reached — try again shortly.");
        case ProviderError::Kind::contentRejected:
            return closed(QStringLiteral("Content rejected: ") + error.text());
        case ProviderError::Kind::server:
            // The engine answers 499 when the user cancelled the run.
            if (error.status() == 499) return QStringLiteral("Generation cancelled.");
            return closed(QStringLiteral("Provider error (") + QString::number(error.status()) +
                          QStringLiteral("): ") + error.text());
        case ProviderError::Kind::network:
            return closed(QStringLiteral("Network error: ") + error.text());
        case ProviderError::Kind::unsupported:
            return closed(QStringLiteral("Not supported: ") + error.text());
    }
    return QStringLiteral("Generation failed.");
}

QCoro::Task<> StudioModel::generate() {
    const std::optional<ModelInfo> model = selectedModel();
    if (!model) {
        setLastError(m_selectedModelID.isEmpty() ? QStringLiteral("No usable model selected.")
                                                 : QStringLiteral("No usable model selected (") +
                                                       m_selectedModelID + QStringLiteral(")."));
        co_return;
    }
    // Built once: every retry sends the same request, whatever the user changes meanwhile.
    GenerationRequest request = makeRequest(*model);
    co_await runRequest(*model, std::move(request));
}

QCoro::Task<> StudioModel::generate(GenerationRequest request) {
    const std::optional<ModelInfo> model = effectiveCatalog().model(request.modelID);
    if (!model) {
        setLastError(QStringLiteral("No usable model selected (") + request.modelID +
                     QStringLiteral(")."));
        co_return;
    }
    co_await runRequest(*model, std::move(request));
}

QCoro::Task<> StudioModel::runRequest(ModelInfo model, GenerationRequest request) {
    // The run may outlive this object (the window rebuilds the model when the projects root
    // changes); it keeps its own service and clock and stops touching the model once it is gone.
    const GenerationService service = m_service;
    const std::shared_ptr<Clock> clock = m_clock;
    QPointer<StudioModel> self(this);

    // The image is handed on as it arrives, while its entry is read and the history refreshed;
    // in the project shown it is the newest image from then on.
    const GenerationService::Arrived arrived = [self, service](const GeneratedImage& image) {
        if (!self || image.providerID != QLatin1String("local") || !image.engineFile) return;
        const std::optional<QString> path =
            service.fileURL(image.request.project, *image.engineFile);
        if (!path) return;
        emit self->imageArrived(*path, image.data);
        if (self && image.request.project == self->m_selectedProject)
            self->setArrivedImage(
                ArrivedImage{*path, QSize(image.request.width, image.request.height)});
    };

    const QString project = request.project;
    // The engine has stored the image and its entry when it names the file: the history is read
    // again while the image's bytes are fetched, and published once they are here.
    std::optional<RefreshRead> early;
    const ImageProvider::FileNamed named = [self, service, project, &early](const QString& file) {
        if (!self) return;
        if (project == self->m_selectedProject) early = self->startRefreshRead(false);
        if (const std::optional<QString> path = service.fileURL(project, file))
            emit self->imageNamed(*path);
    };

    // The local engine stores the image in the project's folder before it answers.
    if (model.kind == ModelKind::local) emit imageExpected(service.projectFolder(project));

    // The request leaves before the views show the run, so their updates overlap the engine's
    // work instead of holding the request back.
    std::optional<QCoro::Task<StoredGeneration>> firstTry =
        service.generate(request, arrived, named);
    setIsGenerating(true);
    setLastError(std::nullopt);

    std::optional<QString> failure;
    // The local engine could not be reached: the error is stale once it answers again.
    bool lostEngine = false;
    for (int retries = 0;; ++retries) {
        std::optional<ProviderError> providerError;
        std::exception_ptr otherError;
        try {
            if (firstTry) {
                QCoro::Task<StoredGeneration> attempt = std::move(*firstTry);
                firstTry.reset();
                co_await std::move(attempt);
            } else {
                co_await service.generate(request, arrived, named);
            }
        } catch (const ProviderError& e) {
            providerError = e;
        } catch (...) {
            otherError = std::current_exception();
        }
        if (!self) co_return;
        if (!providerError && !otherError) break;

        // A busy local engine answers like a rate limit; wait for it to finish its job.
        const bool engineBusy = providerError &&
                                providerError->kind() == ProviderError::Kind::rateLimited &&
                                model.kind == ModelKind::local && retries < busyRetryLimit;
        if (!engineBusy) {
            failure = providerError ? friendly(*providerError) : describe(otherError);
            lostEngine = providerError && providerError->kind() == ProviderError::Kind::network &&
                         model.kind == ModelKind::local;
            break;
        }
        setIsQueued(true);
        try {
            co_await clock->sleep(busyRetryDelay);
        } catch (...) {
            otherError = std::current_exception();
        }
        if (!self) co_return;
        if (otherError) {
            failure = describe(otherError);
            break;
        }
    }

    setIsQueued(false);
    if (failure) {
        setLastError(failure);
        m_lastErrorIsLostEngine = lostEngine;
    } else {
        // The run's image shows before its history: views showing it paint first, and the
        // history (a big one takes the window a while to take in) is published after.
        if (m_arrivedImage) {
            co_await NextTurn{};
            if (!self) co_return;
            // A view still decoding the image paints it first (held at most a moment).
            co_await ArrivedImageTaken{this, arrivedHoldLimit};
            if (!self) co_return;
        }
        // Read early only while the run's project stayed the one shown.
        if (early && early->project == m_selectedProject)
            co_await refreshFrom(std::move(*early));
        else
            co_await refresh();
        if (!self) co_return;
    }
    // The history lists the run's image now (or, should its entry not have been read, shows
    // what the manifest holds).
    setArrivedImage(std::nullopt);
    setIsGenerating(false);
}

}  // namespace kelmora
