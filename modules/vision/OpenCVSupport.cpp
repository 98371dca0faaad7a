#include "OpenCVSupport.h"

#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace kelmora::vision {

namespace {

// Lab distance (L 0–100) at which a colour counts as clearly unlike the backdrop.
constexpr float kClearlyDifferent = 28.0f;
// Lab distance at which a colour met along the edge is not taken for backdrop.
constexpr float kForeignColour = 18.0f;
// Colour clusters along the edges: enough for a backdrop (a gradient, a floor and a wall) and
// for a subject that touches the frame.
constexpr int kBackdropClusters = 5;
// A cluster of edge colours smaller than this share, unlike every larger one, is a subject
// touching the frame rather than backdrop; at most kMaxForeignShare of the edge is set aside.
constexpr double kForeignEdgeShare = 0.2;
constexpr double kMaxForeignShare = 0.4;
// Lab units a backdrop colour from a piece of the edge loses per tenth of the picture that
// piece lies further away than the nearest one.
constexpr float kFarPenalty = 8.0f;
// Colour clusters per piece of the edge.
constexpr int kPieceClusters = 2;

// The band along each edge whose colours describe the backdrop.
int edgeBand(const cv::Mat& m) {
    return std::max(2, int(std::lround(0.04 * std::min(m.cols, m.rows))));
}

// CIE Lab (L 0–100) of 8-bit sRGB colours. Written out here rather than through cvtColor,
// whose first Lab conversion in a process builds tables for a fifth of a second.
cv::Mat toLab(const cv::Mat& bgr) {
    static const std::array<float, 256> linear = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    const auto f = [](float t) {
        return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f;
    };
    cv::Mat lab(bgr.size(), CV_32FC3);
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* in = bgr.ptr<cv::Vec3b>(y);
        auto* out = lab.ptr<cv::Vec3f>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            const float b = linear[in[x][0]], g = linear[in[x][1]], r = linear[in[x][2]];
            // D65 white.
            const float fx = f((0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f);
            const float fy = f(0.2126f * r + 0.7152f * g + 0.0722f * b);
            const float fz = f((0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f);
            out[x] = cv::Vec3f(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz));
        }
    }
    return lab;
}

// Every `step`-th pixel of a region, as Lab colours.
void sample(const cv::Mat& lab, const cv::Rect& r, std::vector<cv::Vec3f>& out) {
    const int step = std::max(1, int(std::sqrt(double(r.area()) / 400.0)));
    for (int y = r.y; y < r.y + r.height; y += step)
        for (int x = r.x; x < r.x + r.width; x += step) out.push_back(lab.at<cv::Vec3f>(y, x));
}

struct Cluster {
    cv::Vec3f centre;
    double share = 0;  // of the samples
};

std::vector<Cluster> clusters(const std::vector<cv::Vec3f>& samples, int count) {
    if (samples.empty()) return {};
    const int k = std::min<int>(count, int(samples.size()));
    cv::Mat data(int(samples.size()), 3, CV_32F, const_cast<cv::Vec3f*>(samples.data()));
    cv::Mat labels, centres;
    cv::kmeans(data, k, labels,
               cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 12, 0.5), 2,
               cv::KMEANS_PP_CENTERS, centres);
    std::vector<Cluster> out(size_t(centres.rows));
    for (int i = 0; i < centres.rows; ++i) out[size_t(i)].centre = centres.at<cv::Vec3f>(i);
    for (int i = 0; i < labels.rows; ++i) out[size_t(labels.at<int>(i))].share += 1.0;
    for (auto& c : out) c.share /= double(samples.size());
    return out;
}

float nearest(const cv::Vec3f& c, const std::vector<cv::Vec3f>& centres) {
    float best = std::numeric_limits<float>::max();
    for (const auto& k : centres) {
        const float d0 = c[0] - k[0], d1 = c[1] - k[1], d2 = c[2] - k[2];
        best = std::min(best, d0 * d0 + d1 * d1 + d2 * d2);
    }
    return std::sqrt(best);
}

// The backdrop's colours: the clusters of the colours along the picture's edges, less the
// small clusters unlike all others. Those are where a subject meets the frame (a portrait
// standing on the lower edge, a product cut off at the side).
std::vector<cv::Vec3f> backdropColours(const std::vector<cv::Vec3f>& edgeSamples) {
    std::vector<Cluster> all = clusters(edgeSamples, kBackdropClusters);
    std::sort(all.begin(), all.end(),
              [](const Cluster& a, const Cluster& b) { return a.share > b.share; });
    std::vector<cv::Vec3f> kept;
    double dropped = 0;
    for (const Cluster& c : all) {
        const bool minor = c.share < kForeignEdgeShare && dropped + c.share <= kMaxForeignShare;
        if (minor && !kept.empty() && nearest(c.centre, kept) > kForeignColour) {
            dropped += c.share;
            continue;
        }
        kept.push_back(c.centre);
    }
    return kept;
}

// The picture's edge band cut into pieces (three per edge), each with the backdrop colours
// found there. A pixel is compared with the pieces near it more than with far ones, so a blue
// subject against a beige sky still stands out when the lower edge happens to be blue.
struct EdgePiece {
    cv::Rect rect;
    std::vector<cv::Vec3f> colours;
    std::vector<cv::Vec3f> centres;
};

// The pieces in order around the frame (top left to right, right side down, bottom right to
// left, left side up), so a piece's neighbours are the ones before and after it.
std::vector<EdgePiece> edgePieces(const cv::Mat& lab) {
    const int b = edgeBand(lab);
    const int w = lab.cols, h = lab.rows;
    const auto across = [&](int i) { return std::pair{w * i / 3, w * (i + 1) / 3}; };
    const auto down = [&](int i) {
        return std::pair{b + (h - 2 * b) * i / 3, b + (h - 2 * b) * (i + 1) / 3};
    };
    std::vector<cv::Rect> rects;
    for (int i = 0; i < 3; ++i) {
        const auto [x0, x1] = across(i);
        rects.emplace_back(x0, 0, x1 - x0, b);
    }
    for (int i = 0; i < 3; ++i) {
        const auto [y0, y1] = down(i);
        rects.emplace_back(w - b, y0, b, y1 - y0);
    }
    for (int i = 2; i >= 0; --i) {
        const auto [x0, x1] = across(i);
        rects.emplace_back(x0, h - b, x1 - x0, b);
    }
    for (int i = 2; i >= 0; --i) {
        const auto [y0, y1] = down(i);
        rects.emplace_back(0, y0, b, y1 - y0);
    }
    std::vector<EdgePiece> pieces;
    for (const cv::Rect& r : rects) {
        EdgePiece piece{r, {}, {}};
        if (r.width > 0 && r.height > 0) sample(lab, r, piece.colours);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The colours that make up most of a piece (each at least a third of it).
std::vector<cv::Vec3f> mainColours(const std::vector<cv::Vec3f>& colours) {
    std::vector<cv::Vec3f> out;
    for (const Cluster& c : clusters(colours, kPieceClusters))
        if (c.share >= 0.34) out.push_back(c.centre);
    return out;
}

float distanceToRect(float x, float y, const cv::Rect& r) {
    const float dx = std::max({float(r.x) - x, 0.0f, x - float(r.x + r.width - 1)});
    const float dy = std::max({float(r.y) - y, 0.0f, y - float(r.y + r.height - 1)});
    return std::sqrt(dx * dx + dy * dy);
}

// How far each pixel's colour lies from the backdrop near it, 0 (backdrop) to 1 (clearly
// unlike it); CV_32F.
cv::Mat backdropContrast(const cv::Mat& lab) {
    std::vector<EdgePiece> pieces = edgePieces(lab);
    std::vector<cv::Vec3f> all;
    for (const auto& p : pieces) all.insert(all.end(), p.colours.begin(), p.colours.end());
    const std::vector<cv::Vec3f> backdrop = backdropColours(all);

    // Each piece keeps only backdrop colours: where a subject crosses the frame, its colours
    // must not count as backdrop. A large subject on an edge is set aside by the whole frame's
    // clusters; a smaller one shows as colours neither neighbouring piece is made of.
    std::vector<std::vector<cv::Vec3f>> common(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::vector<cv::Vec3f> kept;
        for (const auto& c : pieces[i].colours)
            if (nearest(c, backdrop) <= kForeignColour) kept.push_back(c);
        pieces[i].colours = std::move(kept);
        common[i] = mainColours(pieces[i].colours);
    }
    std::vector<float> spread;
    std::vector<EdgePiece> used;
    const size_t n = pieces.size();
    for (size_t i = 0; i < n; ++i) {
        std::vector<cv::Vec3f> around = common[(i + n - 1) % n];
        around.insert(around.end(), common[(i + 1) % n].begin(), common[(i + 1) % n].end());
        std::vector<cv::Vec3f> kept;
        for (const auto& c : pieces[i].colours)
            if (around.empty() || nearest(c, around) <= kForeignColour) kept.push_back(c);
        if (kept.size() < 4) continue;
        EdgePiece piece{pieces[i].rect, {}, {}};
        for (const Cluster& c : clusters(kept, kPieceClusters)) piece.centres.push_back(c.centre);
        for (const auto& c : kept) spread.push_back(nearest(c, piece.centres));
        used.push_back(std::move(piece));
    }
    if (used.empty()) return cv::Mat::zeros(lab.size(), CV_32F);

    // How far the backdrop itself strays from its colours: contrast counts beyond that.
    const size_t at = spread.size() * 9 / 10;
    std::nth_element(spread.begin(), spread.begin() + long(at), spread.end());
    const float floor = spread[at];

    // A piece further away than the nearest one counts as backdrop only for colours that match
    // it closely: kFarPenalty Lab units for every tenth of the picture further.
    const float reach = 0.1f * float(std::max(lab.cols, lab.rows));
    cv::Mat contrast(lab.size(), CV_32F);
    std::vector<float> away(used.size());
    for (int y = 0; y < lab.rows; ++y) {
        const auto* in = lab.ptr<cv::Vec3f>(y);
        auto* out = contrast.ptr<float>(y);
        for (int x = 0; x < lab.cols; ++x) {
            float closest = std::numeric_limits<float>::max();
            for (size_t i = 0; i < used.size(); ++i) {
                away[i] = distanceToRect(float(x), float(y), used[i].rect);
                closest = std::min(closest, away[i]);
            }
            float best = std::numeric_limits<float>::max();
            for (size_t i = 0; i < used.size(); ++i)
                best = std::min(best, nearest(in[x], used[i].centres) +
                                          kFarPenalty * (away[i] - closest) / reach);
            out[x] = std::clamp((best - floor) / kClearlyDifferent, 0.0f, 1.0f);
        }
    }
    return contrast;
}

}  // namespace

SeededRandom::SeededRandom() : m_saved(cv::theRNG().state) {
    cv::theRNG().state = 0x4b656c6d;
}

SeededRandom::~SeededRandom() {
    cv::theRNG().state = m_saved;
}

int threadCap() {
    return std::max(1, QThread::idealThreadCount() / 2);
}

void capThreads() {
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(threadCap()); });
}

cv::Mat toBgr(const QImage& image) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Opaque 32-bit pixels (what photographs decode to) lie in memory as B, G, R, 255: OpenCV
    // drops the fourth byte far faster than a conversion of the QImage does.
    if (image.format() == QImage::Format_RGB32) {
        const cv::Mat view(image.height(), image.width(), CV_8UC4,
                           const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_BGRA2BGR);
        return bgr;
    }
#endif
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                 size_t(rgb.bytesPerLine()));
    return view.clone();
}

cv::Mat reduced(const cv::Mat& bgr, int longSide) {
    const int side = std::max(bgr.cols, bgr.rows);
    if (side <= longSide) return bgr;
    const double f = double(longSide) / side;
    cv::Mat out;
    cv::resize(bgr, out,
               cv::Size(std::max(1, int(std::lround(bgr.cols * f))),
                        std::max(1, int(std::lround(bgr.rows * f)))),
               0, 0, cv::INTER_AREA);
    return out;
}

bool isFlat(const cv::Mat& bgr) {
    cv::Scalar mean, dev;
    cv::meanStdDev(bgr, mean, dev);
    return std::max({dev[0], dev[1], dev[2]}) < 2.0;
}

cv::Mat saliencyMap(const cv::Mat& bgr) {
    const cv::Mat zero = cv::Mat::zeros(bgr.size(), CV_32F);
    if (bgr.empty() || isFlat(bgr)) return zero;

    // Colour contrast against the backdrop, in Lab on a softened copy so grain does not count.
    cv::Mat soft;
    cv::GaussianBlur(bgr, soft, cv::Size(5, 5), 0);
    const cv::Mat lab = toLab(soft);

    const cv::Mat contrast = backdropContrast(lab);

    // Centre–surround on brightness (a fine blur against a wide one) sharpens the map where the
    // subject's outline and detail are.
    const double side = std::max(bgr.cols, bgr.rows);
    cv::Mat grey, centre, surround;
    cv::cvtColor(soft, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
    cv::GaussianBlur(grey, centre, cv::Size(0, 0), std::max(1.0, 0.01 * side));
    cv::GaussianBlur(grey, surround, cv::Size(0, 0), std::max(2.0, 0.08 * side));
    cv::Mat fine = cv::abs(centre - surround);
    cv::GaussianBlur(fine, fine, cv::Size(0, 0), std::max(1.0, 0.02 * side));
    double mx = 0;
    cv::minMaxLoc(fine, nullptr, &mx);
    if (mx > 0) fine /= mx;
    cv::Mat map = contrast.mul(0.6 + 0.4 * fine);
    return map;
}

std::optional<QRectF> salientBounds(const cv::Mat& saliency) {
    if (saliency.empty()) return std::nullopt;
    double mx = 0;
    cv::minMaxLoc(saliency, nullptr, &mx);
    if (mx < 0.2) return std::nullopt;
    cv::Mat s8;
    saliency.convertTo(s8, CV_8U, 255.0);
    cv::Mat bin;
    const double otsu = cv::threshold(s8, bin, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    if (otsu < 0.15 * 255) cv::threshold(s8, bin, 0.15 * 255, 255, cv::THRESH_BINARY);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(bin, labels, stats, centroids, 8);
    const double minArea = 0.002 * saliency.total();
    std::optional<cv::Rect> all;
    for (int i = 1; i < n; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < minArea) continue;
        const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                         stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        all = all ? (*all | r) : r;
    }
    if (!all) return std::nullopt;
    return QRectF(double(all->x) / saliency.cols, double(all->y) / saliency.rows,
                  double(all->width) / saliency.cols, double(all->height) / saliency.rows);
}

cv::Mat guidedFilter(const cv::Mat& guide, const cv::Mat& src, int radius, double eps) {
    const cv::Size box(2 * radius + 1, 2 * radius + 1);
    const auto mean = [&](const cv::Mat& m) {
        cv::Mat out;
        cv::boxFilter(m, out, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        return out;
    };
    const cv::Mat meanI = mean(guide), meanP = mean(src);
    const cv::Mat varI = mean(guide.mul(guide)) - meanI.mul(meanI);
    const cv::Mat covIP = mean(guide.mul(src)) - meanI.mul(meanP);
    const cv::Mat a = covIP / (varI + eps);
    const cv::Mat b = meanP - a.mul(meanI);
    return mean(a).mul(guide) + mean(b);
}

}  // namespace kelmora::vision
