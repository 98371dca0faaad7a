/*
 * Checks the geometry helpers for a resizable generation area: snapping a side length to the
 * allowed grid, resizing a size by dragging one of eight handles, and finding which handle a point
 * is near. Each case is a row of inputs and the expected output, run through one call, and the
 * inputs are printed on failure so a broken row is easy to find. In these tables y grows upward,
 * so a rectangle's top edge is its largest y.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kit/GenerationAreaResize.h"

using namespace kelmora;
namespace GA = kelmora::GenerationAreaResize;
using H = GenAreaHandle;

// The expected values round to the nearest multiple of 64 with halves going up, then clamp to
// 256..2048. So 288, which is 4.5×64, gives 320, while 287.9 gives 256, and 1056 gives 1088. The
// infinities clamp to the bounds and NaN falls to 256.
TEST(GenerationAreaResize, Snap) {
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const std::vector<std::pair<qreal, qreal>> rows = {
        {95, 256},    {300, 320},   {288, 320},   {287.9, 256},
        {352, 384},   {5000, 2048}, {2048, 2048}, {2080, 2048},
        {-500, 256},  {0, 256},     {1024, 1024}, {1055.9, 1024},
        {1056, 1088}, {inf, 2048},  {-inf, 256},  {std::numeric_limits<qreal>::quiet_NaN(), 256},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(GA::snap(in), out) << in;
}

// Each expected size moves by twice the pointer delta on every axis the handle owns, then snaps.
// Right with dx 32 gives 1024+64=1088, and bottom with dy 64 gives 1024−128=896. An axis the
// handle does not own is only snapped, so top ignores dx 100, and 1000 snaps to 1024.
TEST(GenerationAreaResize, ResizedPerHandle) {
    const struct {
        QSizeF from;
        H handle;
        QPointF delta;
        QSizeF to;
    } rows[] = {
        {{1024, 1024}, H::right, {32, 50}, {1088, 1024}},
        {{1024, 1024}, H::bottomLeft, {10, 10}, {1024, 1024}},
        {{1000, 1000}, H::top, {0, 0}, {1024, 1024}},
        {{1024, 1024}, H::top, {100, 64}, {1024, 1152}},
        {{1024, 1024}, H::bottom, {0, 64}, {1024, 896}},
        {{1024, 1024}, H::left, {-64, 0}, {1152, 1024}},
        {{1024, 1024}, H::topLeft, {-64, 64}, {1152, 1152}},
        {{1024, 1024}, H::topRight, {64, -64}, {1152, 896}},
        {{1024, 1024}, H::bottomLeft, {64, 64}, {896, 896}},
        {{1024, 1024}, H::bottomRight, {64, -64}, {1152, 1152}},
        {{512, 512}, H::bottomRight, {-1000, 1000}, {256, 256}},
        {{1024, 1024}, H::topRight, {5000, 5000}, {2048, 2048}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(GA::resized(r.from, r.handle, r.delta), r.to)
            << int(r.handle) << " " << r.delta.x() << "," << r.delta.y();
}

// With tolerance 8, a point is near an edge up to exactly 8 away, on either side: 108 is near the
// right edge of 0..100, but 108.5 and 91.5 are not, and 109,109 misses the corner. The last row's
// rectangle spans x 200..600 and y 300..500, so 600,500 is its top-right.
TEST(GenerationAreaResize, HandleHitTest) {
    const QRectF square(0, 0, 100, 100);
    const struct {
        QRectF rect;
        QPointF point;
        std::optional<H> hit;
    } rows[] = {
        {square, {3, 97}, H::topLeft},
        {square, {50, 105}, H::top},
        {square, {50, 50}, std::nullopt},
        {square, {120, 50}, std::nullopt},
        {square, {104, 2}, H::bottomRight},
        {square, {97, 97}, H::topRight},
        {square, {-3, -3}, H::bottomLeft},
        {square, {50, -8}, H::bottom},
        {square, {-8, 50}, H::left},
        {square, {108, 50}, H::right},  // exactly one tolerance out is still near
        {square, {108.5, 50}, std::nullopt},
        {square, {50, 91.5}, std::nullopt},
        {square, {109, 109}, std::nullopt},
        // A thin area puts a point near both horizontal edges: top wins, and corners first.
        {QRectF(0, 0, 100, 10), {50, 5}, H::top},
        {QRectF(0, 0, 100, 10), {2, 5}, H::topLeft},
        {QRectF(0, 0, 10, 100), {5, 50}, H::left},
        // A rectangle given with a negative size is read by its extremes.
        {QRectF(100, 100, -100, -100), {3, 97}, H::topLeft},
        {QRectF(200, 300, 400, 200), {600, 500}, H::topRight},
    };
    for (const auto& r : rows)
        EXPECT_EQ(GA::handle(r.point, r.rect, 8), r.hit) << r.point.x() << "," << r.point.y();
}
