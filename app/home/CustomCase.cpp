/*
 * Keeps rules for which saved or featured cases are accepted, converts them to and from JSON, and
 * reads and writes the cases file. CaseRules checks ids, checkpoint names and LoRA file names.
 * CaseFile::decode applies those checks after parsing and drops each case that fails, counting the
 * drops. kitFrom turns an accepted case into the SetupKit that the gallery applies, filling
 * defaults for fields left unset.
 */
#include "CustomCase.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "kit/FileNaming.h"

namespace kelmora {

namespace CaseRules {

namespace {

// Both control and format characters count, so invisible format marks are refused along with line
// breaks and the like.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

bool matchesPlainName(const QString& text, int maxLength) {
    // The first character must be a letter or digit, and the rest letters, digits, ".", "_" or
    // "-". "a..b" passes the pattern but is refused by the ".." check, and "-x" fails the pattern.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return !text.isEmpty() && text.size() <= maxLength && plain.match(text).hasMatch() &&
           !text.contains(QLatin1String(".."));
}

}  // namespace

bool isModelFileName(const QString& name) {
    static const QStringList extensions = {QStringLiteral(".ckpt"), QStringLiteral(".safetensors"),
                                           QStringLiteral(".pt"), QStringLiteral(".pth"),
                                           QStringLiteral(".bin")};
    // The name must pass FileNaming::isBareName and be at most 255 characters.
    if (!FileNaming::isBareName(name) || name.size() > 255 || hasControlCharacter(name))
        return false;
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) return false;
    // The extension check ignores case, so "A.CKPT" is accepted. It also needs at least one
    // character before the extension.
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString& ext) {
        return name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive);
    });
}

bool isModelID(const QString& name) {
    return matchesPlainName(name, 128);
}

// An empty checkpoint is accepted. Otherwise the name must be either a model file name or a plain
// model id of up to 128 characters.
bool isCheckpointName(const QString& name) {
    return name.isEmpty() || isModelFileName(name) || isModelID(name);
}

bool isCaseID(const QString& id) {
    return matchesPlainName(id, 64);
}

bool isWorkspace(const QString& workspace) {
    return workspace == QLatin1String("photo") || workspace == QLatin1String("video") ||
           workspace == QLatin1String("audio") || workspace == QLatin1String("persona");
}

bool isSpeedTier(const QString& tier) {
    return tier == QLatin1String("fast") || tier == QLatin1String("turbo");
}

// The checks run in this order: id, checkpoint, then LoRA files. Only the first failure is
// reported. Cases with no LoRAs skip that check, and the title and template are not checked.
std::optional<QString> refusal(const CustomCase& c) {
    if (!isCaseID(c.id)) return QStringLiteral("id: not a case id");
    if (!isCheckpointName(c.modelCkpt)) return QStringLiteral("modelCkpt: not a model name");
    if (c.loras)
        for (const LoRARef& lora : *c.loras)
            if (!isModelFileName(lora.file))
                return QStringLiteral("loras: not a model file name");
    return std::nullopt;
}

}  // namespace CaseRules

// Keys read with req are the required ones; those read with opt stay empty when absent.
CustomCase CustomCase::fromJson(const json::Object& o) {
    CustomCase c;
    c.id = o.req<QString>(QStringLiteral("id"));
    c.title = o.req<QString>(QStringLiteral("title"));
    c.modelCkpt = o.req<QString>(QStringLiteral("modelCkpt"));
    c.fastTier = o.opt<QString>(QStringLiteral("fastTier"));
    c.photoreal = o.req<bool>(QStringLiteral("photoreal"));
    c.steps = o.req<int>(QStringLiteral("steps"));
    c.guidance = o.req<double>(QStringLiteral("guidance"));
    c.templateText = o.req<QString>(QStringLiteral("template"));
    c.workspace = o.opt<QString>(QStringLiteral("workspace"));
    c.negative = o.opt<QString>(QStringLiteral("negative"));
    c.width = o.opt<int>(QStringLiteral("width"));
    c.height = o.opt<int>(QStringLiteral("height"));
    c.loras = o.opt<QList<LoRARef>>(QStringLiteral("loras"));
    return c;
}

QJsonObject CustomCase::toJson() const {
    return json::ObjectWriter()
        .put(QStringLiteral("id"), id)
        .put(QStringLiteral("title"), title)
        .put(QStringLiteral("modelCkpt"), modelCkpt)
        .put(QStringLiteral("fastTier"), fastTier)
        .put(QStringLiteral("photoreal"), photoreal)
        .put(QStringLiteral("steps"), steps)
        .put(QStringLiteral("guidance"), guidance)
        .put(QStringLiteral("template"), templateText)
        .put(QStringLiteral("workspace"), workspace)
        .put(QStringLiteral("negative"), negative)
        .put(QStringLiteral("width"), width)
        .put(QStringLiteral("height"), height)
        .put(QStringLiteral("loras"), loras);
}

// The hash covers every field that the JSON reads and writes.
size_t qHash(const CustomCase& v, size_t seed) {
    return hashAll(seed, v.id, v.title, v.modelCkpt, v.fastTier, v.photoreal, v.steps, v.guidance,
                   v.templateText, v.workspace, v.negative, v.width, v.height, v.loras);
}

namespace CaseFile {

QList<CustomCase> decode(const QByteArray& bytes, std::optional<qint64> maxBytes,
                         qsizetype* refused) {
    // The size is checked before any parsing. Example: with maxBytes 1000, a 1001-byte file throws
    // at "$"; with no maxBytes there is no limit.
    if (maxBytes && bytes.size() > *maxBytes)
        throw json::DecodeError(QStringLiteral("$"), QStringLiteral("file too large"));
    QList<CustomCase> cases = json::decode<QList<CustomCase>>(bytes);
    // A case whose names could reach a folder or the engine unsafely goes; its neighbours stay.
    const qsizetype before = cases.size();
    cases.removeIf([](const CustomCase& c) { return CaseRules::refusal(c).has_value(); });
    // Example: 5 parsed cases with 2 refused returns 3 and stores 2. A null pointer skips the
    // count.
    if (refused) *refused = before - cases.size();
    return cases;
}

QByteArray encode(const QList<CustomCase>& cases) {
    return json::compactBytes(json::encode(cases));
}

}  // namespace CaseFile

// Example: "sdxl.ckpt" with steps 0, fastTier "turbo" and photoreal set gives the subtitle "sdxl ·
// default · turbo · photoreal".
SetupKit kitFrom(const CustomCase& c) {
    SetupKit kit;
    kit.id = c.id;
    kit.title = c.title;
    QString subtitle = QString(c.modelCkpt).remove(QStringLiteral(".ckpt"));
    subtitle += QStringLiteral(" · ");
    subtitle += c.steps < 1 ? QStringLiteral("default") : QStringLiteral("%1 steps").arg(c.steps);
    if (c.fastTier) subtitle += QStringLiteral(" · ") + *c.fastTier;
    if (c.photoreal) subtitle += QStringLiteral(" · photoreal");
    kit.subtitle = subtitle;
    kit.icon = QStringLiteral("star.square");
    kit.modelCkpt = c.modelCkpt;
    kit.fastTier = c.fastTier;
    kit.photoreal = c.photoreal;
    kit.steps = c.steps;
    kit.guidance = c.guidance;
    kit.sizeNote = QStringLiteral("custom");
    kit.templateText = c.templateText;
    // Unset optional fields become empty text, 0 × 0 size, no LoRAs and the "photo" workspace.
    kit.negative = c.negative.value_or(QString());
    kit.width = c.width.value_or(0);
    kit.height = c.height.value_or(0);
    kit.loras = c.loras.value_or(QList<LoRARef>());
    kit.workspace = c.workspace.value_or(QStringLiteral("photo"));
    return kit;
}

}  // namespace kelmora
