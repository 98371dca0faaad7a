/*
 * Edits JSON text by byte positions instead of parsing and re-serialising the whole document.
 * setMember reads the file's newline, colon spacing and indent unit from the top object's first
 * member. setJsonMember then locates the key with JsonScanner and either recurses into an existing
 * nested object, splices a newly formatted value over the old one, or inserts a member after the
 * last one or into an empty object. Only the bytes of that member change.
 */
#include "JsonTextEdit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace kelmora {

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One member of an object as it stands in the text: its key decoded, where the key's quotes
// start and end, and where its value starts and ends.
struct JsonMemberSpan {
    QString key;
    qsizetype keyStart = 0;
    qsizetype keyEnd = 0;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
};

struct JsonObjectSpan {
    qsizetype open = 0;
    qsizetype close = 0;
    QList<JsonMemberSpan> members;
};

// The way the file is written, so what we add reads like its neighbours.
struct JsonTextStyle {
    QByteArray newline = "\n";
    QByteArray unit = "  ";
    QByteArray colon = ": ";
};

// Walks text already known to be valid JSON.
class JsonScanner {
public:
    explicit JsonScanner(const QByteArray& text) : m_text(text) {}

    qsizetype skipSpace(qsizetype i) const {
        while (i < m_text.size() && isJsonSpace(m_text[i])) ++i;
        return i;
    }

    // `i` at an opening quote; the position after the closing one.
    qsizetype stringEnd(qsizetype i) const {
        for (++i; i < m_text.size(); ++i) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string; an unterminated string runs to the end of the text.
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == '"')
                return i + 1;
        }
        return m_text.size();
    }

    // `i` at the first character of a value; the position after it.
    qsizetype valueEnd(qsizetype i) const {
        const char first = m_text[i];
        if (first == '"') return stringEnd(i);
        if (first == '{' || first == '[') {
            // Braces and brackets share one depth counter, which is enough for valid JSON; strings
            // are jumped over, so the braces in {"a":"}"} are not counted.
            int depth = 0;
            for (; i < m_text.size(); ++i) {
                const char c = m_text[i];
                if (c == '"') {
                    i = stringEnd(i) - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) return i + 1;
                }
            }
            return m_text.size();
        }
        // Numbers, true, false and null end at white space, a comma or a closing bracket.
        while (i < m_text.size() && !isJsonSpace(m_text[i]) && m_text[i] != ',' &&
               m_text[i] != '}' && m_text[i] != ']')
            ++i;
        return i;
    }

    JsonObjectSpan object(qsizetype open) const {
        JsonObjectSpan span;
        span.open = open;
        qsizetype i = skipSpace(open + 1);
        while (i < m_text.size() && m_text[i] == '"') {
            JsonMemberSpan member;
            member.keyStart = i;
            member.keyEnd = stringEnd(i);
            member.key = decodeKey(m_text.mid(i, member.keyEnd - i));
            // Past the key, any space, the colon and any space again; this relies on the text
            // being valid.
            i = skipSpace(skipSpace(member.keyEnd) + 1);  // past the colon
            member.valueStart = i;
            member.valueEnd = valueEnd(i);
            span.members.append(member);
            i = skipSpace(member.valueEnd);
            if (i < m_text.size() && m_text[i] == ',') i = skipSpace(i + 1);
        }
        // For valid text the loop stops at the closing brace.
        span.close = i;
        return span;
    }

    // The white space between a member's key and what comes before it (the brace or comma).
    QByteArray spaceBefore(const JsonObjectSpan& object, const JsonMemberSpan& member) const {
        qsizetype start = member.keyStart;
        while (start > object.open + 1 && isJsonSpace(m_text[start - 1])) --start;
        return m_text.mid(start, member.keyStart - start);
    }

    // The spaces and tabs that start the line holding `pos`.
    QByteArray lineIndent(qsizetype pos) const {
        // With no newline before pos, lastIndexOf gives -1 and the line starts at 0.
        const qsizetype lineStart = m_text.lastIndexOf('\n', pos - 1) + 1;
        qsizetype end = lineStart;
        while (end < pos && (m_text[end] == ' ' || m_text[end] == '\t')) ++end;
        return m_text.mid(lineStart, end - lineStart);
    }

    static QString decodeKey(const QByteArray& quoted) {
        // A bare string is not a JSON document, so the quoted key is wrapped in an array for Qt to
        // decode its escapes.
        return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
    }

private:
    const QByteArray& m_text;
};

QByteArray jsonScalarText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The same array trick in reverse: compact [1.5] loses its brackets to give 1.5, and a string
    // keeps its quotes and escapes.
    return array.mid(1, array.size() - 2);
}

// `value` written at a line indented by `indent`: over several lines in the file's own
// indentation, or on one line.
QByteArray formatJsonValue(const QJsonValue& value, const QByteArray& indent, bool multiline,
                           const JsonTextStyle& style) {
    const bool isObject = value.isObject();
    if (!isObject && !value.isArray()) return jsonScalarText(value);
    const QJsonObject object = value.toObject();
    const QJsonArray array = value.toArray();
    if (isObject ? object.isEmpty() : array.isEmpty()) return isObject ? "{}" : "[]";

    const QByteArray inner = indent + style.unit;
    QByteArray out(1, isObject ? '{' : '[');
    const qsizetype count = isObject ? object.size() : array.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) out += multiline ? "," : ", ";
        if (multiline) out += style.newline + inner;
        if (isObject) {
            // QJsonObject::keys() is sorted, so new objects list their keys in sorted order.
            const QString key = object.keys().at(i);
            out += jsonScalarText(key) + style.colon +
                   formatJsonValue(object.value(key), inner, multiline, style);
        } else {
            out += formatJsonValue(array.at(i), inner, multiline, style);
        }
    }
    if (multiline) out += style.newline + indent;
    out += isObject ? '}' : ']';
    return out;
}

// `value` under the keys of `path`, innermost last.
QJsonValue nestedJsonValue(const QStringList& path, const QJsonValue& value) {
    QJsonValue result = value;
    // Builds from the inside out: path ["a","b"] with value 1 gives {"a":{"b":1}}.
    for (qsizetype i = path.size() - 1; i >= 0; --i) result = QJsonObject{{path.at(i), result}};
    return result;
}

QByteArray setJsonMember(const QByteArray& text, qsizetype open, const QStringList& path,
                         const QJsonValue& value, const JsonTextStyle& style) {
    const JsonScanner scan(text);
    const JsonObjectSpan object = scan.object(open);
    const QString& key = path.first();
    const QStringList rest = path.mid(1);

    const JsonMemberSpan* found = nullptr;
    for (const JsonMemberSpan& member : object.members)
        if (member.key == key) found = &member;  // the last of repeated keys counts

    QByteArray out = text;
    if (found) {
        // Recursion rescans the same text from the nested brace. A value that is not an object is
        // replaced below by the rest of the path built as nested objects.
        if (!rest.isEmpty() && text[found->valueStart] == '{')
            return setJsonMember(text, found->valueStart, rest, value, style);
        const bool multiline =
            scan.spaceBefore(object, *found).contains('\n') ||
            text.mid(found->valueStart, found->valueEnd - found->valueStart).contains('\n');
        out.replace(found->valueStart, found->valueEnd - found->valueStart,
                    formatJsonValue(nestedJsonValue(rest, value), scan.lineIndent(found->keyStart),
                                    multiline, style));
        return out;
    }

    const QByteArray member = jsonScalarText(key) + style.colon;
    const QJsonValue added = nestedJsonValue(rest, value);
    if (!object.members.isEmpty()) {
        // After the last member, parted from it as it is parted from the one before.
        const JsonMemberSpan& last = object.members.last();
        QByteArray space = scan.spaceBefore(object, last);
        const bool multiline = space.contains('\n');
        // With one member, the space before it is whatever follows the brace. For {"a": 1} that is
        // empty, so a single space is used, giving {"a": 1, "b": 2}.
        if (!multiline && object.members.size() == 1 && style.colon.endsWith(' ')) space = " ";
        const QByteArray indent =
            multiline ? space.mid(space.lastIndexOf('\n') + 1) : scan.lineIndent(last.keyStart);
        out.insert(last.valueEnd,
                   ',' + space + member + formatJsonValue(added, indent, multiline, style));
        return out;
    }
    // An empty object: opened over lines when the file is written over lines.
    const bool multiline = text.trimmed().contains('\n');
    const QByteArray indent = scan.lineIndent(object.open);
    const QByteArray inside = multiline
                                  ? style.newline + indent + style.unit + member +
                                        formatJsonValue(added, indent + style.unit, true, style) +
                                        style.newline + indent
                                  : member + formatJsonValue(added, indent, false, style);
    // Everything between the braces is replaced, so white space inside { } goes.
    out.replace(object.open + 1, object.close - object.open - 1, inside);
    return out;
}

}  // namespace

QByteArray JsonTextEdit::setMember(const QByteArray& text, const QStringList& path,
                                   const QJsonValue& value) {
    if (path.isEmpty()) return text;
    const JsonScanner scan(text);
    // A UTF-8 byte-order mark is stepped over; text that does not open with a brace comes back
    // unchanged.
    const qsizetype open = scan.skipSpace(text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    if (open >= text.size() || text[open] != '{') return text;

    JsonTextStyle style;
    // A single CRLF anywhere makes every added line break CRLF.
    if (text.contains("\r\n")) style.newline = "\r\n";
    const JsonObjectSpan top = scan.object(open);
    if (!top.members.isEmpty()) {
        const JsonMemberSpan& first = top.members.first();
        const QByteArray colon = text.mid(first.keyEnd, first.valueStart - first.keyEnd);
        // The bytes between the first key and its value, such as " : ", become the colon style; a
        // colon spread over lines keeps the default.
        if (!colon.contains('\n')) style.colon = colon;
        const QByteArray space = scan.spaceBefore(top, first);
        const QByteArray outer = scan.lineIndent(open);
        if (space.contains('\n')) {
            const QByteArray indent = space.mid(space.lastIndexOf('\n') + 1);
            // The unit is how much deeper the first member sits than the brace's line. A brace at
            // column 0 with members at four spaces gives four spaces. If the member indent is not
            // longer than the brace line's indent and does not extend it, two spaces are kept.
            if (indent.size() > outer.size() && indent.startsWith(outer))
                style.unit = indent.mid(outer.size());
        }
    }
    return setJsonMember(text, open, path, value, style);
}

}  // namespace kelmora
