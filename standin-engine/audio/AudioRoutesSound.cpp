// Sounds made with ffmpeg: sound effects and music synthesised for the length asked, voice
// clean-up and loudness levelling through ffmpeg filters, a music bed mixed under a clip, and
// the talking-head video (the face picture held over the clip's sound).
#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <cmath>

#include "audio/AudioRoutes.h"
#include "core/Ffmpeg.h"
#include "core/RequestGuard.h"

namespace standin {

namespace {

// Effect lengths in seconds, inclusive: 0.5 to 30; music takes 1 to 300 whole seconds.
constexpr double kMinEffect = 0.5, kMaxEffect = 30;
constexpr int kMaxMusic = 300;

// Case-insensitive substring test, so "crackl" matches "crackle" and "crackling", and "hit" also
// matches inside "white".
bool mentions(const QString& prompt, std::initializer_list<const char*> words) {
    const QString p = prompt.toLower();
    for (const char* w : words)
        if (p.contains(QLatin1String(w))) return true;
    return false;
}

// The ffmpeg source and filters of an effect, picked from the words of its prompt.
struct EffectRecipe {
    // A lavfi source for ffmpeg's "-i"; the filter chain below runs after it, and the caller
    // appends the fade to it.
    QString source;
    QString filters;
};
// The first matching word group wins, in this order: noise, wind and water, impacts, tones, else a
// whoosh; a prompt naming both rain and thunder gets the rain recipe. The length is written with
// three decimals, 2 becomes "2.000".
EffectRecipe effectFor(const QString& prompt, double seconds) {
    const QString d = QString::number(seconds, 'f', 3);
    if (mentions(prompt, {"rain", "shower", "static", "hiss", "fire", "crackl"}))
        return {QStringLiteral("anoisesrc=color=pink:amplitude=0.4:d=%1").arg(d),
                QStringLiteral("highpass=f=400")};
    if (mentions(prompt, {"wind", "ocean", "wave", "sea", "storm", "river", "water"}))
        return {QStringLiteral("anoisesrc=color=brown:amplitude=0.6:d=%1").arg(d),
                QStringLiteral("lowpass=f=900,tremolo=f=0.3:d=0.6")};
    // The impact fades over nearly its whole length: for 2 s the fade-out starts at 0.05 s and
    // lasts 1.95 s, for 0.5 s it lasts 0.45 s; the 0.1 floor only matters below 0.15 s, which the
    // route's 0.5 s minimum rules out.
    if (mentions(prompt,
                 {"explosion", "boom", "thunder", "impact", "hit", "knock", "crash", "door"}))
        return {QStringLiteral("anoisesrc=color=brown:amplitude=0.9:d=%1").arg(d),
                QStringLiteral("lowpass=f=300,afade=t=out:st=0.05:d=%1")
                    .arg(QString::number(std::max(0.1, seconds - 0.05), 'f', 3))};
    if (mentions(prompt, {"beep", "bell", "ding", "chime", "alarm", "notification", "ring"}))
        return {QStringLiteral("sine=frequency=880:d=%1").arg(d),
                QStringLiteral("volume=0.5,tremolo=f=4:d=0.7")};
    // Anything else: a rising whoosh.
    return {QStringLiteral("aevalsrc='0.4*sin(2*PI*(150+500*t/%1)*t)':s=44100:d=%1").arg(d),
            QStringLiteral("volume=0.8")};
}

// A gentle chord loop: four chords of two seconds, a pulse on every beat; quicker for upbeat
// prompts.
QString musicSource(const QString& prompt, int seconds) {
    // Beat period in seconds, 0.25 for upbeat words and 0.5 otherwise; it sets how often the pulse
    // envelope restarts.
    const QString beat = mentions(prompt, {"fast", "upbeat", "energetic", "dance", "party", "rock"})
                             ? QStringLiteral("0.25")
                             : QStringLiteral("0.5");
    // Register 0 holds the chord index, which changes every 2 s and repeats every 8 s; register 1
    // holds that chord's root frequency. Each chord sums the root, its 1.26 and 1.498 multiples
    // and a half-strength tone at half the frequency (PI rather than 2*PI), scaled by 0.1; each
    // beat jumps to 1.0 and decays toward 0.55 as exp(-4 times the time since the beat), so the
    // peak stays at most 0.35.
    const QString expr =
        QStringLiteral(
            "st(0,floor(mod(t/2,4)));"
            "st(1,if(eq(ld(0),0),261.63,if(eq(ld(0),1),220,if(eq(ld(0),2),174.61,196))));"
            "0.1*(sin(2*PI*ld(1)*t)+sin(2*PI*ld(1)*1.26*t)+sin(2*PI*ld(1)*1.498*t)+"
            "0.5*sin(PI*ld(1)*t))*(0.55+0.45*exp(-4*mod(t,%1)))")
            .arg(beat);
    // The duration is an int here, so it is written as "d=30" rather than with decimals.
    return QStringLiteral("aevalsrc='%1':s=44100:d=%2").arg(expr).arg(seconds);
}

// Three decimals for ffmpeg time arguments: 1.5 becomes "1.500".
QString seconds3(double v) {
    return QString::number(v, 'f', 3);
}

// A short fade in and a fade out over the last quarter (at most two seconds), so nothing clicks.
QString fadeOut(double seconds) {
    // Worked: 8 s gives a 0.05 s fade in and a 2 s fade out from 6.000; 1 s gives 0.05 in and 0.25
    // out from 0.750; 0.5 s gives 0.05 in and 0.125 out from 0.375.
    const double in = std::min(0.05, seconds / 10);
    const double out = std::min(2.0, seconds / 4);
    return QStringLiteral("afade=t=in:d=%1,afade=t=out:st=%2:d=%3")
        .arg(seconds3(in), seconds3(seconds - out), seconds3(out));
}

void renderReply(const QString& dir, const QString& name, const QStringList& args,
                 const QString& what, httplib::Response& res) {
    // A returned failure text becomes a 500 detail; otherwise the reply names the new file.
    if (const auto failure = renderInto(dir, name, args, what))
        return replyDetail(res, 500, *failure);
    replyJson(res, QJsonObject{{"file", name}});
}

// Clean-up and levelling: one filter chain over one clip, keeping its transcript.
void filterClip(EngineContext& ctx, const httplib::Request& req, httplib::Response& res,
                const QString& tag, const QString& filters, const QString& what) {
    const auto body = jsonBody(req, res);
    if (!body) return;
    const QString project = body->req<QString>("project");
    const QString file = body->req<QString>("file");
    const auto source = inputFile(ctx, project, file, res);
    if (!source) return;
    // The result goes beside the source, in the folder inputFile resolved it in.
    const QString dir = QFileInfo(*source).path();
    // Example: "take.1.wav" with tag "_enhanced" becomes "take.1_enhanced.wav", or
    // "take.1_enhanced_2.wav" when that name is taken.
    const QString name = audio::freshName(dir, audio::stemOf(file) + tag, QStringLiteral("wav"));
    QStringList args = Ffmpeg::input(*source, MediaKind::sound);
    args += {"-vn", "-af", filters, "-ar", "44100"};
    if (const auto failure = renderInto(dir, name, args, what))
        return replyDetail(res, 500, *failure);
    // Copied only after a successful render, so a failed run leaves no transcript beside a file
    // that does not exist.
    audio::copyTranscript(*source, QDir(dir).filePath(name));
    replyJson(res, QJsonObject{{"file", name}});
}

}  // namespace

void registerSoundRoutes(httplib::Server& server, EngineContext& ctx, AudioEngines& engines) {
    server.Post("/api/audio/sfx", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString prompt = body->req<QString>("prompt");
        const double duration = body->req<double>("duration");
        if (!promptFits(prompt, res)) return;
        // isfinite rejects NaN and infinities first; NaN would otherwise pass both range
        // comparisons, since every comparison with it is false.
        if (!std::isfinite(duration) || duration < kMinEffect || duration > kMaxEffect)
            return replyDetail(res, 422,
                               QStringLiteral("Duration must be between %1 and %2 seconds.")
                                   .arg(kMinEffect)
                                   .arg(kMaxEffect));
        // Checks run in order: prompt size, duration, blank prompt, then output folder; the first
        // failure is the only reply.
        if (prompt.trimmed().isEmpty())
            return replyDetail(res, 422, QStringLiteral("Describe the sound first."));
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        // The three-decimal duration sets both the source length and, through "-t", a hard cut;
        // the recipe's filters and the fade join with a comma into one chain, and the effect is
        // mono.
        const EffectRecipe recipe = effectFor(prompt, duration);
        const QString name =
            audio::freshName(*dir, audio::stampedStem("sfx"), QStringLiteral("wav"));
        renderReply(*dir, name,
                    {"-f", "lavfi", "-i", recipe.source, "-af",
                     recipe.filters + QLatin1Char(',') + fadeOut(duration), "-t",
                     QString::number(duration, 'f', 3), "-ar", "44100", "-ac", "1"},
                    QStringLiteral("Sound effect"), res);
    });

    server.Post("/api/audio/music/generate", [&ctx, &engines](const httplib::Request& req,
                                                              httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString prompt = body->req<QString>("prompt");
        const int duration = body->req<int>("duration");  // whole seconds only
        if (!promptFits(prompt, res)) return;
        // The install check comes before the duration check, so without the music engine even an
        // out-of-range length answers 409.
        if (!engines.musicInstalled())
            return replyDetail(res, 409,
                               QStringLiteral("ACE-Step is not installed. Set it up first."));
        if (duration < 1 || duration > kMaxMusic)
            return replyDetail(
                res, 422,
                QStringLiteral("Duration must be between 1 and %1 seconds.").arg(kMaxMusic));
        const auto dir = outputDir(ctx, project, res);
        if (!dir) return;
        // "song_…": "music_…" names are the studio's music-bed copies.
        const QString name =
            audio::freshName(*dir, audio::stampedStem("song"), QStringLiteral("wav"));
        // Two channels, unlike the mono effects; the same fade rules apply with whole seconds.
        renderReply(*dir, name,
                    {"-f", "lavfi", "-i", musicSource(prompt, duration), "-af", fadeOut(duration),
                     "-t", QString::number(duration), "-ar", "44100", "-ac", "2"},
                    QStringLiteral("Music"), res);
    });

    server.Post("/api/audio/enhance", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // Cuts below 80 Hz and above 12 kHz, then runs an FFT denoiser with a noise floor of -25
        // dB.
        filterClip(ctx, req, res, QStringLiteral("_enhanced"),
                   QStringLiteral("highpass=f=80,lowpass=f=12000,afftdn=nf=-25"),
                   QStringLiteral("Enhance"));
    });

    server.Post("/api/audio/level", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // Loudness normalisation to -16 LUFS integrated, -1.5 dBTP true peak and a loudness range
        // of 11.
        filterClip(ctx, req, res, QStringLiteral("_leveled"),
                   QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11"), QStringLiteral("Levelling"));
    });

    server.Post("/api/audio/musicbed", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString file = body->req<QString>("file");
        const auto speech = inputFile(ctx, project, file, res);
        if (!speech) return;
        // The music is resolved after the speech, so when both names are bad only the speech error
        // is reported.
        const auto music = inputFile(ctx, project, body->req<QString>("music"), res);
        if (!music) return;
        const QString dir = QFileInfo(*speech).path();
        const QString name = audio::freshName(
            dir, audio::stemOf(file) + QStringLiteral("_musicbed"), QStringLiteral("wav"));
        // The music loops under the whole clip at a quarter of its loudness; the clip sets the
        // length, so the words keep their times.
        QStringList args = Ffmpeg::input(*speech, MediaKind::sound);
        // -stream_loop is an input option, so it sits just before the music's input and makes a
        // short music file repeat.
        args += {"-stream_loop", "-1"};
        args += Ffmpeg::input(*music, MediaKind::sound);
        // normalize=0 keeps the speech at its own level instead of amix scaling each input down;
        // duration=first ends the mix with the speech.
        args += {"-filter_complex",
                 "[1:a]volume=0.25[bed];[0:a][bed]amix=inputs=2:duration=first:normalize=0",
                 "-vn",
                 "-ar",
                 "44100",
                 "-ac",
                 "2"};
        if (const auto failure = renderInto(dir, name, args, QStringLiteral("Music bed")))
            return replyDetail(res, 500, *failure);
        audio::copyTranscript(*speech, QDir(dir).filePath(name));
        replyJson(res, QJsonObject{{"file", name}});
    });

    server.Post("/api/video/talkinghead", [&ctx](const httplib::Request& req,
                                                 httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const QString project = body->req<QString>("project");
        const QString audioFile = body->req<QString>("audio_file");
        const auto image = inputFile(ctx, project, body->req<QString>("image_file"), res);
        if (!image) return;
        const auto sound = inputFile(ctx, project, audioFile, res);
        if (!sound) return;
        // The video is written beside the sound file.
        const QString dir = QFileInfo(*sound).path();
        const QString name = audio::freshName(
            dir, audio::stemOf(audioFile) + QStringLiteral("_talking"), QStringLiteral("mp4"));
        // -loop and -framerate are input options for the picture, so they precede its input; the
        // still repeats at 25 frames per second.
        QStringList args = {"-loop", "1", "-framerate", "25"};
        args += Ffmpeg::input(*image, MediaKind::picture);
        args += Ffmpeg::input(*sound, MediaKind::sound);
        // Width is capped at 1280 keeping the aspect, then both sides are rounded down to even
        // numbers, as yuv420p needs; a picture 641 px wide ends up 640 wide. faststart puts the
        // index at the front of the file.
        args += {
            "-map",      "0:v",
            "-map",      "1:a",
            "-vf",       "scale='min(1280,iw)':-2,scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p",
            "-c:v",      "libx264",
            "-preset",   "veryfast",
            "-tune",     "stillimage",
            "-c:a",      "aac",
            "-b:a",      "128k",
            "-shortest", "-movflags",
            "+faststart"};
        // A looped still overshoots "-shortest" by a few frames; the clip's length is exact.
        if (const auto seconds = Ffmpeg::duration(*sound, MediaKind::sound);
            seconds && *seconds > 0)
            args += {"-t", QString::number(*seconds, 'f', 3)};
        renderReply(dir, name, args, QStringLiteral("Talking video"), res);
    });
}

}  // namespace standin
