#pragma once
// Strict JSON coding shared by every record of the code base.
//
// Rules: a missing required key, or a value of the wrong JSON type, fails the whole decode with
// json::DecodeError naming the path; integer fields refuse fractions; 64-bit integers stay exact;
// unknown keys are ignored; an optional key may be missing or null; absent optionals are left
// out when writing.
//
// A record opts in with two members:
//     static Foo fromJson(const json::Object& o);   // o.req<T>("key"), o.opt<T>("key")
//     QJsonObject toJson() const;                    // json::ObjectWriter w; w.put("key", v)
// Scalars, QList/std::vector, std::optional, QByteArray (Base64) and QDateTime (ISO 8601, UTC,
// whole seconds, "Z") are coded by json::Codec specialisations below.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelmora::json {

class DecodeError : public std::runtime_error {
public:
    DecodeError(const QString& path, const QString& problem);
    QString path() const { return m_path; }
    QString problem() const { return m_problem; }

private:
    QString m_path;
    QString m_problem;
};

// ISO 8601 in UTC with whole seconds and a trailing "Z" (2025-06-01T14:03:27Z).
QString formatDate(const QDateTime& date);
// Accepts the form above, fractional seconds and explicit offsets; returns an invalid date
// when the text is not a date and time, or when its UTC form falls outside the years 1 to 9999
// that the form above can write.
QDateTime parseDate(const QString& text);
// True for a valid date whose UTC form has a year from 1 to 9999.
bool isWritableDate(const QDateTime& date);
// The same moment in UTC with the milliseconds dropped, as dates are stored.
QDateTime wholeSeconds(const QDateTime& date);

// True when the value is a JSON number written without fraction or exponent that fits in
// 64 bits (the parser keeps such numbers exact).
bool isInteger(const QJsonValue& v);

template <class T, class Enable = void>
struct Codec {
    // Records: T::fromJson(const Object&) and T::toJson().
    static T decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const T& value) { return value.toJson(); }
};

class Object {
public:
    // Throws DecodeError when v is not a JSON object.
    Object(const QJsonValue& v, QString path = QStringLiteral("$"));

    bool has(const QString& key) const { return m_obj.contains(key); }
    // True when the key is present and not null.
    bool present(const QString& key) const {
        auto it = m_obj.constFind(key);
        return it != m_obj.constEnd() && !it->isNull();
    }
    const QJsonObject& raw() const { return m_obj; }
    QString path() const { return m_path; }
    QString childPath(const QString& key) const { return m_path + QLatin1Char('.') + key; }

    template <class T>
    T req(const QString& key) const {
        auto it = m_obj.constFind(key);
        if (it == m_obj.constEnd())
            throw DecodeError(childPath(key), QStringLiteral("missing key"));
        return Codec<T>::decode(*it, childPath(key));
    }
    template <class T>
    std::optional<T> opt(const QString& key) const {
        auto it = m_obj.constFind(key);
        if (it == m_obj.constEnd() || it->isNull()) return std::nullopt;
        return Codec<T>::decode(*it, childPath(key));
    }
    // Optional with a default for absent or null keys; a present value of the wrong type
    // still fails.
    template <class T>
    T get(const QString& key, T fallback) const {
        auto v = opt<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }

private:
    QJsonObject m_obj;
    QString m_path;
};

class ObjectWriter {
public:
    template <class T>
    ObjectWriter& put(const QString& key, const T& value) {
        m_obj.insert(key, Codec<T>::encode(value));
        return *this;
    }
    template <class T>
    ObjectWriter& put(const QString& key, const std::optional<T>& value) {
        if (value) m_obj.insert(key, Codec<T>::encode(*value));
        return *this;
    }
    ObjectWriter& put(const QString& key, const char* value) {
        m_obj.insert(key, QString::fromUtf8(value));
        return *this;
    }
    QJsonObject object() const { return m_obj; }
    operator QJsonObject() const { return m_obj; }

private:
    QJsonObject m_obj;
};

// ---- scalar codecs ---------------------------------------------------------------------------

[[noreturn]] void typeError(const QString& path, const char* expected, const QJsonValue& got);

template <>
struct Codec<QString> {
    static QString decode(const QJsonValue& v, const QString& path) {
        if (!v.isString()) typeError(path, "string", v);
        return v.toString();
    }
    static QJsonValue encode(const QString& s) { return s; }
};

template <>
struct Codec<bool> {
    static bool decode(const QJsonValue& v, const QString& path) {
        if (!v.isBool()) typeError(path, "bool", v);
        return v.toBool();
    }
    static QJsonValue encode(bool b) { return b; }
};

template <>
struct Codec<double> {
    static double decode(const QJsonValue& v, const QString& path) {
        if (!v.isDouble()) typeError(path, "number", v);
        return v.toDouble();
    }
    static QJsonValue encode(double d) { return d; }
};

template <>
struct Codec<qint64> {
    static qint64 decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(qint64 i) { return i; }
};

template <>
struct Codec<int> {
    static int decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(int i) { return i; }
};

template <>
struct Codec<QDateTime> {
    static QDateTime decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const QDateTime& d) { return formatDate(d); }
};

// Bytes travel as standard Base64 text.
template <>
struct Codec<QByteArray> {
    static QByteArray decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }
};

template <>
struct Codec<QJsonValue> {
    static QJsonValue decode(const QJsonValue& v, const QString&) { return v; }
    static QJsonValue encode(const QJsonValue& v) { return v; }
};

template <>
struct Codec<QJsonObject> {
    static QJsonObject decode(const QJsonValue& v, const QString& path) {
        if (!v.isObject()) typeError(path, "object", v);
        return v.toObject();
    }
    static QJsonValue encode(const QJsonObject& o) { return o; }
};

template <class T>
struct Codec<QList<T>> {
    static QList<T> decode(const QJsonValue& v, const QString& path) {
        if (!v.isArray()) typeError(path, "array", v);
        const QJsonArray a = v.toArray();
        QList<T> out;
        out.reserve(a.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            out.append(Codec<T>::decode(a.at(i), path + QStringLiteral("[%1]").arg(i)));
        return out;
    }
    static QJsonValue encode(const QList<T>& list) {
        QJsonArray a;
        for (const T& item : list) a.append(Codec<T>::encode(item));
        return a;
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& v, const QString& path) {
        const QList<T> list = Codec<QList<T>>::decode(v, path);
        return std::vector<T>(list.begin(), list.end());
    }
    static QJsonValue encode(const std::vector<T>& list) {
        QJsonArray a;
        for (const T& item : list) a.append(Codec<T>::encode(item));
        return a;
    }
};

template <class T, class Enable>
T Codec<T, Enable>::decode(const QJsonValue& v, const QString& path) {
    return T::fromJson(Object(v, path));
}

// ---- documents -------------------------------------------------------------------------------

// Parses bytes into a JSON value (object, array or scalar); throws DecodeError on bad syntax.
QJsonValue parse(const QByteArray& bytes);

template <class T>
T decode(const QJsonValue& v) {
    return Codec<T>::decode(v, QStringLiteral("$"));
}
template <class T>
T decode(const QByteArray& bytes) {
    return decode<T>(parse(bytes));
}
template <class T>
QJsonValue encode(const T& value) {
    return Codec<T>::encode(value);
}

// Pretty-printed output: one member per line, keys of every object in ascending order, "/"
// written as itself.
QByteArray prettyBytes(const QJsonValue& v);
// Compact output for request bodies.
QByteArray compactBytes(const QJsonValue& v);

}  // namespace kelmora::json
