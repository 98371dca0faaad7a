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

// A pool of `threads` threads that never expire, every one lowered as the work pool's are, for
// background work kept apart from it (reading manifests). Not waited for at the end.
QThreadPool* newLoweredPool(int threads);

// Lowers the calling thread (once) to the priority of the work pool's threads, so it gives way
// to the window's thread when the two want the same core. The pool's threads and the picture
// decoders call it.
void giveWayToTheWindow();

// On a thread lowered so, hands its core to any thread waiting for it, then goes on; elsewhere
// nothing. Long picture loops call it every few dozen rows: the scheduler otherwise lets a
// running thread finish its slice (a few milliseconds) before a woken window thread or X server
// has the core, whatever their priorities.
void letWaitersIn();

}  // namespace kelmora
