#pragma once
// One entry of the window's generation queue. Every image-producing action (a generation run,
// an image tool that calls the engine, the character studio) adds one while it works and
// finishes it when it ends; the queue's own rules (adding, finishing, clearing, cancelling) live
// with the queue.

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

#include "kit/Hash.h"

namespace kelmora {

struct GenJob {
    // A job moves from running to done or failed once and never back.
    enum class Status { running, done, failed };

    QUuid id;
    // The card's title: the caller's text without whitespace or newlines at either end.
    QString label;
    // The selected model id at the moment the job was added.
    QString model;
    QDateTime startedAt;
    Status status = Status::running;
    // Seconds, once the job has finished.
    std::optional<double> elapsed;
    // The failure text of a failed job.
    std::optional<QString> error;

    // A new running job with a fresh id, started at `now`.
    static GenJob start(const QString& label, const QString& model, const QDateTime& now);

    // The queue's label rule: whitespace (spaces, tabs, newlines and the Unicode spaces and line
    // separators) trimmed from both ends; a label of only whitespace becomes empty.
    static QString trimLabel(const QString& label);

    bool isRunning() const { return status == Status::running; }

    // Jobs are told apart by id, yet the record compares all fields like every value record, so
    // that an observable queue notices a finished job.
    bool operator==(const GenJob&) const = default;
};

inline size_t qHash(GenJob::Status s, size_t seed = 0) {
    return ::qHash(int(s), seed);
}
size_t qHash(const GenJob& v, size_t seed = 0);

}  // namespace kelmora
