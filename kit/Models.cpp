/*
 * Implements the JSON round trip, hashing and error text for the value records. Each record's
 * fromJson reads required keys with req and optional ones with opt, toJson writes the same keys
 * back through ObjectWriter, and qHash feeds every field to hashAll in declaration order.
 * ModelCatalog looks models up and groups them for display. ProviderError builds its what() text
 * once, in its constructor. The ModelKind codec turns the text form back into the enum and throws
 * a DecodeError carrying the path for any other text.
 */
#include "Models.h"

#include <algorithm>
#include <map>

namespace kelmora {

QString toText(ModelKind kind) {
    return kind == ModelKind::cloud ? QStringLiteral("cloud") : QStringLiteral("local");
}

// The match is exact and case-sensitive, so "Cloud" or " cloud" gives nothing; the codec at the
// end of the file turns that into a DecodeError.
std::optional<ModelKind> modelKindFromText(const QString& text) {
    if (text == QLatin1String("cloud")) return ModelKind::cloud;
    if (text == QLatin1String("local")) return ModelKind::local;
    return std::nullopt;
}

// ---- ImageSize / Capabilities / ModelInfo ----------------------------------------------------

ImageSize ImageSize::fromJson(const json::Object& o) {
    // The braces fill the members in declaration order, so the req calls must stay in the order
    // label, width, height.
    return {o.req<QString>("label"), o.req<int>("width"), o.req<int>("height")};
}
QJsonObject ImageSize::toJson() const {
    return json::ObjectWriter().put("label", label).put("width", width).put("height", height);
}
size_t qHash(const ImageSize& v, size_t seed) { return hashAll(seed, v.label, v.width, v.height); }

Capabilities Capabilities::fromJson(const json::Object& o) {
    // The three flags and the size list must be present; the step bounds may be absent and then
    // stay empty.
    return {o.req<bool>("supportsNegativePrompt"), o.req<bool>("supportsGuidance"),
            o.req<bool>("supportsSeed"),           o.req<QList<ImageSize>>("sizes"),
            o.opt<int>("minSteps"),                o.opt<int>("maxSteps")};
}
QJsonObject Capabilities::toJson() const {
    return json::ObjectWriter()
        .put("supportsNegativePrompt", supportsNegativePrompt)
        .put("supportsGuidance", supportsGuidance)
        .put("supportsSeed", supportsSeed)
        .put("sizes", sizes)
        .put("minSteps", minSteps)
        .put("maxSteps", maxSteps);
}
size_t qHash(const Capabilities& v, size_t seed) {
    return hashAll(seed, v.supportsNegativePrompt, v.supportsGuidance, v.supportsSeed, v.sizes,
                   v.minSteps, v.maxSteps);
}

ModelInfo ModelInfo::fromJson(const json::Object& o) {
    // kind is read through Codec<ModelKind>, so a kind other than "cloud" or "local" fails the
    // whole model's decode at that key's path.
    return {o.req<QString>("id"),          o.req<QString>("providerID"),
            o.req<QString>("displayName"), o.req<ModelKind>("kind"),
            o.req<Capabilities>("capabilities"), o.opt<double>("approxCostPerImageUSD")};
}
QJsonObject ModelInfo::toJson() const {
    return json::ObjectWriter()
        .put("id", id)
        .put("providerID", providerID)
        .put("displayName", displayName)
        .put("kind", kind)
        .put("capabilities", capabilities)
        .put("approxCostPerImageUSD", approxCostPerImageUSD);
}
size_t qHash(const ModelInfo& v, size_t seed) {
    return hashAll(seed, v.id, v.providerID, v.displayName, v.kind, v.capabilities,
                   v.approxCostPerImageUSD);
}

// ---- ModelCatalog ----------------------------------------------------------------------------

std::optional<ModelInfo> ModelCatalog::model(const QString& id) const {
    // This is a linear scan that returns a copy; when ids repeat, the earlier catalogue entry
    // wins.
    for (const ModelInfo& m : m_models)
        if (m.id == id) return m;
    return std::nullopt;
}

QList<ModelCatalog::Group> ModelCatalog::grouped() const {
    // QString's operator< compares UTF-16 code units: plain character-code order.
    std::map<QString, QList<ModelInfo>> groups;
    // std::map keeps providers in ascending key order, and append keeps catalogue order within
    // each provider. That order is what the stable sort preserves for equal display names. For
    // example, providers "b" and "A" come out as "A" then "b", because 'A' (65) sorts before 'b'
    // (98).
    for (const ModelInfo& m : m_models) groups[m.providerID].append(m);
    QList<Group> out;
    for (auto& [provider, models] : groups) {
        std::stable_sort(models.begin(), models.end(), [](const ModelInfo& a, const ModelInfo& b) {
            return a.displayName < b.displayName;
        });
        out.append({provider, models});
    }
    return out;
}

// ---- LoRARef / GenerationRequest / GeneratedImage ---------------------------------------------

LoRARef LoRARef::fromJson(const json::Object& o) {
    return {o.req<QString>("file"), o.req<double>("weight")};
}
QJsonObject LoRARef::toJson() const {
    return json::ObjectWriter().put("file", file).put("weight", weight);
}
size_t qHash(const LoRARef& v, size_t seed) { return hashAll(seed, v.file, v.weight); }

// Only modelID, prompt, width, height, project and autoDetail are read with req. Because of that,
// the struct's 1024 defaults for width and height apply only to requests built in code, not to
// decoded ones.
GenerationRequest GenerationRequest::fromJson(const json::Object& o) {
    GenerationRequest r;
    r.modelID = o.req<QString>("modelID");
    r.prompt = o.req<QString>("prompt");
    r.negativePrompt = o.opt<QString>("negativePrompt");
    r.width = o.req<int>("width");
    r.height = o.req<int>("height");
    r.steps = o.opt<int>("steps");
    r.guidance = o.opt<double>("guidance");
    r.seed = o.opt<qint64>("seed");
    r.project = o.req<QString>("project");
    r.initImagePath = o.opt<QString>("initImagePath");
    r.strength = o.opt<double>("strength");
    r.loras = o.opt<QList<LoRARef>>("loras");
    r.scheduler = o.opt<QString>("scheduler");
    r.dtSampler = o.opt<int>("dtSampler");
    r.autoDetail = o.req<bool>("autoDetail");
    return r;
}
QJsonObject GenerationRequest::toJson() const {
    return json::ObjectWriter()
        .put("modelID", modelID)
        .put("prompt", prompt)
        .put("negativePrompt", negativePrompt)
        .put("width", width)
        .put("height", height)
        .put("steps", steps)
        .put("guidance", guidance)
        .put("seed", seed)
        .put("project", project)
        .put("initImagePath", initImagePath)
        .put("strength", strength)
        .put("loras", loras)
        .put("scheduler", scheduler)
        .put("dtSampler", dtSampler)
        .put("autoDetail", autoDetail);
}
size_t qHash(const GenerationRequest& v, size_t seed) {
    return hashAll(seed, v.modelID, v.prompt, v.negativePrompt, v.width, v.height, v.steps,
                   v.guidance, v.seed, v.project, v.initImagePath, v.strength, v.loras,
                   v.scheduler, v.dtSampler, v.autoDetail);
}

GeneratedImage GeneratedImage::fromJson(const json::Object& o) {
    // Aggregate initialisation again, so these calls must follow the member order: data, modelID,
    // providerID, seed, costUSD, elapsed, createdAt, request, engineFile.
    return {o.req<QByteArray>("data"),  o.req<QString>("modelID"),
            o.req<QString>("providerID"), o.req<qint64>("seed"),
            o.opt<double>("costUSD"),   o.req<double>("elapsed"),
            o.req<QDateTime>("createdAt"), o.req<GenerationRequest>("request"),
            o.opt<QString>("engineFile")};
}
QJsonObject GeneratedImage::toJson() const {
    return json::ObjectWriter()
        .put("data", data)
        .put("modelID", modelID)
        .put("providerID", providerID)
        .put("seed", seed)
        .put("costUSD", costUSD)
        .put("elapsed", elapsed)
        .put("createdAt", createdAt)
        .put("request", request)
        .put("engineFile", engineFile);
}
size_t qHash(const GeneratedImage& v, size_t seed) {
    return hashAll(seed, v.data, v.modelID, v.providerID, v.seed, v.costUSD, v.elapsed,
                   v.createdAt, v.request, v.engineFile);
}

// ---- ProviderError ---------------------------------------------------------------------------

ProviderError::ProviderError(Kind kind, QString text, int status, std::optional<double> retryAfter)
    : m_kind(kind), m_text(std::move(text)), m_status(status), m_retryAfter(retryAfter) {
    // The array is indexed by int(kind), so it must list the names in the same order as the Kind
    // enum, one for each kind.
    static const char* names[] = {"missingAPIKey", "invalidAPIKey", "rateLimited", "contentRejected",
                                  "server",        "network",       "unsupported"};
    m_what = std::string("ProviderError.") + names[int(kind)];
    // A zero status is left out, and empty text drops the colon part. For example, server(503,
    // "busy") gives "ProviderError.server 503: busy", while network("") gives
    // "ProviderError.network".
    if (m_status) m_what += " " + std::to_string(m_status);
    if (!m_text.isEmpty()) m_what += ": " + m_text.toStdString();
}

ProviderError ProviderError::missingAPIKey(QString p) { return {Kind::missingAPIKey, p, 0, {}}; }
ProviderError ProviderError::invalidAPIKey(QString p) { return {Kind::invalidAPIKey, p, 0, {}}; }
ProviderError ProviderError::rateLimited(std::optional<double> retryAfter) {
    // A rate limit carries no text and status 0, so its what() is just "ProviderError.rateLimited"
    // whatever retryAfter holds.
    return {Kind::rateLimited, {}, 0, retryAfter};
}
ProviderError ProviderError::contentRejected(QString r) { return {Kind::contentRejected, r, 0, {}}; }
ProviderError ProviderError::server(int status, QString m) { return {Kind::server, m, status, {}}; }
ProviderError ProviderError::network(QString m) { return {Kind::network, m, 0, {}}; }
ProviderError ProviderError::unsupported(QString c) { return {Kind::unsupported, c, 0, {}}; }

size_t qHash(const ProviderError& v, size_t seed) {
    // The kind is hashed as its int value. These are the same four fields operator== compares; the
    // derived m_what text is not included.
    return hashAll(seed, int(v.kind()), v.text(), v.status(), v.retryAfter());
}

}  // namespace kelmora

namespace kelmora::json {
ModelKind Codec<ModelKind>::decode(const QJsonValue& v, const QString& path) {
    // Decoding as a string first means a value that is not a string fails with the string codec's
    // error at this same path, before the kind is looked at.
    const QString text = Codec<QString>::decode(v, path);
    if (auto kind = modelKindFromText(text)) return *kind;
    throw DecodeError(path, QStringLiteral("unknown model kind \"%1\"").arg(text));
}
}  // namespace kelmora::json
