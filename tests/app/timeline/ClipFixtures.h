#pragma once
// Small real media files for the timeline's tests, made with ffmpeg's test sources into a
// temporary folder: a numbered colour-bar clip of a given length, a clip whose pictures carry
// their frame number, a sound-only .mp4 and a file that is not media at all.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace kelmora::test {

class ClipFixtures {
public:
    QString dir() const { return m_dir.path(); }

    // A 30 fps picture clip of `seconds` (160 × 90 unless `size` says otherwise), with a tone
    // unless `silent`. `rotation`, when not 0, is written as the clip's display rotation.
    QString video(const QString& name, double seconds, bool silent = false, int rotation = 0,
                  QSize size = {160, 90}) {
        const QString path = m_dir.filePath(name);
        QStringList args{u"-v"_qs, u"error"_qs, u"-y"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                         QStringLiteral("testsrc=size=%1x%2:rate=30:duration=%3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(seconds)};
        if (!silent)
            args << u"-f"_qs << u"lavfi"_qs << u"-i"_qs
                 << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds);
        args << u"-c:v"_qs << u"libx264"_qs << u"-preset"_qs << u"ultrafast"_qs << u"-pix_fmt"_qs
             << u"yuv420p"_qs << u"-g"_qs << u"10"_qs;
        if (!silent) args << u"-c:a"_qs << u"aac"_qs << u"-shortest"_qs;
        if (!rotation) return run(args << path) ? path : QString();
        // The display rotation is written when the stream is copied, not when it is encoded.
        const QString plain = path + u".plain.mp4"_qs;
        if (!run(args << plain)) return {};
        const QStringList copy{u"-v"_qs, u"error"_qs, u"-y"_qs, u"-i"_qs, plain, u"-c"_qs,
                               u"copy"_qs, u"-metadata:s:v:0"_qs,
                               QStringLiteral("rotate=%1").arg(rotation), path};
        return run(copy) ? path : QString();
    }
    // A silent 30 fps H.264 clip with B-frames whose pictures carry their frame number n: the
    // left half is grey at level 16 + 20 × (n / 10) of the luma range, the right half at 16 + 20
    // × (n mod 10). frameNumber() reads the number back from a decoded picture.
    QString frameCoded(const QString& name, double seconds) {
        const QString path = m_dir.filePath(name);
        const QStringList args{
            u"-v"_qs, u"error"_qs, u"-y"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
            QStringLiteral("color=c=black:size=64x36:rate=30:duration=%1,format=yuv420p,"
                           "geq=lum='if(lt(X,W/2),16+20*trunc(N/10),16+20*mod(N,10))'"
                           ":cb=128:cr=128")
                .arg(seconds),
            u"-c:v"_qs, u"libx264"_qs, u"-preset"_qs, u"veryfast"_qs, u"-qp"_qs, u"4"_qs,
            u"-g"_qs, u"15"_qs, u"-x264-params"_qs, u"b-adapt=0:bframes=2:scenecut=0"_qs, path};
        return run(args) ? path : QString();
    }
    // The frame number of a picture of a frameCoded() clip; -1 for none.
    static int frameNumber(const QImage& picture) {
        if (picture.isNull()) return -1;
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        // The middle of each half, clear of the edge between them.
        auto digit = [&](int from, int to) {
            double sum = 0;
            int count = 0;
            for (int y = grey.height() / 4; y < grey.height() * 3 / 4; ++y) {
                const uchar* row = grey.constScanLine(y);
                for (int x = from; x < to; ++x, ++count) sum += row[x];
            }
            return int(std::lround(sum / std::max(count, 1) / (20 * 255.0 / 219.0)));
        };
        const int w = grey.width();
        return 10 * digit(w / 8, w * 3 / 8) + digit(w * 5 / 8, w * 7 / 8);
    }
    // An .mp4 holding only a tone.
    QString soundOnly(const QString& name, double seconds) {
        const QString path = m_dir.filePath(name);
        const QStringList args{u"-v"_qs, u"error"_qs, u"-y"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                               QStringLiteral("sine=frequency=330:duration=%1").arg(seconds),
                               u"-c:a"_qs, u"aac"_qs, path};
        return run(args) ? path : QString();
    }
    // A file named like a clip that holds no media.
    QString corrupt(const QString& name) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(QByteArray(4096, '\x5a'));
        return path;
    }

private:
    static bool run(const QStringList& args) {
        QProcess p;
        p.start(u"ffmpeg"_qs, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    QTemporaryDir m_dir;
};

}  // namespace kelmora::test
