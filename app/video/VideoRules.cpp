/*
 * Pure lookups and rules for the video studio: a table of cloud models with label lookup,
 * aspect-to-size and aspect-to-ratio mappings, substring tests on checkpoint and model ids that
 * pick a starting model and decide how start and last frames are handled, the frame-count grid and
 * its shown length, the local request body and the listing of clip files. The table is the only
 * state, built once on the first call.
 */
#include "VideoRules.h"

#include <QFileInfo>
#include <algorithm>

#include "kit/ProjectFolder.h"

namespace kelmora::VideoRules {

const QList<CloudVidModel>& cloudModels() {
    // A function-local static, so every caller gets the same list; cloudLabel scans it in this
    // order.
    static const QList<CloudVidModel> rows = {
        {u"fal-ai/bytedance/seedance/v1/lite/text-to-video"_qs, u"Seedance Lite · cheapest"_qs},
        {u"fal-ai/bytedance/seedance/v1/lite/image-to-video"_qs,
         u"Seedance Lite · image→video"_qs},
        {u"fal-ai/bytedance/seedance/v1.5/pro/text-to-video"_qs, u"Seedance 1.5 Pro · sharp"_qs},
        {u"fal-ai/kling-video/v2.1/standard/text-to-video"_qs, u"Kling 2.1 · best motion"_qs},
        {u"fal-ai/kling-video/v2.1/standard/image-to-video"_qs, u"Kling 2.1 · image→video"_qs},
        {u"fal-ai/kling-video/o1/image-to-video"_qs, u"Kling O1 · first→last frame"_qs},
        {u"fal-ai/minimax/hailuo-02/standard/text-to-video"_qs, u"Hailuo 02 · cinematic"_qs},
        {u"fal-ai/veo3.1"_qs, u"Veo 3.1 · premium (image+text, audio)"_qs},
        {u"fal-ai/veo3/fast"_qs, u"Veo 3 Fast · premium + audio"_qs},
    };
    return rows;
}

// Any aspect other than "port" or "square", an empty one included, falls to the landscape size.
FrameSize localSize(const QString& aspect) {
    if (aspect == QLatin1String("port")) return {448, 832};
    if (aspect == QLatin1String("square")) return {576, 576};
    return {832, 448};
}

QString cloudAspect(const QString& aspect) {
    if (aspect == QLatin1String("port")) return u"9:16"_qs;
    if (aspect == QLatin1String("square")) return u"1:1"_qs;
    return u"16:9"_qs;
}

QString cloudLabel(const QString& id) {
    for (const CloudVidModel& row : cloudModels())
        if (row.id == id) return row.label;
    return u"cloud"_qs;
}

QString defaultModel(const QList<DTModel>& models) {
    // The tests are case-sensitive. Example: for "wan_1.3b" then "wan_14b" the first loop returns
    // "wan_14b"; for "a_1.3b" then "b" it finds nothing and the second loop returns "b"; for a
    // lone "a_1_3b" both loops fail and the first model is returned.
    for (const DTModel& m : models)
        if (m.ckpt.contains(QLatin1String("5b")) || m.ckpt.contains(QLatin1String("14b")) ||
            m.ckpt.contains(QLatin1String("ltx")))
            return m.ckpt;
    for (const DTModel& m : models)
        if (!m.ckpt.contains(QLatin1String("1.3b")) && !m.ckpt.contains(QLatin1String("1_3b")))
            return m.ckpt;
    return models.isEmpty() ? QString() : models.first().ckpt;
}

bool isImageToVideo(const QString& ckpt) {
    // "ti2v" holds "i2v", so one test covers both.
    return ckpt.toLower().contains(QLatin1String("i2v"));
}

std::optional<QString> firstImageToVideo(const QList<DTModel>& models) {
    for (const DTModel& m : models)
        if (isImageToVideo(m.ckpt)) return m.ckpt;
    return std::nullopt;
}

// Plain case-sensitive substring test on the id, unlike isImageToVideo, which lowercases first.
bool keepsLastFrame(const QString& cloudModel) {
    return cloudModel.contains(QLatin1String("kling"));
}

bool needsStartFrame(const QString& cloudModel) {
    return cloudModel.contains(QLatin1String("image-to-video"));
}

QString modelForLastFrame(const QString& cloudModel) {
    if (cloudModel.contains(QLatin1String("kling-video/o1")) ||
        cloudModel.contains(QLatin1String("image-to-video")))
        return cloudModel;
    return lastFrameModel;
}

QString trimmedPrompt(const QString& prompt) {
    // Only spaces and tabs count as blank, so a prompt of nothing but blanks gives an empty string
    // and line breaks stay.
    qsizetype from = 0, to = prompt.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(prompt[from])) ++from;
    while (to > from && blank(prompt[to - 1])) --to;
    return prompt.mid(from, to - from);
}

QString readyWhere(const QString& ready, const QString& clipProject, const QString& selectedProject,
                   bool hiddenByLock) {
    if (clipProject == selectedProject) return ready;
    if (hiddenByLock) return ready + QStringLiteral(" — on the Video page of its private project");
    return ready + QStringLiteral(" — see the Video page of “%1”").arg(clipProject);
}

int snapFrames(int frames) {
    // Adding half a step before the integer division rounds to the nearest grid count. Example: 50
    // gives (50-9+2)/4 = 10 steps and 49; 51 gives 11 steps and 53, the halfway case going up; 200
    // clamps to 121 and stays.
    const int clamped = std::clamp(frames, minFrames, maxFrames);
    const int steps = (clamped - minFrames + frameStep / 2) / frameStep;
    return minFrames + steps * frameStep;
}

QString lengthText(int frames) {
    // 0.0625 s is one frame at 16 fps: 49 frames are 3.0625 s, shown as "3.1s".
    return QString::asprintf("%.1fs", frames * 0.0625);
}

// Example: 17 frames are 1.0625 s and short; 25 frames are 1.5625 s and not.
bool lengthIsShort(int frames) { return frames * 0.0625 < 1.5; }

QJsonObject localBody(const LocalRequest& r) {
    const FrameSize size = localSize(r.aspect);
    QJsonObject body{{u"model"_qs, r.model},       {u"project"_qs, r.project},
                     {u"prompt"_qs, r.prompt},     {u"width"_qs, size.width},
                     {u"height"_qs, size.height},  {u"frames"_qs, r.frames},
                     {u"guidance"_qs, r.guidance}, {u"smooth"_qs, r.smooth}};
    // Steps of 0 are left out of the body; the settings panel shows that value as "Auto".
    if (r.steps > 0) body.insert(u"steps"_qs, r.steps);
    if (r.imagePath) {
        body.insert(u"image_path"_qs, *r.imagePath);
        body.insert(u"image_strength"_qs, r.motion);
    }
    return body;
}

bool isClip(const QString& fileName) {
    return !fileName.startsWith(QLatin1Char('.')) &&
           QFileInfo(fileName).suffix().toLower() == QLatin1String("mp4");
}

QStringList list(const QString& folder) {
    QStringList clips = ProjectFolder::newestFirst(folder, isClip);
    // A link, a pipe or a device under a clip's name is no clip (and reading it could block).
    clips.removeIf([](const QString& path) {
        const QFileInfo info(path);
        // isFile follows a link to its target, so only the separate isSymLink test drops a link to
        // a regular file.
        return info.isSymLink() || !info.isFile();
    });
    return clips;
}

}  // namespace kelmora::VideoRules
