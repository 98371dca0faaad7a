#pragma once
// The pool the studio's own background work runs on: reading and parsing manifests, decoding
// and scaling the canvas's pictures. Qt's raster engine hands the pieces of every big fill to
// Qt's global pool and waits for them on the window's thread; work of ours queued there kept
// the window's paints waiting behind it (a paint waited 30 ms behind a manifest's parse while a
// big project opened). As many threads as the machine has cores, waited for as the application
// ends (see PoolsAtEnd).
//
//     QFuture<QImage> decoding = QtConcurrent::run(&workPool(), [path] { return decode(path); });

class QThreadPool;

namespace kelmora {

QThreadPool& workPool();

}  // namespace kelmora
