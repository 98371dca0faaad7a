#pragma once
// The quick reader of manifest.json. It decodes the entries straight from the file's bytes,
// without building a JSON document first, and can tell whether the bytes are exactly what
// GenerationStore::encodeManifest writes for those entries (the stored form), which is what lets
// a save put a new entry in front of the existing bytes instead of writing every entry again.
//
// It reads the JSON that our writers and ordinary JSON writers produce. Anything it does not
// handle (an escaped key, a value of the wrong type, a whole number written as 1e2, a raw
// control character, a byte order mark, bytes that are not JSON at all, ...) makes it answer
// nothing, and the caller decodes the bytes with the general JSON reader, which either reads
// them or throws the error with its path. Whatever entries it returns, the general reader
// returns the same ones for the same bytes.

#include <QByteArrayView>
#include <QList>
#include <optional>

#include "GenerationStore.h"

namespace kelmora {

class ManifestScanner {
public:
    struct Options {
        // Decode at most this many entries (all when negative); the entries after them are only
        // checked to be JSON, not decoded.
        qint64 limit = -1;
        // False: with a limit, stop at the limit, the rest of the bytes not even looked at (a
        // look at the newest entries only; nothing says the whole is a manifest, and the count
        // is that of the entries decoded).
        bool checkRest = true;
        // False: check the bytes without keeping any entry (validation before a save).
        bool keepEntries = true;
        // Find out whether the bytes are in the stored form. Only without a limit.
        bool checkStoredForm = false;
        // Decode the entries in up to this many runs at once, on the worker pool and the
        // calling thread (see split). Only when entries are kept, without a limit and without
        // the stored-form check; the entries are the same either way.
        int pieces = 1;
    };
    struct Result {
        QList<StoredGeneration> entries;
        // Entries in the file, those past the limit included.
        qint64 count = 0;
        // With checkStoredForm: encodeManifest(entries) gives exactly these bytes.
        bool storedForm = false;
    };

    // A run of whole elements of the list: the bytes from just after the list's opening or a
    // comma between elements to just before the next such comma or the list's closing.
    struct Run {
        qsizetype begin = 0;
        qsizetype end = 0;
        // Elements in the run.
        qint64 count = 0;
    };
    // Cuts a list into at most `pieces` runs of about equal size, at the commas between its
    // elements (never at one inside a string or a nested value), so they can be decoded apart.
    // Nothing when the bytes are not one list of at least one element, with only white space
    // around it, or when a string or a nested value is left open. What lies inside an element
    // is left for the decode of its run to check.
    static std::optional<QList<Run>> split(QByteArrayView bytes, int pieces);

    // How many pieces work over a manifest of `bytes` is cut into, one per `bytesPerPiece`: at
    // most four and no more than the cores, and one for a manifest over 16 MiB (tens of
    // megabytes of fresh memory touched at once by several threads starve the window's thread).
    static int piecesFor(qsizetype bytes, qsizetype bytesPerPiece);

    // Nothing when the bytes are not decoded here (see above); never throws.
    static std::optional<Result> scan(QByteArrayView bytes, const Options& options);
    static std::optional<Result> scan(QByteArrayView bytes) { return scan(bytes, Options()); }
};

}  // namespace kelmora
