#pragma once
// The file work behind the engine installer: unpacking an engine archive with tar into a
// staging folder, refusing members that would land outside it, and swapping the staged engine
// in for the installed one by renaming. Blocking; the installer calls it on a worker thread.
//
//     EngineArchive::Staging staging(supportDir, "engine-staging");   // removed when it ends
//     EngineArchive::extract(archive, staging.path());                // throws
//     EngineInstaller::Err EngineArchive::swapIn(staging.path() + "/engine", supportDir +
//     "/engine");

#include <QList>
#include <QString>

namespace kelmora {

class EngineArchive {
public:
    // A fresh hidden folder beside the engine folder ("<parent>/.<prefix>-<uuid>"), removed
    // with everything in it when the object goes away.
    class Staging {
    public:
        Staging(const QString& parent, const QString& prefix);
        ~Staging();
        Staging(const Staging&) = delete;
        Staging& operator=(const Staging&) = delete;
        const QString& path() const { return m_path; }

    private:
        QString m_path;
    };

    // One member of an archive as tar lists it.
    struct Member {
        QString name;
        // The first letter of tar's long listing: '-' file, 'd' folder, 'l' symbolic link,
        // 'h' hard link, 'c'/'b' device, 'p' named pipe, ...
        char type = '-';
        // Set-user-ID or set-group-ID bit.
        bool setsID = false;
        bool operator==(const Member&) const = default;
    };

    // More members than this make an archive no engine: it is refused before anything is
    // written (and before the whole listing is even read).
    static constexpr qsizetype maxMembers = 100000;

    // The system's tar.
    static QString tarProgram();
    // The members as tar lists them, in archive order. Throws Err when tar cannot run (its own
    // description), fails, or lists more than maxMembers ("Unpacking the engine failed.").
    static QList<Member> members(const QString& archive);
    // A member name that stays inside the folder it is unpacked into: not absolute and without
    // a ".." component.
    static bool isSafeMemberName(const QString& name);
    // A member that may be unpacked: a safe name, a file, folder or link (no device, named
    // pipe or socket), without a set-user-ID or set-group-ID bit.
    static bool isSafeMember(const Member& member);
    // Checks every member, then unpacks the archive into `folder` (which must exist).
    // Throws Err: tar's launch failure, or "Unpacking the engine failed." for a failed tar, an
    // archive of more than maxMembers members, or a member that isSafeMember refuses.
    static void extract(const QString& archive, const QString& folder);
    // Throws Err("Unpacking the engine failed.") when a symbolic link anywhere under `root`
    // points outside `root`.
    static void checkLinks(const QString& root);
    // Copies the tree at `from` to `to` (which must not exist), hard-linking files where it can,
    // keeping symbolic links as links. False when anything could not be copied.
    static bool copyTree(const QString& from, const QString& to);
    // Puts `staged` in place of `target` by renaming: the old target is moved aside first and
    // removed once the new one is in place (moved back when that fails). Throws Err.
    static void swapIn(const QString& staged, const QString& target);
};

}  // namespace kelmora
