#include "OnDemandLibrary.h"

#include <dlfcn.h>

namespace kelmora {

bool OnDemandLibrary::load() {
    std::call_once(m_once, [this] {
        // Global, so that the library's own plug-ins (PAM's modules) find its symbols.
        m_handle = dlopen(m_fileName.constData(), RTLD_NOW | RTLD_GLOBAL);
    });
    return m_handle != nullptr;
}

void* OnDemandLibrary::symbol(const char* name) {
    if (!load()) return nullptr;
    // The process's own order first: a preloaded library in front of this one wins, as it
    // would for a linked library.
    if (void* found = dlsym(RTLD_DEFAULT, name)) return found;
    return dlsym(m_handle, name);
}

}  // namespace kelmora
