#include "ManifestScanner.h"

#include <QJsonValue>
#include <QLocale>
#include <QStringDecoder>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "WorkPool.h"

namespace kelmora {

namespace {

// Thrown inside the scan for anything left to the general reader; never leaves this file.
struct Unhandled {};
[[noreturn]] void unhandled() {
    throw Unhandled{};
}

// The fields of an entry in key order, which is the order the stored form writes them in.
enum Field : int {
    costUSD,
    createdAt,
    elapsed,
    file,
    guidance,
    height,
    id,
    modelID,
    negativePrompt,
    project,
    prompt,
    providerID,
    seed,
    steps,
    width,
    fieldCount
};
constexpr std::array<std::string_view, fieldCount> fieldNames = {
    "costUSD",        "createdAt", "elapsed", "file",       "guidance", "height", "id",   "modelID",
    "negativePrompt", "project",   "prompt",  "providerID", "seed",     "steps",  "width"};
constexpr quint32 bit(Field f) {
    return quint32(1) << f;
}
constexpr quint32 requiredFields = bit(createdAt) | bit(elapsed) | bit(file) | bit(height) |
                                   bit(id) | bit(modelID) | bit(project) | bit(prompt) |
                                   bit(providerID) | bit(seed) | bit(width);

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// How the stored form writes a number field holding `d`: a whole number that fits in 64 bits
// as an integer (QJsonValue keeps it as one), anything else in the shortest form that reads
// back as the same double.
QByteArray storedNumber(double d) {
    const QJsonValue v(d);
    if (json::isInteger(v)) return QByteArray::number(v.toInteger());
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

class Scan {
public:
    Scan(QByteArrayView bytes, const ManifestScanner::Options& options)
        : m_p(bytes.data()),
          m_end(bytes.data() + bytes.size()),
          m_options(options),
          m_form(options.checkStoredForm && options.limit < 0) {}

    ManifestScanner::Result run() {
        ManifestScanner::Result result;
        if (m_options.keepEntries) {
            // A stored entry takes a few hundred bytes; guessing low only costs a regrowth.
            qsizetype guess = (m_end - m_p) / 512;
            if (m_options.limit >= 0) guess = std::min<qsizetype>(guess, m_options.limit);
            result.entries.reserve(guess);
        }
        want(spaces(), "");
        take('[');
        std::string_view run = spaces();
        if (peek() == ']') {
            want(run, "\n");
            ++m_p;
        } else {
            want(run, "\n    ");
            for (;;) {
                if (m_options.limit >= 0 && result.count >= m_options.limit) {
                    if (!m_options.checkRest) {
                        result.storedForm = false;
                        return result;
                    }
                    skipValue(0);
                } else {
                    entry(result);
                }
                ++result.count;
                run = spaces();
                if (peek() == ',') {
                    want(run, "");
                    ++m_p;
                    want(spaces(), "\n    ");
                    continue;
                }
                take(']');
                want(run, "\n");
                break;
            }
        }
        want(spaces(), "\n");
        if (m_p != m_end) unhandled();
        result.storedForm = m_form;
        return result;
    }

    // The elements of one run of the list (see ManifestScanner::split), appended to `into`;
    // their number.
    qint64 runInto(QList<StoredGeneration>& into) {
        ManifestScanner::Result result;
        result.entries = std::move(into);
        for (;;) {
            spaces();
            entry(result);
            ++result.count;
            spaces();
            if (m_p == m_end) break;
            take(',');
        }
        into = std::move(result.entries);
        return result.count;
    }

private:
    char peek() const { return m_p < m_end ? *m_p : '\0'; }
    void take(char c) {
        if (peek() != c) unhandled();
        ++m_p;
    }

    // JSON white space; the stored form has exactly one run at every place.
    std::string_view spaces() {
        const char* start = m_p;
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
        return {start, size_t(m_p - start)};
    }
    void want(std::string_view run, std::string_view stored) {
        if (m_form && run != stored) m_form = false;
    }

    // ---- entries -----------------------------------------------------------------------------

    void entry(ManifestScanner::Result& result) {
        take('{');
        StoredGeneration g;
        quint32 seen = 0;
        int previous = -1;
        std::string_view run = spaces();
        want(run, "\n        ");
        for (;;) {
            const int f = field(rawString());
            want(spaces(), "");
            take(':');
            want(spaces(), " ");
            if (f < 0) {
                // Not ours: the stored form would leave it out.
                m_form = false;
                skipValue(0);
            } else {
                if (seen & bit(Field(f))) unhandled();  // the general reader keeps the last one
                seen |= bit(Field(f));
                if (f < previous) m_form = false;
                previous = f;
                if (!value(Field(f), g)) seen &= ~bit(Field(f));  // null: as if absent
            }
            run = spaces();
            if (peek() == ',') {
                want(run, "");
                ++m_p;
                want(spaces(), "\n        ");
                continue;
            }
            take('}');
            want(run, "\n    ");
            break;
        }
        if ((seen & requiredFields) != requiredFields) unhandled();
        if (m_options.keepEntries) result.entries.append(std::move(g));
    }

    // The field a key names, or -1 for a key that is not one of ours. Keys mostly come in key
    // order, so the search starts after the previous match.
    int field(const std::pair<std::string_view, bool>& key) {
        if (key.second) unhandled();  // an escaped key
        for (int i = 0; i < fieldCount; ++i) {
            const int f = (m_nextField + i) % fieldCount;
            if (fieldNames[size_t(f)] == key.first) {
                m_nextField = (f + 1) % fieldCount;
                return f;
            }
        }
        return -1;
    }

    // Decodes one field's value into g; false for a null (an optional left out).
    bool value(Field f, StoredGeneration& g) {
        const bool keep = m_options.keepEntries;
        if (peek() == 'n') {
            literal("null");
            m_form = false;  // the stored form leaves absent values out
            switch (f) {
                case negativePrompt:
                case steps:
                case guidance:
                case costUSD:
                    return false;
                default:
                    unhandled();
            }
        }
        switch (f) {
            case id:
                text(keep ? &g.id : nullptr);
                break;
            case file:
                text(keep ? &g.file : nullptr);
                break;
            case project:
                sharedText(keep ? &g.project : nullptr);
                break;
            case prompt:
                sharedText(keep ? &g.prompt : nullptr);
                break;
            case modelID:
                sharedText(keep ? &g.modelID : nullptr);
                break;
            case providerID:
                sharedText(keep ? &g.providerID : nullptr);
                break;
            case negativePrompt: {
                QString s;
                sharedText(keep ? &s : nullptr);
                if (keep) g.negativePrompt = std::move(s);
                break;
            }
            case width:
                g.width = int32();
                break;
            case height:
                g.height = int32();
                break;
            case steps:
                g.steps = int32();
                break;
            case seed:
                g.seed =
                    integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
                break;
            case guidance:
                g.guidance = real();
                break;
            case costUSD:
                g.costUSD = real();
                break;
            case elapsed:
                g.elapsed = real();
                break;
            case createdAt:
                g.createdAt = date();
                break;
            case fieldCount:
                unhandled();
        }
        return true;
    }

    void literal(std::string_view word) {
        if (size_t(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            unhandled();
        m_p += word.size();
    }

    // ---- strings -----------------------------------------------------------------------------

    // The body of the string at the cursor, and whether it holds escapes. Checks the UTF-8 and
    // the escapes as it goes.
    std::pair<std::string_view, bool> rawString() {
        take('"');
        const char* start = m_p;
        bool escaped = false;
        for (;;) {
            // The bytes of ordinary text, the bulk of a manifest, go by in the first loop.
            while (m_p < m_end) {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
                ++m_p;
            }
            if (m_p == m_end) unhandled();
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') break;
            if (c < 0x20) unhandled();  // the general reader takes raw control characters
            if (c == '\\') {
                escaped = true;
                escape();
            } else {
                utf8();
            }
        }
        std::pair<std::string_view, bool> body{{start, size_t(m_p - start)}, escaped};
        ++m_p;
        return body;
    }

    // One escape sequence at the cursor. The stored form escapes only what Qt's writer escapes:
    // quote, backslash, the five named control characters, and other control characters as
    // \u00xx in lower case.
    void escape() {
        ++m_p;
        if (m_p == m_end) unhandled();
        switch (*m_p) {
            case '"':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++m_p;
                return;
            case '/':
                m_form = false;
                ++m_p;
                return;
            case 'u': {
                if (m_end - m_p < 5) unhandled();
                int code = 0;
                bool lower = true;
                for (int i = 1; i <= 4; ++i) {
                    const int h = hexValue(m_p[i]);
                    if (h < 0) unhandled();
                    if (m_p[i] >= 'A' && m_p[i] <= 'F') lower = false;
                    code = code * 16 + h;
                }
                if (code >= 0xD800 && code <= 0xDFFF) unhandled();  // halves of a pair
                const bool named =
                    code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D;
                if (!lower || code >= 0x20 || named) m_form = false;
                m_p += 5;
                return;
            }
            default:
                unhandled();
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes at the cursor (no overlong forms, no
    // surrogates, nothing past U+10FFFF), as the JSON parser demands.
    void utf8() {
        const auto* u = reinterpret_cast<const unsigned char*>(m_p);
        const qsizetype left = m_end - m_p;
        const unsigned char c = u[0];
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            unhandled();
        }
        if (left < length) unhandled();
        if (u[1] < low || u[1] > high) unhandled();
        for (int i = 2; i < length; ++i)
            if (u[i] < 0x80 || u[i] > 0xBF) unhandled();
        m_p += length;
    }

    // A string field; `out` is null when the entry is not kept.
    void text(QString* out) {
        const auto [body, escaped] = rawString();
        if (out) *out = escaped ? unescape(body) : utf8Text(body.data(), qsizetype(body.size()));
    }

    // A string field whose values repeat from entry to entry (the project, the model, a prompt
    // made many times): equal texts share one string, so a big project's history holds each of
    // them once rather than once per image.
    void sharedText(QString* out) {
        if (!out) return text(nullptr);
        const auto [body, escaped] = rawString();
        auto it = m_texts.find(body);
        if (it == m_texts.end()) {
            QString value =
                escaped ? unescape(body) : utf8Text(body.data(), qsizetype(body.size()));
            it = m_texts.emplace(body, std::move(value)).first;
        }
        *out = it->second;
    }

    // The text of a string body with escapes, all checked by rawString already.
    static QString unescape(std::string_view body) {
        QByteArray utf8;
        utf8.reserve(qsizetype(body.size()));
        for (size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if (c != '\\') {
                utf8.append(c);
                continue;
            }
            const char e = body[++i];
            switch (e) {
                case 'b':
                    utf8.append('\b');
                    break;
                case 'f':
                    utf8.append('\f');
                    break;
                case 'n':
                    utf8.append('\n');
                    break;
                case 'r':
                    utf8.append('\r');
                    break;
                case 't':
                    utf8.append('\t');
                    break;
                case 'u': {
                    int code = 0;
                    for (int k = 1; k <= 4; ++k) code = code * 16 + hexValue(body[i + size_t(k)]);
                    i += 4;
                    // No surrogates here (see escape), so one to three UTF-8 bytes.
                    if (code < 0x80) {
                        utf8.append(char(code));
                    } else if (code < 0x800) {
                        utf8.append(char(0xC0 | (code >> 6)));
                        utf8.append(char(0x80 | (code & 0x3F)));
                    } else {
                        utf8.append(char(0xE0 | (code >> 12)));
                        utf8.append(char(0x80 | ((code >> 6) & 0x3F)));
                        utf8.append(char(0x80 | (code & 0x3F)));
                    }
                    break;
                }
                default:  // '"', '\\', '/'
                    utf8.append(e);
            }
        }
        return utf8Text(utf8.constData(), utf8.size());
    }

    // The text of checked UTF-8 bytes, every character kept. QString::fromUtf8 drops a byte
    // order mark at the start, which inside a JSON string is a character like any other.
    static QString utf8Text(const char* data, qsizetype size) {
        if (size == 0 || uchar(data[0]) != 0xEF) return QString::fromUtf8(data, size);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(data, size));
    }

    // ---- numbers and dates -------------------------------------------------------------------

    struct Number {
        std::string_view text;
        bool whole;  // digits only: no fraction, no exponent
    };

    // A JSON number at the cursor, by the grammar of the standard.
    Number number() {
        const char* start = m_p;
        if (peek() == '-') ++m_p;
        if (peek() == '0') {
            ++m_p;
        } else if (isDigit(peek())) {
            while (isDigit(peek())) ++m_p;
        } else {
            unhandled();
        }
        bool whole = true;
        if (peek() == '.') {
            whole = false;
            ++m_p;
            if (!isDigit(peek())) unhandled();
            while (isDigit(peek())) ++m_p;
        }
        if (peek() == 'e' || peek() == 'E') {
            whole = false;
            ++m_p;
            if (peek() == '+' || peek() == '-') ++m_p;
            if (!isDigit(peek())) unhandled();
            while (isDigit(peek())) ++m_p;
        }
        return {{start, size_t(m_p - start)}, whole};
    }

    // An integer field. The general reader also takes 5.0 or 1e2 here; those are left to it.
    qint64 integer(qint64 min, qint64 max) {
        const Number n = number();
        if (!n.whole) unhandled();
        qint64 v = 0;
        const auto [end, error] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
        if (error != std::errc() || v < min || v > max) unhandled();
        if (n.text == "-0") m_form = false;
        return v;
    }

    int int32() {
        return int(integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }

    // A real-number field. Like the JSON parser, a value that is a whole number within 64 bits
    // is that integer (so -0.0 reads as 0).
    double real() {
        const Number n = number();
        const char* first = n.text.data();
        const char* last = first + n.text.size();
        double d = 0;
        if (n.whole) {
            qint64 i = 0;
            if (std::from_chars(first, last, i).ec == std::errc()) {
                d = double(i);
                // Small whole numbers are written back as the same digits.
                if (m_form && (n.text == "-0" || i > (qint64(1) << 53) || i < -(qint64(1) << 53)))
                    m_form = storedNumber(d) == QByteArrayView(first, last - first);
                return d;
            }
        }
        if (std::from_chars(first, last, d).ec != std::errc() || !std::isfinite(d)) unhandled();
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            d = double(qint64(d));
        if (m_form) checkNumberForm(n.text, d);
        return d;
    }

    // Real numbers repeat a lot between entries (guidance 3.5, costs), so the last few texts
    // found in the stored form are remembered.
    void checkNumberForm(std::string_view text, double d) {
        for (const QByteArray& known : m_storedNumbers)
            if (known == QByteArrayView(text.data(), qsizetype(text.size()))) return;
        const QByteArray stored = storedNumber(d);
        if (stored != QByteArrayView(text.data(), qsizetype(text.size()))) {
            m_form = false;
            return;
        }
        m_storedNumbers[m_nextStoredNumber] = stored;
        m_nextStoredNumber = (m_nextStoredNumber + 1) % m_storedNumbers.size();
    }

    QDateTime date() {
        const auto [body, escaped] = rawString();
        const QString text =
            escaped ? unescape(body) : utf8Text(body.data(), qsizetype(body.size()));
        const QDateTime d = json::parseDate(text);
        if (!d.isValid()) unhandled();
        if (m_form && (escaped || !isStoredDate(body, d))) m_form = false;
        return d;
    }

    // The stored form of a date is json::formatDate's: 2025-06-01T14:03:27Z for exactly the
    // moment that was read.
    static bool isStoredDate(std::string_view s, const QDateTime& d) {
        static constexpr std::string_view pattern = "dddd-dd-ddTdd:dd:ddZ";
        if (s.size() != pattern.size()) return false;
        for (size_t i = 0; i < s.size(); ++i) {
            if (pattern[i] == 'd' ? !isDigit(s[i]) : s[i] != pattern[i]) return false;
        }
        auto num = [&](size_t at, size_t len) {
            int v = 0;
            for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
            return v;
        };
        return d.date() == QDate(num(0, 4), num(5, 2), num(8, 2)) &&
               d.time() == QTime(num(11, 2), num(14, 2), num(17, 2));
    }

    // ---- values that are not ours ------------------------------------------------------------

    void skipValue(int depth) {
        if (depth > 64) unhandled();
        switch (peek()) {
            case '"':
                rawString();
                return;
            case 't':
                literal("true");
                return;
            case 'f':
                literal("false");
                return;
            case 'n':
                literal("null");
                return;
            case '{': {
                ++m_p;
                spaces();
                if (peek() == '}') {
                    ++m_p;
                    return;
                }
                for (;;) {
                    spaces();
                    rawString();
                    spaces();
                    take(':');
                    spaces();
                    skipValue(depth + 1);
                    spaces();
                    if (peek() == ',') {
                        ++m_p;
                        continue;
                    }
                    take('}');
                    return;
                }
            }
            case '[': {
                ++m_p;
                spaces();
                if (peek() == ']') {
                    ++m_p;
                    return;
                }
                for (;;) {
                    spaces();
                    skipValue(depth + 1);
                    spaces();
                    if (peek() == ',') {
                        ++m_p;
                        continue;
                    }
                    take(']');
                    return;
                }
            }
            default:
                number();
        }
    }

    const char* m_p;
    const char* m_end;
    ManifestScanner::Options m_options;
    bool m_form;
    int m_nextField = 0;
    std::array<QByteArray, 4> m_storedNumbers;
    size_t m_nextStoredNumber = 0;
    // Texts already made, by their raw bytes in the scanned buffer.
    std::unordered_map<std::string_view, QString> m_texts;
};

// The list's runs decoded at once, the first on this thread, and joined in order; nothing when
// the list does not split or any run is not decoded here.
std::optional<ManifestScanner::Result> scanInPieces(QByteArrayView bytes,
                                                    const ManifestScanner::Options& options) {
    using Run = ManifestScanner::Run;
    const std::optional<QList<Run>> runs = ManifestScanner::split(bytes, options.pieces);
    if (!runs || runs->size() < 2) return std::nullopt;
    qint64 total = 0;
    for (const Run& run : *runs) total += run.count;

    ManifestScanner::Result result;
    result.count = total;
    result.entries.reserve(qsizetype(total));
    using Part = std::optional<QList<StoredGeneration>>;
    QList<QFuture<Part>> rest;
    // Every run reads the caller's bytes: all of them end before this returns, however it does.
    struct WaitForAll {
        QList<QFuture<Part>>& futures;
        ~WaitForAll() {
            for (QFuture<Part>& f : futures) f.waitForFinished();
        }
    } waitForAll{rest};
    for (qsizetype i = 1; i < runs->size(); ++i) {
        const Run run = runs->at(i);
        rest.append(QtConcurrent::run(&workPool(), [bytes, run, options]() -> Part {
            QList<StoredGeneration> entries;
            entries.reserve(qsizetype(run.count));
            try {
                if (Scan(bytes.sliced(run.begin, run.end - run.begin), options).runInto(entries) !=
                    run.count)
                    return std::nullopt;
            } catch (const Unhandled&) {
                return std::nullopt;
            }
            return entries;
        }));
    }

    const Run first = runs->first();
    try {
        if (Scan(bytes.sliced(first.begin, first.end - first.begin), options)
                .runInto(result.entries) != first.count)
            return std::nullopt;
    } catch (const Unhandled&) {
        return std::nullopt;
    }
    for (QFuture<Part>& f : rest) {
        Part part = f.result();
        if (!part) return std::nullopt;
        result.entries.append(std::move(*part));
    }
    return result;
}

bool isListSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

int ManifestScanner::piecesFor(qsizetype bytes, qsizetype bytesPerPiece) {
    constexpr qsizetype mostBytes = 16 * 1024 * 1024;
    constexpr int mostPieces = 4;
    if (bytes > mostBytes || bytesPerPiece <= 0) return 1;
    const int most = std::min(mostPieces, QThread::idealThreadCount());
    return int(std::max<qsizetype>(1, std::min<qsizetype>(most, bytes / bytesPerPiece)));
}

std::optional<QList<ManifestScanner::Run>> ManifestScanner::split(QByteArrayView bytes,
                                                                  int pieces) {
    const char* const data = bytes.data();
    qsizetype open = 0, close = bytes.size();
    while (open < close && isListSpace(data[open])) ++open;
    while (close > open && isListSpace(data[close - 1])) --close;
    if (close - open < 2 || data[open] != '[' || data[close - 1] != ']') return std::nullopt;
    ++open;
    --close;
    qsizetype first = open;
    while (first < close && isListSpace(data[first])) ++first;
    if (first == close) return std::nullopt;

    pieces = std::max(1, pieces);
    QList<Run> runs;
    Run run{open, close, 1};
    // Where the next run is to start, at the earliest.
    auto targetAfter = [&](qsizetype done) { return open + (close - open) * (done + 1) / pieces; };
    qsizetype target = targetAfter(0);
    int depth = 0;
    const char* p = data + open;
    const char* const end = data + close;
    while (p < end) {
        switch (*p++) {
            case '"':
                for (;;) {
                    while (p < end && *p != '"' && *p != '\\') ++p;
                    if (p >= end) return std::nullopt;
                    if (*p == '"') break;
                    p += 2;  // the backslash and the character it escapes
                }
                ++p;
                break;
            case '[':
            case '{':
                ++depth;
                break;
            case ']':
            case '}':
                if (--depth < 0) return std::nullopt;
                break;
            case ',':
                if (depth > 0) break;
                if (const qsizetype at = p - 1 - data; at >= target && runs.size() + 1 < pieces) {
                    run.end = at;
                    runs.append(run);
                    run = Run{at + 1, close, 1};
                    target = targetAfter(runs.size());
                } else {
                    ++run.count;
                }
                break;
            default:
                break;
        }
    }
    if (depth != 0) return std::nullopt;
    runs.append(run);
    return runs;
}

std::optional<ManifestScanner::Result> ManifestScanner::scan(QByteArrayView bytes,
                                                             const Options& options) {
    if (options.pieces > 1 && options.keepEntries && options.limit < 0 &&
        !options.checkStoredForm) {
        if (auto result = scanInPieces(bytes, options)) return result;
        // Whatever the runs could not decode, the whole list is decoded as usual below, so a
        // fault is found and worded as it always is.
    }
    try {
        return Scan(bytes, options).run();
    } catch (const Unhandled&) {
        return std::nullopt;
    }
}

}  // namespace kelmora
