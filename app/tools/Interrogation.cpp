#include "Interrogation.h"

#include <QPointer>
#include <QTextBoundaryFinder>

#include "app/generate/GenerationRules.h"
#include "app/window/WindowContext.h"
#include "engine/media/EngineImageTools.h"

namespace kelmora {

namespace {

// The first `count` characters as the reader sees them (an emoji or an accented letter is one).
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    return text.left(end);
}

}  // namespace

Interrogation::Interrogation(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    setObjectName(QStringLiteral("interrogation"));
}

QString Interrogation::successToast(const QString& prompt) {
    // The ellipsis follows even a description shorter than the quote.
    return QStringLiteral("✓ Prompt generated: ") + firstCharacters(prompt, quotedLength) +
           QStringLiteral("…");
}

QString Interrogation::failureToast() {
    return QStringLiteral("Interrogation failed (check the engine/log).");
}

void Interrogation::interrogate() {
    const auto item = GenerationRules::featured(m_context);
    if (!item) return;
    interrogateTask(*item);
}

QCoro::Task<> Interrogation::interrogateTask(StoredGeneration item) {
    QPointer<Interrogation> self(this);
    m_context.state.tools().setInterrogating(true);
    // Not tested for the engine being online: with the engine down the call fails and says so.
    EngineImageTools tools(m_context.engine());
    const auto prompt = co_await tools.interrogate(item.project, item.file);
    if (!self) co_return;
    m_context.state.tools().setInterrogating(false);
    if (prompt && !prompt->isEmpty()) {
        m_context.model().setPrompt(*prompt);
        m_context.showToast(successToast(*prompt));
    } else {
        m_context.showToast(failureToast());
    }
}

}  // namespace kelmora
