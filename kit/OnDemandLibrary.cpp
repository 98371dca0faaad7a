#include "OnDemandLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>

namespace kelmora {

namespace {

// What the dynamic section of a 64-bit ELF file names: the libraries it needs and where it asks
// for them to be looked up first (its run path, $ORIGIN resolved).
struct Needs {
    QList<QByteArray> libraries;
    QList<QByteArray> runPath;
};

Needs needsOf(const QString& path) {
    Needs needs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return needs;
    const qint64 size = file.size();
    const uchar* data = file.map(0, size);
    if (!data || size < qint64(sizeof(Elf64_Ehdr))) return needs;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(data);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_phentsize != sizeof(Elf64_Phdr) ||
        header->e_phoff > quint64(size) ||
        header->e_phnum > (quint64(size) - header->e_phoff) / sizeof(Elf64_Phdr))
        return needs;
    const auto* segments = reinterpret_cast<const Elf64_Phdr*>(data + header->e_phoff);
    const auto fileOffset = [&](quint64 address) -> qint64 {
        for (int i = 0; i < header->e_phnum; ++i) {
            const Elf64_Phdr& s = segments[i];
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
                return qint64(s.p_offset + (address - s.p_vaddr));
        }
        return -1;
    };
    for (int i = 0; i < header->e_phnum; ++i) {
        const Elf64_Phdr& dynamic = segments[i];
        if (dynamic.p_type != PT_DYNAMIC || dynamic.p_offset > quint64(size) ||
            dynamic.p_filesz > quint64(size) - dynamic.p_offset)
            continue;
        const auto* entries = reinterpret_cast<const Elf64_Dyn*>(data + dynamic.p_offset);
        const qsizetype count = qsizetype(dynamic.p_filesz / sizeof(Elf64_Dyn));
        qint64 strings = -1;
        quint64 stringsSize = 0;
        for (qsizetype e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
            if (entries[e].d_tag == DT_STRTAB) strings = fileOffset(entries[e].d_un.d_ptr);
            if (entries[e].d_tag == DT_STRSZ) stringsSize = entries[e].d_un.d_val;
        }
        if (strings < 0 || quint64(strings) > quint64(size)) return needs;
        stringsSize = std::min<quint64>(stringsSize, quint64(size - strings));
        const auto text = [&](quint64 offset) -> QByteArray {
            if (offset >= stringsSize) return {};
            const char* start = reinterpret_cast<const char*>(data + strings + offset);
            return QByteArray(start, qsizetype(strnlen(start, stringsSize - offset)));
        };
        const QByteArray origin = QFile::encodeName(QFileInfo(path).absolutePath());
        for (qsizetype e = 0; e < count && entries[e].d_tag != DT_NULL; ++e) {
            if (entries[e].d_tag == DT_NEEDED) needs.libraries.append(text(entries[e].d_un.d_val));
            if (entries[e].d_tag == DT_RUNPATH || entries[e].d_tag == DT_RPATH)
                for (QByteArray folder : text(entries[e].d_un.d_val).split(':'))
                    if (!folder.isEmpty())
                        needs.runPath.append(
                            folder.replace("$ORIGIN", origin).replace("${ORIGIN}", origin));
        }
        break;
    }
    return needs;
}

// The folders of the libraries loaded already: where the system keeps its libraries.
QList<QByteArray> loadedFolders() {
    QList<QByteArray> folders;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto& list = *static_cast<QList<QByteArray>*>(out);
            const QByteArray name(info->dlpi_name);
            const qsizetype slash = name.lastIndexOf('/');
            if (name.startsWith('/') && slash > 0 && !list.contains(name.left(slash)))
                list.append(name.left(slash));
            return 0;
        },
        &folders);
    return folders;
}

// The loader's lock is held for the whole of one dlopen, and a thread being started waits for
// it: loading a library that brings in a hundred others in one call (FFmpeg's take a few hundred
// milliseconds) would hold up any thread another part of the program starts meanwhile. So the
// libraries it needs are loaded first, one dlopen each, the ones they need before them, and the
// lock is let go between them. Each is opened as the loader would find it: by the name the
// library asks for, or at the path its run path or LD_LIBRARY_PATH gives; what cannot be found
// is left for the library's own load, as is everything when its file cannot be read.
class NeedsFirst {
public:
    void load(const QByteArray& fileName) {
        for (const QByteArray& folder : qgetenv("LD_LIBRARY_PATH").split(':'))
            if (!folder.isEmpty()) m_searchFirst.append(folder);
        m_system = loadedFolders();
        const QString path =
            fileName.contains('/') ? QFile::decodeName(fileName) : find(fileName, {}, m_system);
        if (!path.isEmpty()) loadNeedsOf(path);
    }

private:
    static QString find(const QByteArray& name, const QList<QByteArray>& first,
                        const QList<QByteArray>& then) {
        for (const QList<QByteArray>* folders : {&first, &then})
            for (const QByteArray& folder : *folders) {
                const QString path = QFile::decodeName(folder + '/' + name);
                if (QFileInfo(path).isFile()) return path;
            }
        return {};
    }

    void loadNeedsOf(const QString& path) {
        const Needs needs = needsOf(path);
        for (const QByteArray& name : needs.libraries) {
            if (name.isEmpty() || name.contains('/') || m_seen.contains(name)) continue;
            m_seen.insert(name);
            if (void* loaded = dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD)) {
                dlclose(loaded);  // there already, with all it needs
                continue;
            }
            // Where the loader looks before its cache: LD_LIBRARY_PATH, then the run path.
            QList<QByteArray> first = m_searchFirst;
            first += needs.runPath;
            QString found = find(name, first, {});
            const bool byPath = !found.isEmpty();
            if (!byPath) found = find(name, {}, m_system);
            if (found.isEmpty()) continue;
            loadNeedsOf(found);
            const QByteArray open = byPath ? QFile::encodeName(found) : name;
            dlopen(open.constData(), RTLD_NOW | RTLD_GLOBAL);
        }
    }

    QList<QByteArray> m_searchFirst;
    QList<QByteArray> m_system;
    QSet<QByteArray> m_seen;
};

void loadNeedsFirst(const QByteArray& fileName) {
    NeedsFirst().load(fileName);
}

}  // namespace

bool OnDemandLibrary::load() {
    std::call_once(m_once, [this] {
        if (void* loaded = dlopen(m_fileName.constData(), RTLD_LAZY | RTLD_NOLOAD))
            dlclose(loaded);
        else
            loadNeedsFirst(m_fileName);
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
