#include "CustomCase.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "kit/FileNaming.h"

namespace kelmora {

namespace CaseRules {

namespace {

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

bool matchesPlainName(const QString& text, int maxLength) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return !text.isEmpty() && text.size() <= maxLength && plain.match(text).hasMatch() &&
           !text.contains(QLatin1String(".."));
}

}  // namespace

bool isModelFileName(const QString& name) {
    static const QStringList extensions = {QStringLiteral(".ckpt"), QStringLiteral(".safetensors"),
                                           QStringLiteral(".pt"), QStringLiteral(".pth"),
                                           QStringLiteral(".bin")};
    if (!FileNaming::isBareName(name) || name.size() > 255 || hasControlCharacter(name))
        return false;
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-'))) return false;
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString& ext) {
        return name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive);
    });
}

bool isModelID(const QString& name) {
    return matchesPlainName(name, 128);
}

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

}  // namespace CaseRules

namespace {

void require(bool ok, const json::Object& o, const char* key, const char* problem) {
    if (!ok) throw json::DecodeError(o.childPath(QLatin1String(key)), QLatin1String(problem));
}

bool isSide(const std::optional<int>& side) {
    return !side || *side == 0 || (*side >= CaseRules::minSide && *side <= CaseRules::maxSide);
}

}  // namespace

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

    require(CaseRules::isCaseID(c.id), o, "id", "not a case id");
    require(CaseRules::isCheckpointName(c.modelCkpt), o, "modelCkpt", "not a model name");
    require(!c.fastTier || CaseRules::isSpeedTier(*c.fastTier), o, "fastTier", "not a speed tier");
    require(c.steps >= 0 && c.steps <= CaseRules::maxSteps, o, "steps", "out of range");
    require(std::isfinite(c.guidance) && c.guidance >= 0 && c.guidance <= CaseRules::maxGuidance, o,
            "guidance", "out of range");
    require(!c.workspace || CaseRules::isWorkspace(*c.workspace), o, "workspace",
            "not a workspace");
    require(isSide(c.width), o, "width", "out of range");
    require(isSide(c.height), o, "height", "out of range");
    if (c.loras) {
        for (qsizetype i = 0; i < c.loras->size(); ++i) {
            const LoRARef& lora = c.loras->at(i);
            const QString path = o.childPath(QStringLiteral("loras[%1]").arg(i));
            if (!CaseRules::isModelFileName(lora.file))
                throw json::DecodeError(path + QStringLiteral(".file"),
                                        QStringLiteral("not a model file name"));
            if (!(lora.weight >= 0 && lora.weight <= CaseRules::maxLoraWeight))
                throw json::DecodeError(path + QStringLiteral(".weight"),
                                        QStringLiteral("out of range"));
        }
    }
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

size_t qHash(const CustomCase& v, size_t seed) {
    return hashAll(seed, v.id, v.title, v.modelCkpt, v.fastTier, v.photoreal, v.steps, v.guidance,
                   v.templateText, v.workspace, v.negative, v.width, v.height, v.loras);
}

namespace CaseFile {

QList<CustomCase> decode(const QByteArray& bytes, std::optional<qint64> maxBytes) {
    if (maxBytes && bytes.size() > *maxBytes)
        throw json::DecodeError(QStringLiteral("$"), QStringLiteral("file too large"));
    return json::decode<QList<CustomCase>>(bytes);
}

QByteArray encode(const QList<CustomCase>& cases) {
    return json::compactBytes(json::encode(cases));
}

}  // namespace CaseFile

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
    kit.negative = c.negative.value_or(QString());
    kit.width = c.width.value_or(0);
    kit.height = c.height.value_or(0);
    kit.loras = c.loras.value_or(QList<LoRARef>());
    kit.workspace = c.workspace.value_or(QStringLiteral("photo"));
    return kit;
}

}  // namespace kelmora
