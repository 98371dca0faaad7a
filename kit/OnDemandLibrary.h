#pragma once
// A system library loaded the first time one of its functions is called, instead of at every
// start-up. For C libraries that only one seldom-used feature needs (the system's
// authentication, the password verifier, HEIC photos): linking them would load them, and all
// they depend on, into every start of the studio.
//
//     static OnDemandLibrary pam("libpam.so.0");
//     decltype(&pam_start) start = nullptr;
//     if (!pam.bind(start, "pam_start")) return unavailable;
//
// Loading is thread-safe and happens once. A function is looked up in the whole process first,
// so a library preloaded in front of the real one (a test's stand-in) still answers.

#include <QByteArray>
#include <mutex>

namespace kelmora {

class OnDemandLibrary {
public:
    explicit OnDemandLibrary(QByteArray fileName) : m_fileName(std::move(fileName)) {}
    OnDemandLibrary(const OnDemandLibrary&) = delete;
    OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

    // Loads the library if it is not loaded yet; false when it cannot be.
    bool load();

    // The function of that name and type, or nullptr when the library or the function is
    // missing.
    template <typename Function>
    Function* function(const char* name) {
        return reinterpret_cast<Function*>(symbol(name));
    }

    // Sets `out` to the function of that name (its type taken from `out`, usually the
    // declaration's own: `decltype(&name)`); false when it is missing.
    template <typename Function>
    bool bind(Function*& out, const char* name) {
        out = function<Function>(name);
        return out != nullptr;
    }

    const QByteArray& fileName() const { return m_fileName; }

private:
    void* symbol(const char* name);

    QByteArray m_fileName;
    std::once_flag m_once;
    void* m_handle = nullptr;
};

}  // namespace kelmora
