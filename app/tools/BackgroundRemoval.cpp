#include "BackgroundRemoval.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include "VisionSupport.h"

namespace kelmora {

namespace {

// A subject smaller than this share of the picture is a speck, not a subject; one covering
// nearly all of it means nothing stood out from a backdrop.
constexpr double kMinSubjectShare = 0.003;
constexpr double kMaxSubjectShare = 0.95;
constexpr int kGrabCutRounds = 3;
// The largest size (longer side) the outline is refined at.
constexpr int kRefineSide = 2048;

// Fills background pockets enclosed by the subject that are too small to be real gaps (a
// glint GrabCut took for backdrop); large enclosed gaps, like the hole of a ring, stay.
void fillSmallPockets(cv::Mat& fg) {
    cv::Mat outside = fg.clone();
    cv::Mat padded;
    cv::copyMakeBorder(outside, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::floodFill(padded, cv::Point(0, 0), 255);
    cv::Mat pockets = padded(cv::Rect(1, 1, fg.cols, fg.rows)) == 0;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(pockets, labels, stats, centroids, 4);
    const int small = std::max(4, int(0.01 * double(fg.total())));
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) <= small) fg.setTo(255, labels == i);
}

// Keeps the regions GrabCut settled on that the saliency map vouched for and that are more
// than specks; several subjects (two people, two products) all stay.
cv::Mat keepSubjects(const cv::Mat& fg, const cv::Mat& seeds) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(fg, labels, stats, centroids, 8);
    int largest = 0;
    for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
    const double minArea = std::max(kMinSubjectShare * double(fg.total()), 0.05 * double(largest));
    cv::Mat kept = cv::Mat::zeros(fg.size(), CV_8U);
    for (int i = 1; i < n; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < minArea) continue;
        const cv::Mat region = labels == i;
        if (cv::countNonZero(region & seeds) == 0) continue;
        kept.setTo(255, region);
    }
    return kept;
}

// The subject at the reduced size as 0/255, or empty when there is none.
cv::Mat segmentReduced(const cv::Mat& small) {
    const cv::Mat saliency = vision::saliencyMap(small);
    double peak = 0;
    cv::minMaxLoc(saliency, nullptr, &peak);
    if (peak < 0.25) return {};

    cv::Mat s8, unused;
    saliency.convertTo(s8, CV_8U, 255.0);
    // The map is calibrated (1 is a clearly different colour), so Otsu's split between the
    // backdrop and the most salient subject is held to a band: a second, less striking subject
    // must still count.
    const double t =
        std::clamp(cv::threshold(s8, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU),
                   0.15 * 255, 0.3 * 255);
    const cv::Mat seeds = s8 >= t;
    if (cv::countNonZero(seeds) < kMinSubjectShare * double(small.total())) return {};

    // Salient pixels are probably subject, clearly plain ones surely backdrop, the rest
    // probably backdrop; GrabCut learns both colour models from these and settles the border.
    cv::Mat mask(small.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
    mask.setTo(cv::GC_BGD, s8 < 0.35 * t);
    mask.setTo(cv::GC_PR_FGD, seeds);
    if (cv::countNonZero(mask == cv::GC_BGD) == 0) return {};
    cv::Mat bgdModel, fgdModel;
    cv::grabCut(small, mask, cv::Rect(), bgdModel, fgdModel, kGrabCutRounds, cv::GC_INIT_WITH_MASK);
    cv::Mat fg = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);

    const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    cv::morphologyEx(fg, fg, cv::MORPH_OPEN, round);
    fg = keepSubjects(fg, seeds);
    fillSmallPockets(fg);

    const double share = double(cv::countNonZero(fg)) / double(fg.total());
    if (share < kMinSubjectShare || share > kMaxSubjectShare) return {};
    return fg;
}

// The reduced subject scaled back to the picture's size, its outline refined with a guided
// filter over the picture so it follows the real edge instead of the reduced pixels. Pictures
// larger than kRefineSide are refined at that size and the result scaled up: a camera's 24
// megapixels as floating-point colour would take the better part of a gigabyte.
cv::Mat refineToFullSize(const cv::Mat& reducedMask, const cv::Mat& bgr) {
    const cv::Mat guideImage = vision::reduced(bgr, kRefineSide);
    cv::Mat soft;
    reducedMask.convertTo(soft, CV_32F, 1.0 / 255.0);
    if (soft.size() != guideImage.size())
        cv::resize(soft, soft, guideImage.size(), 0, 0, cv::INTER_LINEAR);
    const double factor = double(guideImage.cols) / reducedMask.cols;
    const int radius = std::max(2, int(std::ceil(1.5 * factor)));
    cv::Mat guide;
    guideImage.convertTo(guide, CV_32F, 1.0 / 255.0);
    cv::Mat refined;
    cv::ximgproc::guidedFilter(guide, soft, refined, radius, 1e-3);
    // Steepen the filtered ramp so the outline is crisp, with a pixel or two of soft edge.
    refined = (refined - 0.55) * 4.0 + 0.5;
    cv::Mat alpha;
    refined.convertTo(alpha, CV_8U, 255.0);
    if (alpha.size() != bgr.size()) cv::resize(alpha, alpha, bgr.size(), 0, 0, cv::INTER_LINEAR);
    return alpha;
}

std::optional<QImage> findMask(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    vision::capThreads();
    try {
        const vision::SeededRandom seeded;
        const cv::Mat bgr = vision::toBgr(image);
        if (vision::isFlat(bgr)) return std::nullopt;
        const cv::Mat fg = segmentReduced(vision::reduced(bgr, BackgroundRemoval::kWorkingSide));
        if (fg.empty()) return std::nullopt;
        const cv::Mat alpha = refineToFullSize(fg, bgr);
        QImage mask(alpha.cols, alpha.rows, QImage::Format_Grayscale8);
        if (mask.isNull()) return std::nullopt;
        for (int y = 0; y < alpha.rows; ++y)
            std::copy_n(alpha.ptr<uchar>(y), alpha.cols, mask.scanLine(y));
        return mask;
    } catch (const cv::Exception&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<QImage> BackgroundRemoval::subjectMask(const QImage& image) {
    return findMask(image);
}

std::optional<QImage> BackgroundRemoval::cutout(const QImage& image) {
    const auto mask = findMask(image);
    if (!mask) return std::nullopt;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) return std::nullopt;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = mask->constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int a = qAlpha(row[x]) * m[x] / 255;
            // Outside the subject: fully transparent, colour included, so nothing of the
            // backdrop survives in the file.
            row[x] =
                a == 0 ? qRgba(0, 0, 0, 0) : qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), a);
        }
    }
    return out;
}

std::optional<QImage> BackgroundRemoval::cutout(const QString& path) {
    const QImage image = vision::decodeFile(path);
    if (image.isNull()) return std::nullopt;
    return cutout(image);
}

std::optional<QByteArray> BackgroundRemoval::cutoutPNG(const QString& path) {
    const auto cut = cutout(path);
    if (!cut) return std::nullopt;
    return png(*cut);
}

std::optional<QByteArray> BackgroundRemoval::foregroundMaskPNG(const QString& path) {
    const QImage image = vision::decodeFile(path);
    if (image.isNull()) return std::nullopt;
    const auto mask = findMask(image);
    if (!mask) return std::nullopt;
    return png(*mask);
}

QRectF BackgroundRemoval::coverRect(const QSizeF& frame, const QSizeF& background) {
    if (background.isEmpty() || frame.isEmpty()) return QRectF(QPointF(0, 0), frame);
    const double s =
        std::max(frame.width() / background.width(), frame.height() / background.height());
    const QSizeF scaled = background * s;
    return QRectF(
        QPointF((frame.width() - scaled.width()) * 0.5, (frame.height() - scaled.height()) * 0.5),
        scaled);
}

std::optional<QImage> BackgroundRemoval::compose(const QImage& subject, const QImage& background) {
    if (subject.isNull() || background.isNull()) return std::nullopt;
    const auto cut = cutout(subject);
    if (!cut) return std::nullopt;
    QImage canvas(cut->size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    if (!painter.isActive()) return std::nullopt;
    vision::drawScaled(painter, coverRect(canvas.size(), background.size()), background,
                       QRectF(background.rect()));
    painter.drawImage(QPointF(0, 0), *cut);
    painter.end();
    // The background covers the whole frame: an opaque one gives an opaque (smaller) PNG.
    if (!background.hasAlphaChannel()) return canvas.convertToFormat(QImage::Format_RGB32);
    return canvas;
}

std::optional<QByteArray> BackgroundRemoval::compose(const QString& subjectPath,
                                                     const QString& backgroundPath) {
    const QImage background = vision::decodeFile(backgroundPath);
    if (background.isNull()) return std::nullopt;
    const QImage subject = vision::decodeFile(subjectPath);
    if (subject.isNull()) return std::nullopt;
    const auto composed = compose(subject, background);
    if (!composed) return std::nullopt;
    return png(*composed);
}

std::optional<QByteArray> BackgroundRemoval::png(const QImage& image) {
    return vision::encodePNG(image);
}

}  // namespace kelmora
