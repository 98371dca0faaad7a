#include "SemVer.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <limits>

#include "TextTrim.h"

namespace kelmora::SemVer {

namespace {

// A decimal integer with an optional sign, ASCII digits only, within 64 bits; anything else
// (letters, inner spaces, overflow) is 0.
qint64 pieceValue(const QString& piece) {
    const QString t = text::trimSpaces(piece);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    if (i == t.size()) return 0;
    // Accumulate the magnitude unsigned so that the most negative value still fits.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        const quint64 digit = c - u'0';
        if (magnitude > (limit - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
}

// Splits at every dot that stands as a character of its own (a dot carrying a combining mark
// is part of a piece), dropping empty pieces.
QList<qint64> numbers(const QString& version) {
    QList<qint64> out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, version);
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start) out.append(pieceValue(version.mid(start, end - start)));
    };
    for (qsizetype pos = 0; pos < version.size();) {
        graphemes.setPosition(pos);
        qsizetype next = graphemes.toNextBoundary();
        if (next < 0) next = version.size();
        if (next - pos == 1 && version[pos] == QLatin1Char('.')) {
            flush(pos);
            start = next;
        }
        pos = next;
    }
    flush(version.size());
    return out;
}

}  // namespace

bool isNewer(const QString& a, const QString& b) {
    const QList<qint64> x = numbers(a), y = numbers(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 l = i < x.size() ? x[i] : 0;
        const qint64 r = i < y.size() ? y[i] : 0;
        if (l != r) return l > r;
    }
    return false;
}

}  // namespace kelmora::SemVer
