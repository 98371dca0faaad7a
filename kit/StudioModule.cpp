/*
 * Finds and opens a module's shared object on the first symbol request, then looks symbols up in
 * it. candidates() lists the paths, symbol() tries them once under a once flag and keeps the
 * handle, and error() reads, under the mutex, why loading or a lookup failed. A failed load is
 * never retried.
 */
#include "StudioModule.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

namespace kelmora {

namespace {

QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Without an application object, this is the folder of the running executable, read from
    // /proc/self/exe.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

QStringList StudioModule::candidates() const {
    const QString file = m_name + QStringLiteral(".so");
    QStringList out{programFolder() + QLatin1Char('/') + file};
    const QString built = QStringLiteral(KELMORA_MODULE_BUILD_DIR "/") + file;
    // Skipped when the build folder is the program's folder, so the same file is not tried twice.
    if (!out.contains(built)) out << built;
    return out;
}

void* StudioModule::symbol(const char* name) {
    std::call_once(m_once, [this] {
        QStringList failures;
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path)) continue;
            // Local: each module keeps its libraries' symbols to itself.
            m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (m_handle) return;
            failures << QString::fromLocal8Bit(dlerror());
        }
        const std::lock_guard lock(m_mutex);
        // When no candidate existed, the message names the first folder looked in; otherwise it
        // joins every dlopen failure in order.
        m_error = failures.isEmpty() ? QStringLiteral("%1 is missing (looked in %2)")
                                           .arg(m_name + QStringLiteral(".so"),
                                                QFileInfo(candidates().constFirst()).path())
                                     : failures.join(QStringLiteral("; "));
    });
    if (!m_handle) return nullptr;
    void* found = dlsym(m_handle, name);
    if (!found) {
        const std::lock_guard lock(m_mutex);
        m_error = QStringLiteral("%1 has no %2").arg(m_name, QString::fromLatin1(name));
    }
    return found;
}

QString StudioModule::error() const {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

}  // namespace kelmora
