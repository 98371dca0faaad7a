#include "Json.h"

#include <QCborValue>
#include <QJsonParseError>
#include <QTimeZone>
#include <cmath>

#include "ByteOrderMark.h"

namespace kelmora::json {

DecodeError::DecodeError(const QString& path, const QString& problem)
    : std::runtime_error((path + QStringLiteral(": ") + problem).toStdString()),
      m_path(path),
      m_problem(problem) {}

static const char* typeName(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "bool";
        case QJsonValue::Double:
            return "number";
        case QJsonValue::String:
            return "string";
        case QJsonValue::Array:
            return "array";
        case QJsonValue::Object:
            return "object";
        default:
            return "nothing";
    }
}

void typeError(const QString& path, const char* expected, const QJsonValue& got) {
    throw DecodeError(path, QStringLiteral("expected %1, found %2")
                                .arg(QLatin1String(expected), QLatin1String(typeName(got))));
}

QString formatDate(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QDateTime parseDate(const QString& text) {
    QDateTime d = QDateTime::fromString(text, Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!d.isValid()) return {};
    // A date without zone is taken as UTC, as the engine writes it.
    if (d.timeSpec() == Qt::LocalTime) d.setTimeZone(QTimeZone::utc());
    d = d.toUTC();
    // Dates are written back in UTC with a four-digit year; an offset that carries a date past
    // either end (9999-12-31T23:59:59-12:00) could not be read again once saved.
    if (!isWritableDate(d)) return {};
    return d;
}

bool isWritableDate(const QDateTime& date) {
    if (!date.isValid()) return false;
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QDateTime wholeSeconds(const QDateTime& date) {
    const QDateTime utc = date.toUTC();
    return QDateTime::fromSecsSinceEpoch(utc.toSecsSinceEpoch(), QTimeZone::utc());
}

bool isInteger(const QJsonValue& v) {
    return v.isDouble() && QCborValue::fromJsonValue(v).isInteger();
}

qint64 Codec<qint64>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) typeError(path, "integer", v);
    if (!isInteger(v)) {
        // Integral doubles outside the exact range are refused too: they cannot be exact.
        throw DecodeError(path, QStringLiteral("expected integer, found fraction"));
    }
    return v.toInteger();
}

int Codec<int>::decode(const QJsonValue& v, const QString& path) {
    const qint64 i = Codec<qint64>::decode(v, path);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw DecodeError(path, QStringLiteral("integer out of range"));
    return int(i);
}

QDateTime Codec<QDateTime>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isString()) typeError(path, "date text", v);
    QDateTime d = parseDate(v.toString());
    if (!d.isValid()) throw DecodeError(path, QStringLiteral("not an ISO 8601 date"));
    return d;
}

QByteArray Codec<QByteArray>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isString()) typeError(path, "base64 text", v);
    auto result = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result) throw DecodeError(path, QStringLiteral("invalid base64"));
    return *result;
}

Object::Object(const QJsonValue& v, QString path) : m_path(std::move(path)) {
    if (!v.isObject()) typeError(m_path, "object", v);
    m_obj = v.toObject();
}

QJsonValue parse(const QByteArray& bytes) {
    // QJsonDocument only takes objects and arrays at the top; wrap to accept any value. Every
    // character of a string is kept, a U+FEFF at its start included (ByteOrderMark.h).
    QJsonParseError err{};
    const QByteArray wrapped = "[" + escapeByteOrderMarks(bytes) + "\n]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        // Inside the wrapper, nothing but white space parses as an empty list and "1,2" as two
        // values; Qt has no error to name for either.
        QString problem = QStringLiteral("invalid JSON: %1").arg(err.errorString());
        if (err.error == QJsonParseError::NoError)
            problem = doc.array().isEmpty() ? QStringLiteral("empty file")
                                            : QStringLiteral("invalid JSON: more than one value");
        throw DecodeError(QStringLiteral("$"), problem);
    }
    return doc.array().at(0);
}

QByteArray prettyBytes(const QJsonValue& v) {
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
    QByteArray b = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return b.mid(1, b.size() - 2);
}

QByteArray compactBytes(const QJsonValue& v) {
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    QByteArray b = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return b.mid(1, b.size() - 2);
}

}  // namespace kelmora::json
