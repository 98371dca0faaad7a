#pragma once
// Records of the image tools and the logo studio: the engine's logo styles, wordmark fonts and
// rendered logos, and what an AI cut-out and a logo run hand back.

#include <QList>
#include <QString>
#include <optional>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

// A logo style the engine renders ("crystal", "neon", …).
struct LogoStyle {
    QString id;
    QString label;

    bool operator==(const LogoStyle&) const = default;
    static LogoStyle fromJson(const json::Object& o) {
        return {o.req<QString>("id"), o.req<QString>("label")};
    }
};
size_t qHash(const LogoStyle& v, size_t seed = 0);

// A wordmark font the engine offers.
struct LogoFont {
    QString id;
    QString label;

    bool operator==(const LogoFont&) const = default;
    static LogoFont fromJson(const json::Object& o) {
        return {o.req<QString>("id"), o.req<QString>("label")};
    }
};
size_t qHash(const LogoFont& v, size_t seed = 0);

// One rendered logo: its file in the project folder and where the engine serves it.
struct LogoResult {
    QString file;  // a bare name inside `project`
    QString project;
    QString url;  // a path on the engine's own server ("/api/image/<project>/<file>")
    std::optional<qint64> seed;

    bool operator==(const LogoResult&) const = default;
    // A file name that would leave the project folder fails the decode.
    static LogoResult fromJson(const json::Object& o);
};
size_t qHash(const LogoResult& v, size_t seed = 0);

// removeBackgroundAI: the cut-out's file and size, or the error text (size 0 then).
struct CutoutResult {
    std::optional<QString> file;
    int width = 0;
    int height = 0;
    std::optional<QString> error;

    static CutoutResult ofError(QString text) { return {std::nullopt, 0, 0, std::move(text)}; }
    bool operator==(const CutoutResult&) const = default;
};

// upscaleImageFile: the error text (none on success) and, on success, the file the engine named
// when its reply named one.
struct UpscaleOutcome {
    std::optional<QString> error;
    std::optional<QString> file;

    bool operator==(const UpscaleOutcome&) const = default;
};

// logoGenerate: the logos (empty on failure) and an error text (none on success).
struct LogoGeneration {
    QList<LogoResult> results;
    std::optional<QString> error;

    static LogoGeneration ofError(QString text) { return {{}, std::move(text)}; }
    bool operator==(const LogoGeneration&) const = default;
};

}  // namespace kelmora
