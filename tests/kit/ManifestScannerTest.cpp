// The quick manifest reader against the general JSON reader: for every manifest it reads, the
// same entries; for everything else it steps aside; and it knows the stored form exactly.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cmath>
#include <cstdio>

#include "kit/GenerationStore.h"
#include "kit/ManifestScanner.h"

using namespace kelmora;

namespace {

// Builds an entry with only the required fields set. The id, file, seed and createdAt all move
// with i, so the entries in one list differ: sample(2) has seed 44 and is two seconds later than
// sample(0).
StoredGeneration sample(int i) {
    StoredGeneration g;
    g.id = QStringLiteral("ID-%1").arg(i);
    g.file = QStringLiteral("img-%1.png").arg(i);
    g.project = "Orman";
    g.prompt = "a lighthouse at dusk";
    g.width = 1024;
    g.height = 768;
    g.seed = 42 + i;
    g.modelID = "flux/dev";
    g.providerID = "local";
    g.elapsed = 12.5;
    g.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc()).addSecs(i);
    return g;
}

// Adds the four optional fields to sample(i), so lists that mix everyField and sample hold entries
// both with and without optionals.
StoredGeneration everyField(int i) {
    StoredGeneration g = sample(i);
    g.negativePrompt = "blurry";
    g.steps = 28;
    g.guidance = 3.5;
    g.costUSD = 0.04;
    return g;
}

// What the general reader makes of the bytes: the entries, or nothing when it throws.
std::optional<QList<StoredGeneration>> general(const QByteArray& bytes) {
    // Any DecodeError, whatever its path, becomes nullopt, so the tests compare only whether the
    // general reader decoded the bytes and what it produced.
    try {
        return json::decode<QList<StoredGeneration>>(bytes);
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

// Besides reading the entries, scan also reports in storedForm whether the bytes are exactly what
// encodeManifest would write; the other options keep their defaults.
ManifestScanner::Options formCheck() {
    ManifestScanner::Options o;
    o.checkStoredForm = true;
    return o;
}

// One entry object with `fields` (JSON members, without braces) around the required ones.
QByteArray entryWith(const QByteArray& fields) {
    // Holds only the required members, in one fixed order. The extra fields go after a comma, so
    // an empty argument gives a single entry with no optionals, and a key already in base that is
    // given again becomes a duplicate.
    QByteArray base =
        R"("id":"1","file":"a.png","project":"p","prompt":"x","width":1,"height":2,"seed":7,)"
        R"("modelID":"m","providerID":"local","elapsed":0,"createdAt":"2025-06-01T14:03:27Z")";
    return "[{" + base + (fields.isEmpty() ? "" : "," + fields) + "}]";
}

}  // namespace

// Each case says whether scan alone accepts the bytes. When it does, its entries and count must
// equal the general reader's. In every case decodeManifest must decode or throw exactly as the
// general reader does, so a false quick value means the scanner stepped aside, not that the bytes
// are rejected.
TEST(ManifestScanner, ReadsWhatTheGeneralReaderReads) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool quick;  // read without the general reader's help
    };
    // Entries 1 and 3 carry every optional field and entry 2 none, so optional fields both present
    // and absent sit in the same list.
    const QList<StoredGeneration> three{everyField(1), sample(2), everyField(3)};
    const Case cases[] = {
        {"stored form", GenerationStore::encodeManifest(three), true},
        {"compact", json::compactBytes(json::encode(three)), true},
        {"empty list", "[]", true},
        {"spaces everywhere", " \r\n\t[ " + entryWith("").mid(1, entryWith("").size() - 2) + " ]\n",
         true},
        {"keys in any order",
         R"([{"createdAt":"2025-06-01T14:03:27Z","width":1,"seed":7,)"
         R"("providerID":"local","prompt":"x","project":"p","modelID":"m",)"
         R"("id":"1","height":2,"file":"a.png","elapsed":0}])",
         true},
        {"null optionals",
         entryWith(R"("negativePrompt":null,"steps":null,"guidance":null,)"
                   R"("costUSD":null)"),
         true},
        {"unknown keys of every kind",
         entryWith(R"("extra":true,"n":[1,{"a":[null,false,"s\"q"]}],"o":{},"e":[],"x":-1.5e-3)"),
         true},
        {"escapes", entryWith(R"("negativePrompt":"a\"b\\c\/d\b\f\n\r\t\u00e9\u20AC\u0000")"),
         true},
        {"non-ASCII text", entryWith("\"negativePrompt\":\"Kış tatili — 日本 🎈 \xEF\xBF\xBE\""),
         true},
        {"numbers of every form", entryWith(R"("guidance":1E2,"costUSD":-0.0,"steps":0)"), true},
        {"64-bit seeds",
         R"([{"id":"1","file":"a.png","project":"p","prompt":"x","width":1,)"
         R"("height":2,"seed":-9223372036854775808,"modelID":"m","providerID":"l",)"
         R"("elapsed":9223372036854775807,"createdAt":"2025-06-01T14:03:27Z"}])",
         true},
        {"date with offset and fraction",
         R"([{"id":"1","file":"a.png","project":"p","prompt":"x","width":1,"height":2,"seed":7,)"
         R"("modelID":"m","providerID":"local","elapsed":0,)"
         R"("createdAt":"2025-06-01T16:03:27.250+02:00"}])",
         true},
        // Left to the general reader, which reads them:
        {"whole number written with a fraction", entryWith(R"("steps":5.0)"), false},
        {"whole number with an exponent", entryWith(R"("steps":1e1)"), false},
        {"escaped key", entryWith(R"("st\u0065ps":5)"), false},
        {"a key twice", entryWith(R"("steps":5,"steps":6)"), false},
        {"byte order mark", "\xEF\xBB\xBF[]", false},
        {"raw tab in text", entryWith("\"negativePrompt\":\"a\tb\""), false},
        {"surrogate pair escape", entryWith(R"("negativePrompt":"\ud83d\ude00")"), false},
        // Not manifests at all:
        {"empty file", "", false},
        {"not JSON", "{ not json", false},
        {"truncated", GenerationStore::encodeManifest(three).chopped(5), false},
        {"missing seed", "[{\"id\":\"1\"}]", false},
        {"text where a number belongs", entryWith(R"("steps":"5")"), false},
        {"fraction in an integer field", entryWith(R"("steps":2.5)"), false},
        {"integer out of range", entryWith(R"("steps":4294967296)"), false},
        {"not a date", entryWith("").replace("2025-06-01T14:03:27Z", "yesterday"), false},
        {"invalid UTF-8", entryWith("\"negativePrompt\":\"\xC0\xAF\""), false},
        {"encoded surrogate", entryWith("\"negativePrompt\":\"\xED\xA0\x80\""), false},
        {"leading zero", entryWith(R"("steps":01)"), false},
        {"an object at the top", "{}", false},
        {"a list of numbers", "[1,2]", false},
        {"two lists", "[] []", false},
        {"garbage after the list", "[]x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quick = ManifestScanner::scan(c.bytes);
        // Checked on its own, so a scanner that accepts too much or too little fails here even
        // when the values it would produce agree.
        EXPECT_EQ(quick.has_value(), c.quick);
        const auto expected = general(c.bytes);
        if (quick) {
            // If scan accepts bytes that the general reader rejects, the case fails; this is not a
            // skip.
            ASSERT_TRUE(expected.has_value());
            EXPECT_EQ(quick->entries, *expected);
            EXPECT_EQ(quick->count, expected->size());
        }
        // The store's decoder agrees with the general reader whichever way it goes.
        try {
            // Runs for every case, quick or not, so the false cases exercise the store's path from
            // the scanner to the general reader.
            const auto decoded = GenerationStore::decodeManifest(c.bytes);
            ASSERT_TRUE(expected.has_value());
            EXPECT_EQ(decoded, *expected);
        } catch (const json::DecodeError&) {
            // A throw is correct only when the general reader also failed on the same bytes.
            EXPECT_FALSE(expected.has_value());
        }
    }
}

// Uses 13 fixed spellings (subnormal and largest doubles, negative zero, integers past 2^53, long
// fractions) plus 300 random doubles. It requires scan and the general reader to produce the same
// double, sign bit included.
TEST(ManifestScanner, NumbersReadBackBitForBit) {
    // Many spellings of many doubles: the quick reader's value is the general reader's.
    auto* random = QRandomGenerator::global();
    QByteArray fields;
    QList<QByteArray> texts{"0.1",
                            "1e-7",
                            "2.5E+3",
                            "123456789.123456789",
                            "-0.000001",
                            "9007199254740993",
                            "9007199254740993.0",
                            "18446744073709551616",
                            "4.9e-324",
                            "1.7976931348623157e308",
                            "-0",
                            "-0.0",
                            "0.30000000000000004"};
    for (int i = 0; i < 300; ++i) {
        // generateDouble() - 0.5 lies in [-0.5, 0.5). ldexp scales it by 2 to a power from -60 to
        // 59, since bounded excludes its upper end, so magnitudes reach up to about 2^58.
        const double d = std::ldexp(random->generateDouble() - 0.5, int(random->bounded(-60, 60)));
        const char* formats[] = {"%.17g", "%.3f", "%.6e", "%g"};
        char text[64];
        // i % 4 rotates the four formats, 75 values each. %.3f writes tiny values as 0.000 or
        // -0.000, which adds more zero spellings.
        std::snprintf(text, sizeof text, formats[i % 4], d);
        texts.append(text);
    }
    for (const QByteArray& text : texts) {
        const QByteArray bytes = entryWith("\"guidance\":" + text);
        const auto quick = ManifestScanner::scan(bytes);
        const auto expected = general(bytes);
        ASSERT_TRUE(quick && expected) << text.constData();
        const double a = *quick->entries[0].guidance, b = *expected->at(0).guidance;
        // == alone treats 0.0 and -0.0 as equal, so the sign bits are compared as well.
        EXPECT_TRUE(a == b && std::signbit(a) == std::signbit(b)) << text.constData();
    }
}

TEST(ManifestScanner, KnowsTheStoredFormExactly) {
    // Whatever encodeManifest writes is in the stored form.
    QList<StoredGeneration> entries{everyField(1), sample(2)};
    StoredGeneration odd = everyField(3);
    // The prompt holds a quote, a backslash, a slash, a tab, a newline, a control character, DEL,
    // non-ASCII letters and an emoji. The encoder must escape some of these and pass others
    // through, and either way the result must still count as stored form.
    odd.prompt = QString::fromUtf8("\"quoted\" back\\slash a/b tab\t nl\n ctl\x01 del\x7f Kış 🎈");
    // Holds NUL, the last control character below space, and U+2028.
    odd.negativePrompt = QString(QChar(0)) + QChar(0x1F) + QChar(0x2028);
    // Extreme integer values test the encoder's integer spelling at both ends.
    odd.seed = std::numeric_limits<qint64>::min();
    odd.width = std::numeric_limits<int>::max();
    odd.elapsed = 0;
    // Each double becomes one entry with guidance d, costUSD -d and elapsed 7d. The encoder's
    // spelling across magnitudes, from subnormal up to 1.5e300, must be recognised as stored form.
    // The ids continue from 2 upward.
    for (double d : {0.1, 1e-7, 1e20, 1e21, 3e15, 123.456, 1.0 / 3, 5e-324, 1.5e300, -2.0}) {
        StoredGeneration g = everyField(int(entries.size()));
        g.guidance = d;
        g.costUSD = -d;
        g.elapsed = d * 7;
        entries.append(g);
    }
    entries.append(odd);
    // Lists of 0, 1 and all 13 entries (2 + 10 + 1). The empty list checks that the encoder's form
    // for [] is also recognised.
    for (qsizetype n : {qsizetype(0), qsizetype(1), entries.size()}) {
        const QByteArray bytes = GenerationStore::encodeManifest(entries.first(n));
        const auto scan = ManifestScanner::scan(bytes, formCheck());
        ASSERT_TRUE(scan) << n;
        EXPECT_TRUE(scan->storedForm) << n;
        EXPECT_EQ(scan->entries, entries.first(n));
    }

    // Anything the encoder would write differently is not.
    const QByteArray stored = GenerationStore::encodeManifest({everyField(1)});
    // Each pair rewrites one spot into text that still decodes to one entry but is not what the
    // encoder writes. The rewrites cover number spellings, unneeded escapes, null for a present
    // value, other date forms, an extra key, member order, indentation, the final newline, CRLF
    // and the space after a colon.
    const std::pair<QByteArray, QByteArray> changes[] = {
        {"\"guidance\": 3.5", "\"guidance\": 3.50"},
        {"\"guidance\": 3.5", "\"guidance\": 35e-1"},
        {"\"guidance\": 3.5", "\"guidance\": 3.5e0"},
        {"\"seed\": 43", "\"seed\": -0"},
        {"\"costUSD\": 0.04", "\"costUSD\": 4e-2"},
        {"\"steps\": 28", "\"steps\": null"},
        {"\"prompt\": \"a lighthouse", "\"prompt\": \"a\\/lighthouse"},
        {"\"prompt\": \"a lighthouse", "\"prompt\": \"\\u0061 lighthouse"},
        {"\"prompt\": \"a lighthouse", "\"prompt\": \"\\u001F lighthouse"},
        {"\"createdAt\": \"2025-06-01T14:03:28Z\"", "\"createdAt\": \"2025-06-01T14:03:28.000Z\""},
        {"\"createdAt\": \"2025-06-01T14:03:28Z\"", "\"createdAt\": \"2025-06-01T16:03:28+02:00\""},
        {"\"width\": 1024\n", "\"width\": 1024,\n        \"extra\": 1\n"},
        {"        \"costUSD\": 0.04,\n", ""},  // then re-added out of order below
        {"[\n    {", "[\n  {"},
        {"    }\n]\n", "    }\n]"},
        {"    }\n]\n", "    }\r\n]\n"},
        {"\"file\": ", "\"file\":"},
    };
    for (const auto& [from, to] : changes) {
        QByteArray bytes = stored;
        // Guards against a change that silently does nothing because the encoder's layout does not
        // contain the pattern.
        ASSERT_TRUE(bytes.contains(from)) << from.constData();
        bytes.replace(from, to);
        // Only the costUSD deletion has an empty replacement. The member is put back after width,
        // so the values are the same and only the key order moves away from the encoder's.
        if (to.isEmpty())
            bytes.replace("\"width\": 1024", "\"width\": 1024,\n        \"costUSD\": 0.04");
        const auto scan = ManifestScanner::scan(bytes, formCheck());
        ASSERT_TRUE(scan) << to.constData();
        EXPECT_FALSE(scan->storedForm) << to.constData();
        // The form check changes only storedForm; the entry is still read.
        EXPECT_EQ(scan->entries.size(), 1);
    }
    // The unchanged bytes, for contrast.
    EXPECT_TRUE(ManifestScanner::scan(stored, formCheck())->storedForm);
}

TEST(ManifestScanner, ALimitDecodesOnlyTheNewestEntries) {
    QList<StoredGeneration> entries;
    for (int i = 0; i < 5; ++i) entries.append(everyField(i));
    const QByteArray bytes = GenerationStore::encodeManifest(entries);
    // Limit 0 gives an empty list and 9 is clamped to the 5 entries there are. Decoding keeps the
    // entries at the front of the list.
    for (qint64 limit : {0, 2, 5, 9}) {
        EXPECT_EQ(GenerationStore::decodeManifest(bytes, limit),
                  entries.first(std::min<qint64>(limit, 5)));
        ManifestScanner::Options o;
        o.limit = limit;
        // count reports every entry in the list, whatever the limit.
        EXPECT_EQ(ManifestScanner::scan(bytes, o)->count, 5);
    }
    // Older entries are still checked to be JSON, but not decoded.
    QByteArray oddTail = bytes;
    // The last entry's id becomes a number: still JSON, but no longer an entry. A limit of 2 never
    // decodes it, so only the unlimited call throws.
    oddTail.replace("\"ID-4\"", "4");
    EXPECT_EQ(GenerationStore::decodeManifest(oddTail, 2), entries.first(2));
    EXPECT_THROW(GenerationStore::decodeManifest(oddTail), json::DecodeError);
    // Chopping 4 bytes breaks the JSON itself. That is still checked past the limit, so even the
    // limited decode throws.
    EXPECT_THROW(GenerationStore::decodeManifest(bytes.chopped(4), 2), json::DecodeError);

    // A look at the newest entries alone stops at the limit: what follows is not read.
    ManifestScanner::Options newest;
    newest.limit = 2;
    // With checkRest off, scan reads the first two entries and stops. The truncated list with "}{"
    // appended is accepted because nothing after the limit is looked at.
    newest.checkRest = false;
    const auto first = ManifestScanner::scan(bytes.chopped(4) + "}{", newest);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entries, entries.first(2));
    EXPECT_EQ(ManifestScanner::scan(bytes, newest)->entries, entries.first(2));
}

TEST(ManifestScanner, SplitsAListOnlyBetweenItsElements) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int pieces;
        qsizetype runs;  // 0: not split
    };
    // Elements whose strings and nested values hold what separates elements at the top.
    QByteArray tricky = "[\n";
    for (int i = 0; i < 40; ++i) {
        if (i > 0) tricky += ",\n";
        // The strings in each element hold brackets, braces, commas, escaped quotes and an escaped
        // backslash just before a closing quote, and the nested values hold "]" and empty
        // containers. A splitter that counts brackets without following strings and escapes would
        // cut inside an element.
        tricky += R"({"p":"a],[b},{c,\"d\",\\","n":[1,{"x":"]"},[[],{}]],"e":"\\"})";
    }
    tricky += "\n]\n";
    const Case cases[] = {
        {"one element", "[{\"a\":1}]", 4, 1},
        {"more pieces than elements", "[1,2,3]", 8, 3},
        {"one piece", "[1,2,3]", 1, 1},
        {"white space around", " \n[ 1 , 2 ]\t\n", 2, 2},
        {"strings and nested values", tricky, 4, 4},
        {"empty list", "[]", 4, 0},
        {"empty list with spaces", "[ \n ]\n", 4, 0},
        {"not a list", R"({"a":[1,2]})", 4, 0},
        {"garbage after the list", "[1,2]x", 4, 0},
        {"unterminated string", R"([{"a":"b,c}])", 4, 0},
        {"escaped quote ends nothing", R"([{"a":"b\"}, {"c":1}])", 4, 0},
        {"unclosed nested value", "[[1,2],[3]", 4, 0},
        {"closed once too often", "[1],[2]", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runs = ManifestScanner::split(c.bytes, c.pieces);
        ASSERT_EQ(runs.has_value(), c.runs > 0);
        if (!runs) continue;
        EXPECT_EQ(runs->size(), c.runs);
        // The runs, joined by the commas between them, are the list's insides, and each is a
        // list of whole elements of its own.
        const QJsonArray whole = QJsonDocument::fromJson(c.bytes).array();
        QByteArray joined;
        qint64 count = 0;
        for (const ManifestScanner::Run& run : *runs) {
            // Run begin and end are byte offsets into bytes, with end exclusive.
            const QByteArray text = c.bytes.sliced(run.begin, run.end - run.begin);
            if (!joined.isEmpty()) joined += ',';
            joined += text;
            QJsonParseError error{};
            // A run wrapped in brackets must parse on its own and hold exactly run.count elements,
            // equal to the next elements of the whole list from position count.
            const QJsonArray part = QJsonDocument::fromJson("[" + text + "]", &error).array();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << text.constData();
            ASSERT_EQ(part.size(), run.count);
            for (qsizetype k = 0; k < part.size(); ++k) EXPECT_EQ(part[k], whole[count + k]);
            count += run.count;
        }
        EXPECT_EQ(count, whole.size());
        // Joining the runs with single commas rebuilds the span from the first run's start to the
        // last run's end. So the gaps between runs hold exactly one comma each, and the whitespace
        // belongs to the runs.
        EXPECT_EQ(joined,
                  c.bytes.sliced(runs->first().begin, runs->last().end - runs->first().begin));
    }
    // The runs of a long list are about equally long.
    const auto runs = ManifestScanner::split(tricky, 4);
    // 40 elements in 4 pieces: each run holds 9 to 11 elements.
    for (const ManifestScanner::Run& run : *runs) EXPECT_NEAR(run.count, 10, 1);
}

TEST(ManifestScanner, DecodesInPiecesWhatItDecodesWhole) {
    QList<StoredGeneration> entries;
    for (int i = 0; i < 300; ++i) entries.append(i % 3 ? sample(i) : everyField(i));
    // Texts that look like the place between two stored entries.
    entries[120].prompt = "end of one },\n    { start of the next ] [ , \"";
    entries[121].negativePrompt = "\\";
    const QByteArray stored = GenerationStore::encodeManifest(entries);
    QByteArray badLate = stored;
    // Entry 290's id becomes a number, so the list is no longer a manifest.
    badLate.replace("\"ID-290\"", "290");
    QByteArray generalLate = stored;
    // Entry 289 (a sample entry with seed 42 + 289) gets its whole number written with a fraction.
    // The first test shows the quick reader leaves that to the general reader, so the piecewise
    // scan must step aside just as the whole one does.
    generalLate.replace("\"seed\": 331", "\"seed\": 331.0");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"stored form", stored},
        {"compact", json::compactBytes(json::encode(entries))},
        {"a late entry that is no entry", badLate},
        {"a late entry for the general reader", generalLate},
        {"truncated", stored.chopped(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = ManifestScanner::scan(c.bytes);
        for (int pieces : {2, 3, 4, 7}) {
            ManifestScanner::Options options;
            options.pieces = pieces;
            const auto inPieces = ManifestScanner::scan(c.bytes, options);
            // Acceptance must match for every piece count; when the whole scan fails, nothing else
            // is compared.
            ASSERT_EQ(inPieces.has_value(), whole.has_value()) << pieces;
            if (!whole) continue;
            EXPECT_EQ(inPieces->entries, whole->entries) << pieces;
            EXPECT_EQ(inPieces->count, whole->count) << pieces;
        }
    }
    // Compares with the original list, so the whole scan itself is also checked and not only its
    // agreement with the piecewise scan.
    EXPECT_EQ(ManifestScanner::scan(stored)->entries, entries);
}

TEST(GenerationStore, ABigManifestDecodesAndFailsAsItDidWhole) {
    // Big enough to be decoded in pieces.
    QList<StoredGeneration> entries;
    // Each entry has every optional field, which makes the encoding large.
    for (int i = 0; i < 3000; ++i) entries.append(everyField(i));
    const QByteArray stored = GenerationStore::encodeManifest(entries);
    // Fails at once if the encoded list is 1 MiB or less.
    ASSERT_GT(stored.size(), 1024 * 1024);
    EXPECT_EQ(GenerationStore::decodeManifest(stored), entries);

    // A fault near the end is reported with its place, as it always was.
    for (const auto& [from, to, path] :
         {std::tuple<QByteArray, QByteArray, QString>{"\"ID-2900\"", "2900", "$[2900].id"},
          {"\"seed\": 2942", "\"seed\": \"2942\"", "$[2900].seed"}}) {
        QByteArray bytes = stored;
        bytes.replace(from, to);
        try {
            GenerationStore::decodeManifest(bytes);
            ADD_FAILURE() << "decoded " << to.constData();
        } catch (const json::DecodeError& e) {
            EXPECT_EQ(e.path(), path);
        }
    }
    // Chopping 40 bytes cuts into the last entry, so the bytes are no longer JSON.
    EXPECT_THROW(GenerationStore::decodeManifest(stored.chopped(40)), json::DecodeError);
}
