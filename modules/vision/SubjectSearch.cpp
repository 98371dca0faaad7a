// The subject search behind the on-device cut-out (BackgroundRemoval): a saliency map of a
// reduced copy of the picture seeds GrabCut; bands, out-of-focus shapes, scraps and clutter are
// set aside; the subject found is scaled back with its outline refined against the picture.
#include "SubjectSearch.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <opencv2/imgproc.hpp>

#include "OpenCVSupport.h"

namespace kelmora::vision {

namespace {

// A subject smaller than this share of the picture is a scrap, not a subject; one covering
// nearly all of it means nothing stood out from a backdrop.
constexpr double kMinSubjectShare = 0.01;
constexpr double kMaxSubjectShare = 0.9;
// Regions below this share are specks GrabCut left behind.
constexpr double kSpeckShare = 0.002;
constexpr int kGrabCutRounds = 3;
// The largest size (longer side) the outline is refined at; larger pictures get the refined
// outline scaled up.
constexpr int kRefineSide = 512;
// A region counts as a subject beside the strongest one when its weight (size, how much it
// stands out, how central it is) is at least this share of the strongest's.
constexpr double kCompanionWeight = 0.3;
// More separate regions of like weight than this are clutter or a repeated pattern (shelves,
// lamps and frames; a row of houses); several subjects are two people or three fruit.
constexpr int kMaxSubjects = 3;
// Several subjects stand together (two people, three fruit): each lies within this many times
// the smaller one's size (the square root of its area) of another. Further apart, with more
// regions that stood out less left about them, they are things scattered about a desk or a
// room, not one group a person would cut out.
constexpr double kMaxSubjectGap = 1.0;
// A subject touches at most this share of the picture's border; more is the backdrop itself.
constexpr double kMaxBorderContact = 0.5;
// Outline sharpness (see outlineSharpness) below which a region is out of focus: part of a
// soft backdrop.
constexpr double kMinSharpness = 1.45;
// Colour histograms of the subject and its surroundings closer than this (Bhattacharyya
// distance) mean the region is not distinct from what is around it.
constexpr double kMinDistinctness = 0.35;
// What was kept must be most of what stands out. Kept regions with the salient areas they touch
// below this share are a part of something larger (a cup's rim without its body, a cat's eye);
// below kMinSalientShare of all the salient area, one piece of a scattering or a pattern.
constexpr double kMinConnectedShare = 0.5;
constexpr double kMinSalientShare = 0.3;
// Salient pixels standing out less than this share of how strongly the kept regions do on
// average are a glow or a shadow around them (floodlights in the sky around a rocket), not
// more of what stands out.
constexpr double kHaloShare = 0.5;
// A region lying within this share of the picture's longer side of a kept subject is a part of
// it that GrabCut cut off along a shadow or a thin dark line (an ear beside a head), when its
// weight is at least kMinNeighbourWeight of the strongest subject's.
constexpr double kNeighbourReach = 0.02;
constexpr double kMinNeighbourWeight = 0.05;
// The square in each top corner of the picture (this share of its sides) and how much of it a
// subject may cover. The top corners show what is behind a subject (a wall, the sky, a flag
// behind a person); a kept region filling one holds the backdrop.
constexpr double kCornerSide = 0.05;
constexpr double kMaxCornerCover = 0.5;
// A strip: a region whose thickness (twice the radius of the largest disc inside it) is below
// this share of its length, running over more than half the picture: a cornice, a stripe of a
// pattern, a rail. A bottle or a person is several times thicker for its height.
constexpr double kMaxStripThickness = 0.06;
// Sky: a region along the top edge (touching it over this share of the width) whose inside is
// flatter than its surroundings (its fine detail below kMaxSkyTexture of theirs).
constexpr double kMinSkyTopContact = 0.3;
constexpr double kMaxSkyTexture = 0.6;
// An outline that follows no strong edge: the strongest tenth of the brightness change along it
// below this share of the picture's strongest tenth. A real subject's outline is where the
// picture changes most.
constexpr double kMinOutlineEdge = 0.35;
// Below this brightness change per pixel (0–255 levels) a picture does not change at all.
constexpr double kFlatGradient = 1.0;
// A region only somewhat unlike its surroundings in colour (distinctness below this) whose
// fine detail is also theirs (within kAlikeTexture either way) is a piece of the backdrop: one
// house of a street, a stripe of a pattern, a patch of fur. A subject differs in one or the
// other: its colour stands well apart, or its surface is smoother or busier than what is around.
constexpr double kMaxBackdropDistinctness = 0.8;
constexpr double kAlikeTexture = 1.12;
// A region this little unlike its surroundings in colour (distinctness below this) must lie
// wholly inside the picture, its own outline all round setting it apart. Running out of the
// picture along a side (over more than kMaxFaintRunOff of that side), it is a piece of
// something going on beyond the frame: the lower floor of a building, a stretch of wall.
constexpr double kMaxFaintDistinctness = 0.6;
constexpr double kMaxFaintRunOff = 0.1;
// How far in from the picture's edges the frame of the second search lies (see wholeOf).
constexpr double kFrameInset = 0.03;
// How far beyond the subject found its outline may move when it is settled (see settleOutline),
// as a share of the picture's longer side, and how many GrabCut rounds settle it.
constexpr double kSettleReach = 0.05;
constexpr int kSettleRounds = 3;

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

// How the region's pixels lie along the picture's four edges.
struct EdgeContact {
    int top = 0, bottom = 0, left = 0, right = 0;
    int total() const { return top + bottom + left + right; }
};

EdgeContact edgeContact(const cv::Mat& region) {
    EdgeContact c;
    const int w = region.cols, h = region.rows;
    c.top = cv::countNonZero(region.row(0));
    c.bottom = cv::countNonZero(region.row(h - 1));
    c.left = cv::countNonZero(region.col(0));
    c.right = cv::countNonZero(region.col(w - 1));
    return c;
}

// A band from one edge of the picture to the opposite one, meeting both along most of its
// own extent: sky over the horizon, a row of facades, a plank. Backdrop, never a subject.
bool isBand(const EdgeContact& c, const cv::Rect& box) {
    const bool across = c.left >= 0.6 * box.height && c.right >= 0.6 * box.height;
    const bool down = c.top >= 0.6 * box.width && c.bottom >= 0.6 * box.width;
    return across || down;
}

// A band around a region, `reach` pixels wide.
cv::Mat surroundings(const cv::Mat& region, int reach) {
    cv::Mat outer;
    cv::dilate(
        region, outer,
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    return outer & ~region;
}

// How far around a region its surroundings are looked at: 6 % of the picture's longer side.
int surroundingReach(const cv::Mat& picture) {
    return std::max(4, int(std::lround(0.06 * std::max(picture.cols, picture.rows))));
}

// The brightness gradient of a picture seen at one scale (Gaussian of `sigma` pixels).
cv::Mat gradientAt(const cv::Mat& grey, double sigma) {
    cv::Mat soft, gx, gy, magnitude;
    cv::GaussianBlur(grey, soft, cv::Size(0, 0), sigma);
    cv::Sobel(soft, gx, CV_32F, 1, 0, 3, 0.125);
    cv::Sobel(soft, gy, CV_32F, 0, 1, 3, 0.125);
    cv::magnitude(gx, gy, magnitude);
    return magnitude;
}

// A map's values under a mask, in no particular order.
std::vector<float> valuesUnder(const cv::Mat& map, const cv::Mat& mask) {
    std::vector<float> values;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        const float* v = map.ptr<float>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (m[x]) values.push_back(v[x]);
    }
    return values;
}

// The strongest tenth of a map's values under a mask.
double strongTenth(const cv::Mat& map, const cv::Mat& mask) {
    std::vector<float> values = valuesUnder(map, mask);
    if (values.empty()) return 0.0;
    const size_t at = values.size() * 9 / 10;
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

// How crisp a region's outline is: the steepest brightness change along it seen at a fine
// scale against the same seen at a coarse one. A crisp edge is several times steeper up close;
// an edge that a lens's depth of field already spread (a soft backdrop's shapes) barely is.
double outlineSharpness(const cv::Mat& region, const cv::Mat& fine, const cv::Mat& coarse) {
    const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
    cv::Mat inner, outer;
    cv::erode(region, inner, round);
    cv::dilate(region, outer, round);
    const cv::Mat outline = outer & ~inner;
    const double wide = strongTenth(coarse, outline);
    if (wide < 1.0) return 0.0;  // no edge at all
    return strongTenth(fine, outline) / wide;
}

// How unlike its surroundings a region is: the Bhattacharyya distance between the colour
// histograms of the region and of a band around it (0 alike, 1 nothing in common).
double distinctness(const cv::Mat& small, const cv::Mat& region) {
    const cv::Mat around = surroundings(region, surroundingReach(region));
    if (cv::countNonZero(around) == 0) return 0.0;
    const int channels[] = {0, 1, 2};
    const int bins[] = {8, 8, 8};
    const float range[] = {0, 256};
    const float* ranges[] = {range, range, range};
    cv::Mat inside, outside;
    cv::calcHist(&small, 1, channels, region, inside, 3, bins, ranges);
    cv::calcHist(&small, 1, channels, around, outside, 3, bins, ranges);
    return cv::compareHist(inside, outside, cv::HISTCMP_BHATTACHARYYA);
}

// Clears bands that run across the whole picture: runs of rows covered from the left edge to
// the right (the light sky over a horizon, a row of facades) unless they reach the lower edge,
// where a subject's shoulders or base may span the frame, and runs of columns covered from top
// to bottom (a plank, a wall's edge). A region lying mostly in such runs goes entirely.
void clearBands(cv::Mat& fg) {
    cv::Mat band = cv::Mat::zeros(fg.size(), CV_8U);
    std::vector<bool> fullRow(size_t(fg.rows));
    const int w = fg.cols, h = fg.rows;
    // Reaching an edge: covered somewhere in the few pixels next to it.
    const int mx = std::max(2, w / 30), my = std::max(2, h / 30);
    for (int y = 0; y < h; ++y) {
        const cv::Mat row = fg.row(y);
        fullRow[size_t(y)] = cv::countNonZero(row.colRange(0, mx)) > 0 &&
                             cv::countNonZero(row.colRange(w - mx, w)) > 0 &&
                             cv::countNonZero(row) >= 0.9 * w;
    }
    for (int y = h - 1; y >= 0 && fullRow[size_t(y)]; --y) fullRow[size_t(y)] = false;
    for (int y = 0; y < h; ++y)
        if (fullRow[size_t(y)]) band.row(y).setTo(255, fg.row(y));
    for (int x = 0; x < w; ++x) {
        const cv::Mat col = fg.col(x);
        if (cv::countNonZero(col.rowRange(0, my)) > 0 &&
            cv::countNonZero(col.rowRange(h - my, h)) > 0 && cv::countNonZero(col) >= 0.9 * h)
            band.col(x).setTo(255, col);
    }
    if (cv::countNonZero(band) == 0) return;
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(fg, labels, stats, centroids, 8);
    for (int i = 1; i < n; ++i) {
        const cv::Mat region = labels == i;
        if (cv::countNonZero(region & band) > 0.5 * stats.at<int>(i, cv::CC_STAT_AREA))
            fg.setTo(0, region);
    }
    fg.setTo(0, band);
    // What the cut leaves along a band's ragged rim goes too.
    cv::morphologyEx(fg, fg, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
}

// A long thin region running over more than half the picture (see kMaxStripThickness).
bool isStrip(const cv::Mat& region, const cv::Rect& box) {
    const double length = std::max(box.width, box.height);
    const bool spans = box.width > 0.5 * region.cols || box.height > 0.5 * region.rows;
    if (!spans) return false;
    cv::Mat padded, distance;
    cv::copyMakeBorder(region, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
    cv::distanceTransform(padded, distance, cv::DIST_L2, 3);
    double radius = 0;
    cv::minMaxLoc(distance, nullptr, &radius);
    return 2.0 * radius < kMaxStripThickness * length;
}

// The mean of a map under a mask (0 for an empty mask).
double meanUnder(const cv::Mat& map, const cv::Mat& mask) {
    return cv::countNonZero(mask) ? cv::mean(map, mask)[0] : 0.0;
}


// Sky kept as a subject: along the top edge and flatter than what is around it (see
// kMinSkyTopContact).
bool isSky(const cv::Mat& region, const cv::Mat& fine) {
    if (cv::countNonZero(region.row(0)) < kMinSkyTopContact * region.cols) return false;
    const double around = meanUnder(fine, surroundings(region, surroundingReach(region)));
    return around > 0 && meanUnder(fine, region) < kMaxSkyTexture * around;
}

// The median of a map's values under a mask.
double medianUnder(const cv::Mat& map, const cv::Mat& mask) {
    std::vector<float> values = valuesUnder(map, mask);
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The brightness change along a region's outline against the picture's strongest changes.
double outlineEdge(const cv::Mat& region, const cv::Mat& fine, double pictureEdge) {
    if (pictureEdge <= 0) return 1.0;
    const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    cv::Mat inner, outer;
    cv::erode(region, inner, round);
    cv::dilate(region, outer, round);
    return medianUnder(fine, outer & ~inner) / pictureEdge;
}

// Whether a region is a piece of the backdrop: alike in colour and fine detail to what is
// around it (see kMaxBackdropDistinctness).
bool likeItsSurroundings(const cv::Mat& small, const cv::Mat& region, const cv::Mat& fine) {
    if (distinctness(small, region) >= kMaxBackdropDistinctness) return false;
    const double around = meanUnder(fine, surroundings(region, surroundingReach(region)));
    if (around <= 0) return false;
    const double ratio = meanUnder(fine, region) / around;
    return ratio < kAlikeTexture && ratio > 1.0 / kAlikeTexture;
}

// How much of what stands out the kept regions hold: of the salient areas they touch, and of
// all the salient area (see kMinConnectedShare).
struct SalientCover {
    double connected = 0;
    double overall = 0;
};

SalientCover salientCover(const cv::Mat& kept, const cv::Mat& seeds) {
    cv::Mat labels;
    const int n = cv::connectedComponents(seeds, labels, 8, CV_32S);
    std::vector<char> touched(size_t(n), 0);
    for (int y = 0; y < kept.rows; ++y) {
        const uchar* k = kept.ptr<uchar>(y);
        const int* l = labels.ptr<int>(y);
        for (int x = 0; x < kept.cols; ++x)
            if (k[x] && l[x] > 0) touched[size_t(l[x])] = 1;
    }
    cv::Mat joined = kept.clone();
    for (int y = 0; y < kept.rows; ++y) {
        uchar* j = joined.ptr<uchar>(y);
        const int* l = labels.ptr<int>(y);
        for (int x = 0; x < kept.cols; ++x)
            if (touched[size_t(l[x])] && l[x] > 0) j[x] = 255;
    }
    const double area = cv::countNonZero(kept);
    const double withTouched = cv::countNonZero(joined);
    const double all = cv::countNonZero(seeds | kept);
    return {withTouched > 0 ? area / withTouched : 0.0, all > 0 ? area / all : 0.0};
}

struct Candidate {
    cv::Mat region;
    double weight = 0;
};

// Adds to `kept` every candidate of at least `minWeight` lying next to it (see
// kNeighbourReach), and those next to what was added, in turn.
void joinNeighbours(cv::Mat& kept, const std::vector<Candidate>& candidates, double minWeight) {
    const int reach =
        std::max(2, int(std::lround(kNeighbourReach * std::max(kept.cols, kept.rows))));
    const cv::Mat round =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1));
    std::vector<bool> joined(candidates.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        cv::Mat near;
        cv::dilate(kept, near, round);
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            if (joined[i] || c.weight < minWeight || cv::countNonZero(c.region & near) == 0)
                continue;
            joined[i] = true;
            if (cv::countNonZero(c.region & ~kept) == 0) continue;  // already kept
            kept |= c.region;
            grew = true;
        }
    }
}

// Whether each of the candidates of at least `minWeight` lies near another of them (see
// kMaxSubjectGap).
bool standTogether(const std::vector<Candidate>& candidates, double minWeight) {
    std::vector<const Candidate*> subjects;
    std::vector<double> areas;
    for (const Candidate& c : candidates)
        if (c.weight >= minWeight) {
            subjects.push_back(&c);
            areas.push_back(double(cv::countNonZero(c.region)));
        }
    for (size_t i = 0; i < subjects.size(); ++i) {
        cv::Mat distance;
        cv::distanceTransform(~subjects[i]->region, distance, cv::DIST_L2, 3);
        bool near = false;
        for (size_t j = 0; j < subjects.size() && !near; ++j) {
            if (j == i) continue;
            double gap = 0;
            cv::minMaxLoc(distance, &gap, nullptr, nullptr, nullptr, subjects[j]->region);
            near = gap <= kMaxSubjectGap * std::sqrt(std::min(areas[i], areas[j]));
        }
        if (!near) return false;
    }
    return true;
}

// Whether a region covers more than kMaxCornerCover of either top corner's square.
bool fillsATopCorner(const cv::Mat& region) {
    const int w = std::max(2, int(std::lround(kCornerSide * region.cols)));
    const int h = std::max(2, int(std::lround(kCornerSide * region.rows)));
    const double limit = kMaxCornerCover * w * h;
    return cv::countNonZero(region(cv::Rect(0, 0, w, h))) > limit ||
           cv::countNonZero(region(cv::Rect(region.cols - w, 0, w, h))) > limit;
}

// Whether a region only faintly unlike its surroundings runs out of the picture along a side
// (see kMaxFaintDistinctness).
bool runsOffFaintly(const cv::Mat& small, const cv::Mat& region) {
    const EdgeContact c = edgeContact(region);
    const bool runsOff = std::max(c.top, c.bottom) > kMaxFaintRunOff * region.cols ||
                         std::max(c.left, c.right) > kMaxFaintRunOff * region.rows;
    return runsOff && distinctness(small, region) < kMaxFaintDistinctness;
}

// Of the regions GrabCut settled on, the subjects: each region that is more than a speck,
// that the saliency map vouched for, that is no band across the picture and not out of
// focus; then the strongest and those nearly as strong (two people, three fruit), with the
// parts lying next to them. Empty when what is left cannot be a subject: nothing, clutter, a
// scrap, the backdrop all round the border or in a top corner, something no different from its
// surroundings, or a small share of what stands out.
// When what was kept is only part of a larger salient area, it goes to `part` (when given), so
// the caller may look for the whole.
cv::Mat chooseSubjects(const cv::Mat& fg, const cv::Mat& seeds, const cv::Mat& saliency,
                       const cv::Mat& small, cv::Mat* part = nullptr) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(fg, labels, stats, centroids, 8);
    cv::Mat grey;
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
    const cv::Mat fine = gradientAt(grey, 1.0), coarse = gradientAt(grey, 3.0);
    // The picture's strong changes, among the pixels where it changes at all (a plain backdrop
    // has none, and its subject's outline is then the strongest change there is).
    const double pictureEdge = strongTenth(fine, fine > kFlatGradient);

    const double total = double(fg.total());
    const double halfDiagonal = 0.5 * std::hypot(fg.cols, fg.rows);
    std::vector<Candidate> candidates;
    for (int i = 1; i < n; ++i) {
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        if (area < kSpeckShare * total) continue;
        cv::Mat region = labels == i;
        if (cv::countNonZero(region & seeds) == 0) continue;
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH),
                           stats.at<int>(i, cv::CC_STAT_HEIGHT));
        if (isBand(edgeContact(region), box)) continue;
        if (isStrip(region, box)) continue;
        if (isSky(region, fine)) continue;
        if (outlineSharpness(region, fine, coarse) < kMinSharpness) continue;
        if (outlineEdge(region, fine, pictureEdge) < kMinOutlineEdge) continue;
        const double off = std::hypot(centroids.at<double>(i, 0) - 0.5 * fg.cols,
                                      centroids.at<double>(i, 1) - 0.5 * fg.rows) /
                           halfDiagonal;
        const double central = std::exp(-off * off / (2 * 0.45 * 0.45));
        candidates.push_back({region, area * cv::mean(saliency, region)[0] * central});
    }
    if (candidates.empty()) return {};
    double strongest = 0;
    for (const Candidate& c : candidates) strongest = std::max(strongest, c.weight);
    cv::Mat kept = cv::Mat::zeros(fg.size(), CV_8U);
    int count = 0;
    for (const Candidate& c : candidates)
        if (c.weight >= kCompanionWeight * strongest) {
            kept |= c.region;
            ++count;
        }
    if (count > kMaxSubjects) return {};
    if (count > 1 && candidates.size() > size_t(count) &&
        !standTogether(candidates, kCompanionWeight * strongest))
        return {};
    joinNeighbours(kept, candidates, kMinNeighbourWeight * strongest);

    const double share = double(cv::countNonZero(kept)) / total;
    if (share < kMinSubjectShare || share > kMaxSubjectShare) return {};
    const double border = 2.0 * (fg.cols + fg.rows);
    if (edgeContact(kept).total() > kMaxBorderContact * border) return {};
    if (fillsATopCorner(kept)) return {};
    if (distinctness(small, kept) < kMinDistinctness) return {};
    if (likeItsSurroundings(small, kept, fine)) return {};
    if (runsOffFaintly(small, kept)) return {};
    // What stands out, less the faint glow around the kept regions (see kHaloShare).
    const cv::Mat standsOut = seeds & (saliency >= kHaloShare * meanUnder(saliency, kept));
    const SalientCover cover = salientCover(kept, standsOut);
    if (cover.overall < kMinSalientShare) return {};
    if (cover.connected < kMinConnectedShare) {
        if (part) *part = kept;
        return {};
    }
    return kept;
}

// The whole object a kept part belongs to (a cup's rim stood out, not its body and saucer):
// GrabCut again inside a frame a little in from the picture's edges, the part held as surely
// subject, the frame's outside surely backdrop. What it finds must pass the same checks, with
// the part as its only seed; otherwise nothing.
cv::Mat wholeOf(const cv::Mat& part, const cv::Mat& small, const cv::Mat& saliency) {
    const int mx = std::max(2, int(std::lround(kFrameInset * small.cols)));
    const int my = std::max(2, int(std::lround(kFrameInset * small.rows)));
    cv::Mat mask(small.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    mask(cv::Rect(mx, my, small.cols - 2 * mx, small.rows - 2 * my)).setTo(cv::GC_PR_FGD);
    cv::Mat sure;
    cv::erode(part, sure, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    mask.setTo(cv::GC_FGD, sure & (mask == cv::GC_PR_FGD));
    cv::Mat bgdModel, fgdModel;
    cv::grabCut(small, mask, cv::Rect(), bgdModel, fgdModel, kGrabCutRounds, cv::GC_INIT_WITH_MASK);
    cv::Mat fg = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    cv::morphologyEx(fg, fg, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    clearBands(fg);
    return chooseSubjects(fg, part, saliency, small);
}

// The subject's outline settled against the picture's colours: GrabCut once more, starting from
// the subject found instead of from the salient pixels (which hold bits of backdrop that stood
// out, and miss the subject's own plain or shaded parts). The subject's inside stays surely
// subject and the picture beyond kSettleReach surely backdrop, so the outline moves only near
// where it was: more of a dark coat down to the frame's edge, or of a fruit's shaded flank,
// joins the subject.
cv::Mat settleOutline(const cv::Mat& fg, const cv::Mat& small) {
    const int reach =
        std::max(2, int(std::lround(kSettleReach * std::max(small.cols, small.rows))));
    cv::Mat inside, near;
    cv::erode(fg, inside, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    cv::dilate(fg, near,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1)));
    cv::Mat mask(small.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    mask.setTo(cv::GC_PR_BGD, near);
    mask.setTo(cv::GC_PR_FGD, fg);
    mask.setTo(cv::GC_FGD, inside);
    if (cv::countNonZero(mask == cv::GC_BGD) == 0 || cv::countNonZero(inside) == 0) return fg;
    cv::Mat bgdModel, fgdModel;
    cv::grabCut(small, mask, cv::Rect(), bgdModel, fgdModel, kSettleRounds,
                cv::GC_INIT_WITH_MASK);
    const cv::Mat settled = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    // An outline that ran into the backdrop (over most of the picture, along its border or into
    // a top corner) is no better settled: the subject stays as it was found.
    const double share = double(cv::countNonZero(settled)) / double(settled.total());
    const double border = 2.0 * (settled.cols + settled.rows);
    if (share > kMaxSubjectShare || fillsATopCorner(settled) ||
        edgeContact(settled).total() > kMaxBorderContact * border)
        return fg;
    return settled;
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
    clearBands(fg);
    cv::Mat part;
    fg = chooseSubjects(fg, seeds, saliency, small, &part);
    if (fg.empty() && !part.empty()) fg = wholeOf(part, small, saliency);
    if (fg.empty()) return {};
    fg = settleOutline(fg, small);
    fillSmallPockets(fg);
    return fg;
}

// The reduced subject scaled back to the picture's size, its outline refined with a guided
// filter over the picture's brightness so it follows the real edge instead of the reduced
// pixels. Pictures larger than kRefineSide are refined at that size and the result scaled up.
cv::Mat refineToFullSize(const cv::Mat& reducedMask, const cv::Mat& bgr) {
    const cv::Mat guideImage = vision::reduced(bgr, kRefineSide);
    cv::Mat soft;
    reducedMask.convertTo(soft, CV_32F, 1.0 / 255.0);
    if (soft.size() != guideImage.size())
        cv::resize(soft, soft, guideImage.size(), 0, 0, cv::INTER_LINEAR);
    const double factor = double(guideImage.cols) / reducedMask.cols;
    const int radius = std::max(2, int(std::ceil(1.5 * factor)));
    cv::Mat guide;
    cv::cvtColor(guideImage, guide, cv::COLOR_BGR2GRAY);
    guide.convertTo(guide, CV_32F, 1.0 / 255.0);
    cv::Mat refined = vision::guidedFilter(guide, soft, radius, 1e-3);
    if (refined.size() != bgr.size())
        cv::resize(refined, refined, bgr.size(), 0, 0, cv::INTER_LINEAR);
    // Steepen the filtered ramp so the outline is crisp, with a pixel or two of soft edge:
    // (v - 0.55) * 4 + 0.5, as 8 bits.
    cv::Mat alpha;
    refined.convertTo(alpha, CV_8U, 255.0 * 4.0, 255.0 * (0.5 - 0.55 * 4.0));
    return alpha;
}

}  // namespace

std::optional<QImage> subjectMask(const QImage& image, int workingSide) {
    if (image.isNull()) return std::nullopt;
    vision::capThreads();
    try {
        const vision::SeededRandom seeded;
        const cv::Mat bgr = vision::toBgr(image);
        if (vision::isFlat(bgr)) return std::nullopt;
        const cv::Mat fg = segmentReduced(vision::reduced(bgr, workingSide));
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

}  // namespace kelmora::vision
