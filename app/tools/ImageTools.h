#pragma once
// What the window's image tools do between the menu entry and the toast, without the window:
// the fast "Remove background", the social export and the composite step of "Replace
// background…" run the on-device vision off the main thread, write the derived file into the
// folder of the image they worked on, and hand back what to record and what to say. The AI
// cut-out's reply is turned into the same kind of outcome.
//
// Derived files belong to the source image's project: a tool that finishes after the user
// switched projects still records its file beside its source
// (StudioModel::registerDerived(project, ...)), never in the project selected by then.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "SmartCrop.h"

namespace kelmora {

class StudioModel;
struct StoredGeneration;
struct CutoutResult;

// The history image a tool works on: its file, its project and the size its entry records.
struct ToolSource {
    QString path;
    QString project;
    int width = 0;
    int height = 0;
    bool operator==(const ToolSource&) const = default;
};
size_t qHash(const ToolSource& v, size_t seed = 0);

// A file a tool wrote, to be recorded with
// StudioModel::registerDerived(project, file, width, height, label).
struct DerivedImage {
    QString project;
    QString file;  // a bare name in the project's folder
    int width = 0;
    int height = 0;
    QString label;
    bool operator==(const DerivedImage&) const = default;
};
size_t qHash(const DerivedImage& v, size_t seed = 0);

// How one tool run ended: the image to record (none when the run failed) and the toast.
struct ToolOutcome {
    std::optional<DerivedImage> image;
    QString message;
    bool operator==(const ToolOutcome&) const = default;
};
size_t qHash(const ToolOutcome& v, size_t seed = 0);

// The brand settings the social export reads: "brand_logo" (a path; empty means no logo) and
// "brand_corner" ("tr" unless set).
struct BrandSettings {
    std::optional<QString> logoPath;
    QString corner = QStringLiteral("tr");
    bool operator==(const BrandSettings&) const = default;
    static BrandSettings load();
};
size_t qHash(const BrandSettings& v, size_t seed = 0);

class ImageTools {
public:
    ImageTools() = delete;

    // The tool source of a history entry; nothing when its file name would leave its project.
    static std::optional<ToolSource> source(const StudioModel& model, const StoredGeneration& item);

    // ---- Remove background: Fast (instant) ----
    static QString removingText();  // the toast at the start
    // Cuts the subject out and writes "nobg_" + 6 characters + ".png" beside the source,
    // recorded with the source's size as "No background". Blocking; any thread.
    static ToolOutcome removeBackground(const ToolSource& source);
    // The same on the worker pool, awaited by the caller (the main thread stays free).
    static QCoro::Task<ToolOutcome> removeBackgroundLater(ToolSource source);

    // ---- Remove background: AI (best edges) ----
    static QString removingAIText();
    // The engine's reply as an outcome: its file (already checked to be a bare name) in the
    // source's project, at the size the engine reported.
    static ToolOutcome aiCutoutOutcome(const ToolSource& source, const CutoutResult& result);

    // ---- Export for social ----
    static QString exportingText(const SmartCrop::Preset& preset);  // "Exporting W×H…"
    // One outcome per preset, in the given order. The source is decoded, and its saliency
    // found, once for all of them ("All sizes" exports four). Blocking; any thread.
    static QList<ToolOutcome> exportSocial(const ToolSource& source,
                                           const QList<SmartCrop::Preset>& presets,
                                           const BrandSettings& brand);
    static QCoro::Task<QList<ToolOutcome>> exportSocialLater(ToolSource source,
                                                             QList<SmartCrop::Preset> presets,
                                                             BrandSettings brand);

    // ---- Replace background: the composite after the scene was generated ----
    // The source's subject over the scene, at the source's size, written as "bg_" + 6
    // characters + ".png" beside the source and recorded as "Replaced background: " + prompt.
    static ToolOutcome compositeBackground(const ToolSource& source, const QString& scenePath,
                                           const QString& prompt);
    static QCoro::Task<ToolOutcome> compositeBackgroundLater(ToolSource source, QString scenePath,
                                                             QString prompt);

    // ---- Recording ----
    // Records the outcome's image in its project (when it has one) and gives the toast to
    // show: the outcome's own, or, when the project's list could not take the entry, where the
    // written file is.
    static QCoro::Task<QString> record(std::shared_ptr<StudioModel> model, ToolOutcome outcome);
    // "Saved “nobg_1A2B3C.png” in the project's folder, but couldn't add it to the gallery."
    static QString notListedText(const QString& file);

    // ---- Derived files ----
    // prefix + the first `suffixLength` characters of a new UUID (upper case) + ".png".
    static QString derivedName(const QString& prefix, int suffixLength);
    // "social_" + w + "x" + h + "_" + 4 characters + ".png".
    static QString socialName(int w, int h);

    using NameMaker = std::function<QString()>;
    struct Written {
        std::optional<QString> file;  // the name used, when written
        QString error;                // why not, when not
    };
    // Writes the bytes into `folder` under the first name from `makeName` that is not taken
    // there yet. An existing file is never replaced, even by a tool writing at the same
    // moment; a failed write leaves no partial file behind.
    static Written writeNew(const QString& folder, const NameMaker& makeName,
                            const QByteArray& bytes);

    // Names tried before writeNew gives up (every one already taken).
    static constexpr int kNameAttempts = 64;
};

}  // namespace kelmora
