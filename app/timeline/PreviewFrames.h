#pragma once
// The preview's pictures, read on a thread of their own so the window never waits for a decoder.
// Each segment of the running order gets its own reader (the few used last stay open), so a
// segment playing on decodes its next picture without a seek, and the first picture of the next
// segment can be read before it is needed. Requests are answered in order; a `show` overtaken by
// a newer one is dropped unread, so a fast scrub reads only where the pointer is.
//
//     frames.show(2, path, 1.7);        // shown(request, 2, 1.7, picture) soon after
//     frames.prepare(3, nextPath, 0.0); // prepared(generation, 3, picture)

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>

class QThread;

namespace kelmora {

class PreviewFrames : public QObject {
    Q_OBJECT
public:
    explicit PreviewFrames(QObject* parent = nullptr);
    ~PreviewFrames() override;

    // Closes every reader: the running order changed. Answers to earlier requests are dropped.
    void reset();
    // Reads the picture of segment `segment` (file `path`) showing at `source` seconds of the
    // file; returns the request's number, which its answer carries.
    int show(int segment, const QString& path, double source);
    // Reads the picture of segment `segment` at `source` ahead of time.
    void prepare(int segment, const QString& path, double source);
    // The number of the last `show` asked for.
    int lastRequest() const { return m_request; }

signals:
    void shown(int request, int segment, double source, const QImage& frame);
    void prepared(int segment, double source, const QImage& frame);

private:
    class Worker;
    QThread* m_thread;
    Worker* m_worker;
    int m_request = 0;
    int m_generation = 0;
    // Read by the worker: the newest show and the running order it was asked for.
    std::shared_ptr<std::atomic<int>> m_latest;
};

}  // namespace kelmora
