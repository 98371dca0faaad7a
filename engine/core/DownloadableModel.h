#pragma once
// The starter catalogue the home screen offers for a first download, and the status of one
// such download.

#include <QString>
#include <optional>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

struct DownloadableModel {
    QString id;
    QString label;
    int gb = 0;
    bool downloaded = false;

    bool operator==(const DownloadableModel&) const = default;
    static DownloadableModel fromJson(const json::Object& o) {
        return {o.req<QString>("id"), o.req<QString>("label"), o.req<int>("gb"),
                o.req<bool>("downloaded")};
    }
};
inline size_t qHash(const DownloadableModel& v, size_t seed = 0) {
    return hashAll(seed, v.id, v.label, v.gb, v.downloaded);
}

// Where one starter download stands: status "downloading", "done" or "error", megabytes so
// far (0 when the engine gives none) and the engine's error text.
struct StarterDownloadStatus {
    QString status;
    int mb = 0;
    std::optional<QString> error;

    bool operator==(const StarterDownloadStatus&) const = default;
    static StarterDownloadStatus fromJson(const json::Object& o) {
        return {o.req<QString>("status"), o.get<int>("mb", 0), o.opt<QString>("error")};
    }
};

}  // namespace kelmora
