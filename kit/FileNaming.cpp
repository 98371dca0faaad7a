#include "FileNaming.h"

#include <QList>
#include <QLocale>
#include <QTimeZone>

namespace kelmora {

QString FileNaming::make(const QString& modelID, qint64 seed, const QDateTime& date,
                         const QString& id) {
    const QString stamp =
        QLocale::c().toString(date.toTimeZone(QTimeZone::utc()), QStringLiteral("yyyyMMdd-HHmmss"));
    QString model = modelID;
    model.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QList<uint> points = id.toUcs4();
    const QString shortId = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                              std::min<qsizetype>(6, points.size()));
    return QStringLiteral("%1_%2_seed%3_%4.png").arg(stamp, model, QString::number(seed), shortId);
}

bool FileNaming::isBareName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".")) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    if (name.contains(QLatin1String(".."))) return false;
    if (name.contains(QChar(0))) return false;
    // Qt takes a path starting with ":" for one of its built-in resources, and a folder joined
    // with such a name (QDir::filePath) gives the name alone.
    if (name.startsWith(QLatin1Char(':'))) return false;
    return true;
}

bool FileNaming::isOutputName(const QString& name) {
    return isBareName(name) && !name.startsWith(QLatin1Char('.')) &&
           name != QLatin1String("manifest.json");
}

}  // namespace kelmora
