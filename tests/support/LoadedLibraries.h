// Whether a library is loaded into this process, for tests of what is loaded only on first use.
#pragma once

#include <QFile>

namespace kelmora::test {

// True when a file whose path contains `library` (e.g. "/kelmora_media.so") is mapped.
inline bool isLoaded(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

}  // namespace kelmora::test
