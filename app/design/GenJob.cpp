#include "GenJob.h"

namespace kelmora {

GenJob GenJob::start(const QString& label, const QString& model, const QDateTime& now) {
    GenJob job;
    job.id = QUuid::createUuid();
    job.label = trimLabel(label);
    job.model = model;
    job.startedAt = now;
    return job;
}

QString GenJob::trimLabel(const QString& label) {
    // QString::trimmed strips QChar::isSpace characters: ASCII white space, NEL, no-break space
    // and every Unicode space, line and paragraph separator.
    return label.trimmed();
}

size_t qHash(const GenJob& v, size_t seed) {
    return hashAll(seed, v.id, v.label, v.model, v.startedAt, v.status, v.elapsed, v.error);
}

}  // namespace kelmora
