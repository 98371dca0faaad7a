/*
 * Builds test media by running ffmpeg and ffprobe as child processes, and turns tool results into
 * one text that a test can compare. runTool is the shared path: it starts a program, waits up to a
 * minute and returns its standard output. A timeout or a nonzero exit throws, with the program's
 * stderr in the message. makeClip lets that exception reach the test, while probeClip turns any
 * failure into an empty optional. makePicture draws with QPainter and needs no outside tool.
 */
#include "MediaFixtures.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <stdexcept>

namespace kelmora::test {

// Exactly one side must be set. A result with both sides or neither becomes a third text, so
// comparing it with a file: or error: text fails visibly instead of quietly taking one side.
QString outcome(const FileResult& r) {
    if (r.file && !r.error) return QStringLiteral("file:") + *r.file;
    if (r.error && !r.file) return QStringLiteral("error:") + *r.error;
    return QStringLiteral("invalid: both or neither side set");
}

QString outcome(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("none");
}

namespace {
// Standard output is returned only after the process finished within 60 s with exit code 0. Any
// other case throws, and the message carries whatever the program wrote to stderr.
QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}
}  // namespace

void makeClip(const QString& path, QSize size, double seconds, bool withSound) {
    QStringList args{
        "-hide_banner",
        "-loglevel",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        QStringLiteral("testsrc=size=%1x%2:rate=30").arg(size.width()).arg(size.height())};
    // With sound, a generated 440 Hz tone becomes a second input. It is encoded as AAC by the
    // options added below.
    if (withSound) args += {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"};
    args +=
        {"-t",     QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
         "yuv420p"};
    if (withSound) args += {"-c:a", "aac", "-shortest"};
    // The output path goes after every output option, and -y above lets ffmpeg overwrite an
    // existing file.
    args << path;
    runTool("ffmpeg", args);
}

void makePicture(const QString& path, QSize size, QColor background, QColor subject) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(subject);
    p.setPen(Qt::NoPen);
    // The disc radius is a quarter of the shorter side. For example, 160x90 gives r = 90 / 4 = 22
    // by integer division, so a 44-pixel disc is centred at (80, 45).
    const int r = std::min(size.width(), size.height()) / 4;
    p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), r, r);
    // The painter is ended before saving, so every stroke is in the image when it is written.
    p.end();
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write the picture");
}

std::optional<ProbedClip> probeClip(const QString& path) {
    QByteArray out;
    try {
        out = runTool("ffprobe",
                      {"-v", "error", "-show_entries",
                       "stream=codec_type,width,height:format=duration", "-of", "json", path});
    } catch (const std::exception&) {
        // Any tool failure, such as a missing file or ffprobe not starting, gives no result
        // instead of an exception.
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    ProbedClip clip;
    for (const QJsonValue& s : root.value("streams").toArray()) {
        const QJsonObject o = s.toObject();
        // Only the first video stream sets the size, because later ones find it no longer empty.
        if (o.value("codec_type").toString() == "video" && clip.size.isEmpty())
            clip.size = QSize(o.value("width").toInt(), o.value("height").toInt());
        if (o.value("codec_type").toString() == "audio") clip.hasSound = true;
    }
    // The duration is read as a JSON string and then converted to a number; a missing value gives
    // 0.
    clip.duration = root.value("format").toObject().value("duration").toString().toDouble();
    // A file with no video stream of non-zero width and height counts as unreadable.
    if (clip.size.isEmpty()) return std::nullopt;
    return clip;
}

}  // namespace kelmora::test
