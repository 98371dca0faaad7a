/*
 * Holds the pending version, its notes and its install action. The setters notify, and
 * willInstallUpdate posts all three values to the object's thread.
 */
#include "UpdaterState.h"

#include <QPointer>
#include <QRegularExpression>

#include "kit/Observable.h"

namespace kelmora {

UpdaterState::UpdaterState(QObject* parent) : QObject(parent) {}

void UpdaterState::setPendingVersion(const std::optional<QString>& v) {
    setIfChanged(this, m_pendingVersion, v, &UpdaterState::pendingVersionChanged);
}

void UpdaterState::setPendingNotes(const std::optional<QString>& v) {
    setIfChanged(this, m_pendingNotes, v, &UpdaterState::pendingNotesChanged);
}

// Always emits, because two std::function values cannot be compared.
void UpdaterState::setInstallBlock(InstallAction v) {
    m_installBlock = std::move(v);
    emit installBlockChanged();
}

// An empty action, the state before any update is reported, does nothing.
void UpdaterState::install() const {
    if (m_installBlock) m_installBlock();
}

bool UpdaterState::willInstallUpdate(const QString& version, const std::optional<QString>& notes,
                                     InstallAction install) {
    std::optional<QString> cleaned;
    if (notes) {
        const QString text = cleanNotes(*notes);
        if (!text.isEmpty()) cleaned = text;
    }
    // The fields belong to the main thread; whoever reports hands them over and returns.
    QPointer<UpdaterState> self(this);
    // Queued, so the fields change on a later pass of the event loop. If the state is destroyed
    // first, the report is dropped.
    QMetaObject::invokeMethod(
        this,
        [self, version, cleaned, install = std::move(install)]() mutable {
            if (!self) return;
            self->setPendingVersion(version);
            self->setPendingNotes(cleaned);
            self->setInstallBlock(std::move(install));
        },
        Qt::QueuedConnection);
    return true;
}

// For example, "<p>Faster  export</p>" becomes " Faster  export ", then " Faster export ", then
// "Faster export".
QString UpdaterState::cleanNotes(const QString& notes) {
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString text = notes;
    text.replace(tag, QStringLiteral(" "));
    text.replace(space, QStringLiteral(" "));
    return text.trimmed();
}

}  // namespace kelmora
