#pragma once
// Work handed to thread pools ends before the application object does. Qt Gui tears down its
// own helper threads while that object goes, and a picture still being scaled or decoded on
// one of our pools would use them after: the studio crashed on quit now and then, when the
// user left while thumbnails were still loading.
//
// Once a pool is named here, the application waits for it (and for Qt's global pool, which
// Qt itself waits for only after its Gui helpers are gone) as its object is destroyed, before
// any of that teardown.
//
//     static QThreadPool* pool = [] { auto* p = new QThreadPool; PoolsAtEnd::add(*p); return p; }();

class QThreadPool;

namespace kelmora::PoolsAtEnd {

// `pool` is waited for as the application ends; for at most `msecs` when it is not -1 (a pool
// whose work may wait on something that never comes, such as a file that never lands).
void add(QThreadPool& pool, int msecs = -1);
// Only Qt's global pool is waited for: for the application's own start-up.
void addGlobalPool();

}  // namespace kelmora::PoolsAtEnd
