#pragma once
// Asks the local engine to describe the featured image and puts the description into the
// prompt, so similar images can be made. The first call may make the engine download its
// captioning model (about 1 GB), so it runs on the engine's long session. One per window.

#include <QObject>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

namespace kelmora {

struct WindowContext;

class Interrogation : public QObject {
    Q_OBJECT
public:
    // Characters of the description the success toast quotes.
    static constexpr int quotedLength = 40;

    Interrogation(WindowContext& context, QObject* parent);

    // Describes the image on the canvas; nothing without one. Returns at once; `interrogating`
    // in the tools state is true until the engine has answered.
    void interrogate();
    // The same for one image, awaitable (tests).
    QCoro::Task<> interrogateTask(StoredGeneration item);

    // "✓ Prompt generated: " with the first 40 characters of the description and "…".
    static QString successToast(const QString& prompt);
    static QString failureToast();

private:
    WindowContext& m_context;
};

}  // namespace kelmora
