#pragma once
#include <QDateTime>
#include <QString>

namespace kelmora {

struct FileNaming {
    // "20250131-140509_vendor-model-x_seed42_3F2A9C.png": UTC date, model id with "/" as "-",
    // the seed, and the first six characters of the id.
    static QString make(const QString& modelID, qint64 seed, const QDateTime& date,
                        const QString& id);

    // True for a plain file name that stays inside its folder: not empty, no "/" or "\", not
    // "." or "..", no ".." anywhere, and not starting with ":" (Qt's mark of a built-in
    // resource). Names from manifests and engine replies are checked
    // with this before they are joined to a folder.
    static bool isBareName(const QString& name);

    // True for a name an engine tool may give as the file it wrote into a project folder: a
    // bare name that is neither the project's "manifest.json" nor hidden (starting with ".",
    // like a clip's ".<clip>.words.json" transcript). A reply naming anything else does not
    // match its record: the studio would otherwise show, play or delete the project's own
    // bookkeeping as if it were a result.
    static bool isOutputName(const QString& name);
};

}  // namespace kelmora
