#pragma once
// One of the studio's own modules: a shared object built beside the program that holds the code
// of a C++ library only some features need (OpenCV for the vision tools), loaded the first time one of those features runs instead of at every start-up.
// Each module exports one C function that returns its interface (an abstract class in the
// studio's headers, nothing else crosses).
//
//     static StudioModule module("kelmora_vision");
//     auto* entry = module.entry<const VisionModule*()>("kelmora_vision_module");
//     if (!entry) showError(module.error());
//
// The module is looked for beside the program first (the installed and the built studio), then
// in the build folder it was built in (tests and benchmarks run from folders of their own).
// Loading is thread-safe and happens once; a module that cannot be loaded stays unloaded and
// says why.

#include <QString>
#include <QStringList>
#include <mutex>

namespace kelmora {

class StudioModule {
public:
    explicit StudioModule(QString name) : m_name(std::move(name)) {}
    StudioModule(const StudioModule&) = delete;
    StudioModule& operator=(const StudioModule&) = delete;

    // The module's exported function of that name and type; nullptr when the module cannot be
    // loaded or lacks it (error() says which).
    template <typename Function>
    Function* entry(const char* name) {
        return reinterpret_cast<Function*>(symbol(name));
    }

    // Why the module or its entry could not be had; empty while all is well.
    QString error() const;

    // The files tried, in order.
    QStringList candidates() const;

private:
    void* symbol(const char* name);

    QString m_name;
    std::once_flag m_once;
    void* m_handle = nullptr;
    mutable std::mutex m_mutex;
    QString m_error;
};

}  // namespace kelmora
