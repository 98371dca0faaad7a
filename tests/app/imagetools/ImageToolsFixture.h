#pragma once
// The image tools' window side on the stand-in engine, without widgets: the window's pieces
// (RunFixture), the tools and the replacement made as the window's set-up step makes them, and
// history images whose subject is known (discs on a textured backdrop) or absent (a flat sky).

#include <QDir>
#include <QImage>
#include <memory>

#include "SyntheticImages.h"
#include "app/tools/BackgroundReplacement.h"
#include "app/tools/ImageToolActions.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "tests/app/generate/RunFixture.h"

namespace kelmora::test {

inline const QString kKlein = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

inline QImage discPicture(int w, int h) {
    return synthetic::discsOnTexture(
        w, h, {Disc{QPointF(w * 0.5, h * 0.45), std::min(w, h) * 0.25, QColor(40, 90, 200)}});
}

inline QImage flatPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 210));
    return image;
}

struct ImageToolsFixture {
    explicit ImageToolsFixture(StandinEngine::Options options = {})
        : f(std::make_unique<RunFixture>(options)) {}

    std::unique_ptr<RunFixture> f;
    ImageToolActions tools{f->context};
    BackgroundReplacement replacement{f->context};

    StudioModel& model() { return f->model(); }
    QList<GenJob> jobs() { return f->generation().genQueue(); }
    QStringList& toasts() { return f->toasts.shown; }

    // Online with a local model selected, as a user who has generated before.
    void connect() {
        f->connect();
        model().setSelectedModelID(kKlein);
    }
    QString projectDir(const QString& project) {
        const QString dir = GenerationStore(AppPaths::projectsRoot()).projectDir(project);
        QDir().mkpath(dir);
        return dir;
    }
    // Saves `image` into `project` (the selected one by default) and records it there; the
    // entry records `recorded` as its size when given, else the picture's.
    StoredGeneration addImage(const QImage& image, const QString& name,
                              std::optional<QString> project = std::nullopt,
                              std::optional<QSize> recorded = std::nullopt) {
        const QString p = project.value_or(model().selectedProject());
        EXPECT_TRUE(image.save(QDir(projectDir(p)).filePath(name), "PNG"));
        const QSize size = recorded.value_or(image.size());
        const auto entry = run(model().registerDerived(p, name, size.width(), size.height(),
                                                       QStringLiteral("source")));
        EXPECT_TRUE(entry.has_value());
        return entry.value_or(StoredGeneration{});
    }
    QStringList filesOf(const QString& project) {
        return QDir(projectDir(project)).entryList({"*.png"}, QDir::Files, QDir::Name);
    }
};

}  // namespace kelmora::test
