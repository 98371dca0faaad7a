// Case files: what decodes (all or nothing), what a case may hold, what is written back, and the
// kit a case is shown as.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "app/home/CustomCase.h"

using namespace kelmora;

namespace {

// A complete case with every optional present.
QJsonObject fullCase() {
    return QJsonObject{
        {"id", "custom-ABC123"},
        {"title", "Night portraits"},
        {"modelCkpt", "juggernaut_xl_ragnarok_q6p_q8p.ckpt"},
        {"fastTier", "fast"},
        {"photoreal", true},
        {"steps", 8},
        {"guidance", 5.5},
        {"template", "portrait at night"},
        {"workspace", "photo"},
        {"negative", "blurry"},
        {"width", 832},
        {"height", 1216},
        {"loras", QJsonArray{QJsonObject{{"file", "film_grain.safetensors"}, {"weight", 0.7}}}},
    };
}

QByteArray file(const QJsonArray& cases) {
    return QJsonDocument(cases).toJson(QJsonDocument::Compact);
}

QByteArray withChange(const QString& key, const QJsonValue& value) {
    QJsonObject o = fullCase();
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return file({o});
}

bool decodes(const QByteArray& bytes) {
    try {
        CaseFile::decode(bytes);
        return true;
    } catch (const json::DecodeError&) {
        return false;
    }
}

}  // namespace

// The JSON key "template" is read into templateText, and the one lora entry becomes a LoRARef that
// is compared by file and by weight.
TEST(CaseFile, DecodesACompleteCase) {
    const QList<CustomCase> cases = CaseFile::decode(file({fullCase()}));
    ASSERT_EQ(cases.size(), 1);
    const CustomCase& c = cases[0];
    EXPECT_EQ(c.id, "custom-ABC123");
    EXPECT_EQ(c.title, "Night portraits");
    EXPECT_EQ(c.modelCkpt, "juggernaut_xl_ragnarok_q6p_q8p.ckpt");
    EXPECT_EQ(c.fastTier, "fast");
    EXPECT_TRUE(c.photoreal);
    EXPECT_EQ(c.steps, 8);
    EXPECT_EQ(c.guidance, 5.5);
    EXPECT_EQ(c.templateText, "portrait at night");
    EXPECT_EQ(c.workspace, "photo");
    EXPECT_EQ(c.negative, "blurry");
    EXPECT_EQ(c.width, 832);
    EXPECT_EQ(c.height, 1216);
    EXPECT_EQ(c.loras, (QList<LoRARef>{{"film_grain.safetensors", 0.7}}));
}

// Each row must make decode throw rather than return a shorter list. The last two rows put one bad
// element between good ones and still expect the whole file to be refused.
TEST(CaseFile, MalformedFilesAreRejectedWhole) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // This copy differs from fullCase only by the missing template key, so it is bad for exactly
    // one reason.
    QJsonObject bad = fullCase();
    bad.remove("template");
    // A null value for a required key counts as missing. Integers must be whole numbers, so 8.5
    // fails for steps and 512.5 fails for width. Text never stands in for a number or a bool, so
    // "8", "6" and "true" all fail.
    const QList<Case> table = {
        {"missing id", withChange("id", QJsonValue::Undefined)},
        {"missing title", withChange("title", QJsonValue::Undefined)},
        {"missing modelCkpt", withChange("modelCkpt", QJsonValue::Undefined)},
        {"missing photoreal", withChange("photoreal", QJsonValue::Undefined)},
        {"missing steps", withChange("steps", QJsonValue::Undefined)},
        {"missing guidance", withChange("guidance", QJsonValue::Undefined)},
        {"missing template", withChange("template", QJsonValue::Undefined)},
        {"null required key", withChange("template", QJsonValue::Null)},
        {"steps with a fraction", withChange("steps", 8.5)},
        {"steps as text", withChange("steps", "8")},
        {"width with a fraction", withChange("width", 512.5)},
        {"guidance as text", withChange("guidance", "6")},
        {"photoreal as text", withChange("photoreal", "true")},
        {"lora without weight",
         withChange("loras", QJsonArray{QJsonObject{{"file", "a.safetensors"}}})},
        {"top level is an object", QJsonDocument(fullCase()).toJson()},
        {"top level is null", "null"},
        {"not JSON", "[{"},
        {"one bad element among good ones", file({fullCase(), bad, fullCase()})},
        {"an element that is not an object", file({fullCase(), 3})},
    };
    // SCOPED_TRACE puts the row name on any failure, because every row runs through the same
    // EXPECT.
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodes(c.bytes));
    }
}

// fastTier, workspace, width, height and loras may be left out, and negative may also be null.
// Unknown keys such as rating, or a nested author object, are read past without error.
TEST(CaseFile, OptionalsMayBeMissingOrNullAndExtraKeysAreIgnored) {
    QJsonObject o = fullCase();
    for (const char* key : {"fastTier", "workspace", "width", "height", "loras"}) o.remove(key);
    o.insert("negative", QJsonValue::Null);
    o.insert("rating", 5);
    o.insert("author", QJsonObject{{"name", "someone"}});
    const QList<CustomCase> cases = CaseFile::decode(file({o}));
    ASSERT_EQ(cases.size(), 1);
    EXPECT_EQ(cases[0].fastTier, std::nullopt);
    EXPECT_EQ(cases[0].negative, std::nullopt);
    EXPECT_EQ(cases[0].width, std::nullopt);
    EXPECT_EQ(cases[0].loras, std::nullopt);

    // Written back: neither the unknown keys nor the null.
    const QByteArray out = CaseFile::encode(cases);
    // The keys are compared as a set, so their order in the output does not matter. Only the seven
    // required keys remain, because every optional decoded to nullopt.
    const QJsonObject written = QJsonDocument::fromJson(out).array().at(0).toObject();
    const QStringList keys = written.keys();
    EXPECT_EQ(
        QSet<QString>(keys.cbegin(), keys.cend()),
        (QSet<QString>{"id", "title", "modelCkpt", "photoreal", "steps", "guidance", "template"}));
    // No literal null appears anywhere in the output, so an absent optional is left out rather
    // than written as null.
    EXPECT_FALSE(out.contains("null"));
    // An empty array is a valid file with zero cases, not an error.
    EXPECT_EQ(CaseFile::decode("[]"), QList<CustomCase>{});
}

// Encoding is compact, with no line breaks and no space after a colon, and decoding that output
// gives back equal cases.
TEST(CaseFile, EncodesCompactlyAndReadsBackTheSame) {
    const QList<CustomCase> cases = CaseFile::decode(file({fullCase(), fullCase()}));
    const QByteArray out = CaseFile::encode(cases);
    EXPECT_FALSE(out.contains('\n'));
    EXPECT_FALSE(out.contains(": "));
    EXPECT_EQ(CaseFile::decode(out), cases);

    // A default CustomCase still writes all seven required keys, filled with zero, false or empty
    // strings, and it writes no optional key. The expected bytes list the keys in alphabetical
    // order, so this comparison depends on that order.
    CustomCase bare;
    bare.id = "c1";
    bare.title = "Bare";
    EXPECT_EQ(CaseFile::encode({bare}),
              R"([{"guidance":0,"id":"c1","modelCkpt":"","photoreal":false,"steps":0,)"
              R"("template":"","title":"Bare"}])");
}

// A name that fails its rule costs only its own element, unlike the structural errors above:
// decode keeps the other elements and reports how many it dropped through the refused
// out-parameter.
TEST(CaseFile, OnlyNamesThatCouldEscapeAreRefusedAndOnlyTheirOwnCase) {
    struct Case {
        const char* name;
        const char* key;
        QJsonValue value;
        bool accepted;
    };
    auto loras = [](const QString& file, double weight) {
        return QJsonArray{QJsonObject{{"file", file}, {"weight", weight}}};
    };
    // A modelCkpt may be empty, may be a bare id with no spaces such as z-image-turbo, or may
    // contain spaces if it has an extension. It is refused if it has a path separator, a leading
    // dash or dot, a control character, or 300-plus characters. Steps, guidance, sizes, lora
    // weights, tier and workspace are accepted here at any value, for example -1 steps or the tier
    // warp.
    const QList<Case> table = {
        {"no model", "modelCkpt", "", true},
        {"engine model id", "modelCkpt", "z-image-turbo", true},
        {"file name with spaces", "modelCkpt", "My Model v2.safetensors", true},
        {"upper-case extension", "modelCkpt", "Model.CKPT", true},
        {"parent folder", "modelCkpt", "../../models/evil.ckpt", false},
        {"absolute path", "modelCkpt", "/etc/passwd", false},
        {"subfolder", "modelCkpt", "sub/model.ckpt", false},
        {"backslash", "modelCkpt", "..\\model.ckpt", false},
        {"name without extension, with spaces", "modelCkpt", "my model", false},
        {"leading dash", "modelCkpt", "-rf.ckpt", false},
        {"hidden file", "modelCkpt", ".model.ckpt", false},
        {"control character", "modelCkpt", "model\n.ckpt", false},
        {"overlong", "modelCkpt", QString(300, 'a') + ".ckpt", false},
        {"lora file", "loras", loras("detail.safetensors", 1.5), true},
        {"lora in a folder", "loras", loras("../detail.safetensors", 1), false},
        {"lora without extension", "loras", loras("detail", 1), false},
        {"strong lora weight", "loras", loras("detail.safetensors", 2.5), true},
        {"negative lora weight", "loras", loras("detail.safetensors", -0.5), true},
        {"no loras", "loras", QJsonArray{}, true},
        {"workspace persona", "workspace", "persona", true},
        {"workspace video", "workspace", "video", true},
        {"workspace logo", "workspace", "logo", true},
        {"tier turbo", "fastTier", "turbo", true},
        {"another tier", "fastTier", "warp", true},
        {"60 steps", "steps", 60, true},
        {"negative steps", "steps", -1, true},
        {"strong guidance", "guidance", 12.5, true},
        {"width 0", "width", 0, true},
        {"wide", "width", 4096, true},
        {"small", "height", 64, true},
        {"id with a slash", "id", "a/b", false},
        {"empty id", "id", "", false},
        {"built-in style id", "id", "fc-rush", true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // The case in question between two good ones: only it may go.
        QJsonObject before = fullCase();
        before.insert("id", "custom-BEFORE");
        QJsonObject after = fullCase();
        after.insert("id", "custom-AFTER");
        QJsonObject middle = fullCase();
        middle.insert(c.key, c.value);
        // The count starts at -1, so the check of 0 for accepted rows shows that decode really
        // wrote the count.
        qsizetype refused = -1;
        const QList<CustomCase> read =
            CaseFile::decode(file({before, middle, after}), CaseRules::maxFileBytes, &refused);
        EXPECT_EQ(read.size(), c.accepted ? 3 : 2);
        EXPECT_EQ(refused, c.accepted ? 0 : 1);
        // This is an ASSERT because first() and last() below need at least the two good cases.
        ASSERT_GE(read.size(), 2);
        // The surviving cases keep their file order.
        EXPECT_EQ(read.first().id, "custom-BEFORE");
        EXPECT_EQ(read.last().id, "custom-AFTER");
    }
}

// Trailing spaces are still valid JSON, so only the byte count decides here. If maxFileBytes were
// 1048576 and the encoded case n bytes, 1048576 - n spaces are appended, and one more space makes
// decode through decodes() throw.
TEST(CaseFile, FilesOverOneMebibyteAreRefused) {
    const QByteArray one = file({fullCase()});
    QByteArray atLimit = one;
    atLimit.append(QByteArray(CaseRules::maxFileBytes - one.size(), ' '));
    ASSERT_EQ(atLimit.size(), CaseRules::maxFileBytes);
    EXPECT_TRUE(decodes(atLimit));
    EXPECT_FALSE(decodes(atLimit + ' '));
    // The user's own file may be read without the limit.
    EXPECT_EQ(CaseFile::decode(atLimit + ' ', std::nullopt).size(), 1);
}

// The subtitle joins these parts with " · ": the checkpoint name without its extension, the step
// count, the tier, and photoreal. Fields that are absent fall back to 0, an empty string, an empty
// list, or the workspace photo.
TEST(KitFromCase, SubtitleAndDefaults) {
    CustomCase c;
    c.id = "custom-1";
    c.title = "Mine";
    c.modelCkpt = "juggernaut_xl_ragnarok_q6p_q8p.ckpt";
    c.steps = 8;
    c.fastTier = "fast";
    c.photoreal = true;
    c.guidance = 5;
    c.templateText = "a prompt";
    const SetupKit kit = kitFrom(c);
    EXPECT_EQ(kit.subtitle, "juggernaut_xl_ragnarok_q6p_q8p · 8 steps · fast · photoreal");
    EXPECT_EQ(kit.id, "custom-1");
    EXPECT_EQ(kit.title, "Mine");
    EXPECT_EQ(kit.icon, "star.square");
    EXPECT_EQ(kit.sizeNote, "custom");
    EXPECT_EQ(kit.modelCkpt, c.modelCkpt);
    EXPECT_EQ(kit.fastTier, "fast");
    EXPECT_TRUE(kit.photoreal);
    EXPECT_EQ(kit.steps, 8);
    EXPECT_EQ(kit.guidance, 5);
    EXPECT_EQ(kit.templateText, "a prompt");
    EXPECT_EQ(kit.negative, "");
    EXPECT_EQ(kit.width, 0);
    EXPECT_EQ(kit.height, 0);
    EXPECT_TRUE(kit.loras.isEmpty());
    EXPECT_EQ(kit.workspace, "photo");

    // A case with nothing set still keeps the leading separator after its empty model name,
    // followed by default.
    CustomCase empty;
    empty.id = "e";
    EXPECT_EQ(kitFrom(empty).subtitle, " · default");

    CustomCase full = CaseFile::decode(file({fullCase()})).at(0);
    full.workspace = "audio";
    // a.ckpt.ckpt shows as a, so more than one trailing .ckpt is cut off. The workspace audio
    // passes through to the kit unchanged.
    full.modelCkpt = "a.ckpt.ckpt";
    const SetupKit fullKit = kitFrom(full);
    EXPECT_EQ(fullKit.subtitle, "a · 8 steps · fast · photoreal");
    EXPECT_EQ(fullKit.negative, "blurry");
    EXPECT_EQ(fullKit.width, 832);
    EXPECT_EQ(fullKit.height, 1216);
    EXPECT_EQ(fullKit.loras.size(), 1);
    EXPECT_EQ(fullKit.workspace, "audio");
}
