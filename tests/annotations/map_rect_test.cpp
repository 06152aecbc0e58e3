/*
 * Checks MapAnnotationRect, which carries a box stored against one page rectangle onto the page's
 * current rectangle. It goes by whole percents of the page's width and height, with halves rounded
 * to even on the way in and on the way back. A parameterised table gives, for each case, the
 * stored page, the current page, the stored box and the box expected. Two plain tests cover a
 * percent decided before rounding back and isUsablePageRect on pages of zero extent.
 */
#include "annotations/annotation_rect.h"

#include <gtest/gtest.h>

using annot::AnnRect;
using annot::MapAnnotationRect;

namespace {

// One table row: expected is where storedBox, measured on storedPage, must land on currentPage,
// and name becomes the case's suffix.
struct MapCase {
    const char* name;
    AnnRect storedPage;
    AnnRect currentPage;
    AnnRect storedBox;
    AnnRect expected;
};

class MapAnnotationRectTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapAnnotationRectTest, CarriesBoxOverInWholePercents) {
    const MapCase& c = GetParam();
    EXPECT_EQ(MapAnnotationRect(c.storedPage, c.currentPage, c.storedBox), c.expected);
}

// FirstPaintSnaps on an 800 by 1100 page: 300 px is 37.5 percent, so 38 and back to 304; 200 px is
// 18.18, so 18 and 198; 215 px is 19.5, so 20 and 220. Doubling the page doubles these, and
// mapping back gives the same box, so a snapped box no longer drifts.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapAnnotationRectTest,
    ::testing::Values(
        // 13 % left, 12 % top (from 12.5), 42 % right (42.5), 28 % bottom (27.5); 32.5 px rounds to 32.
        MapCase{"HalvesGoToEven",
                {10, 20, 210, 420},
                {100, 50, 350, 550},
                {36, 70, 95, 130},
                {132, 110, 205, 190}},
        MapCase{"FirstPaintSnaps",
                {0, 0, 800, 1100},
                {0, 0, 800, 1100},
                {300, 200, 352, 215},
                {304, 198, 352, 220}},
        MapCase{"SnappedBoxFollowsZoom",
                {0, 0, 800, 1100},
                {0, 0, 1600, 2200},
                {304, 198, 352, 220},
                {608, 396, 704, 440}},
        MapCase{"SnappedBoxIsStable",
                {0, 0, 1600, 2200},
                {0, 0, 800, 1100},
                {608, 396, 704, 440},
                {304, 198, 352, 220}},
        MapCase{"ScrollingMovesWithPage",
                {0, 0, 800, 1100},
                {-40, -300, 760, 800},
                {304, 198, 352, 220},
                {264, -102, 312, -80}},
        // 9 px on an extent of 120 is 7.4999... percent in extended precision, so 7, not 8.
        MapCase{
            "ExtendedPrecisionDifference", {0, 0, 120, 120}, {0, 0, 120, 120}, {9, 9, 9, 9}, {8, 8, 8, 8}},
        // An extent of 30 at 95 percent is 28.5000...1 in extended precision, so 29, not 28.
        MapCase{
            "ExtendedPrecisionProduct", {0, 0, 100, 100}, {0, 0, 30, 30}, {95, 95, 95, 95}, {29, 29, 29, 29}},
        MapCase{"DraggedLeftAndUpStaysUnordered",
                {0, 0, 100, 100},
                {0, 0, 200, 200},
                {60, 70, 10, 20},
                {120, 140, 20, 40}},
        MapCase{"OutsideThePageCarriesOver",
                {0, 0, 100, 100},
                {10, 10, 210, 210},
                {-20, -5, 130, 150},
                {-30, 0, 270, 310}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 9-pixel case is decided by the percent, not by the rounding back.
TEST(MapAnnotationRect, NinePixelsOn120IsSevenPercent) {
    const AnnRect r = MapAnnotationRect({0, 0, 120, 120}, {0, 0, 100, 100}, {9, 9, 9, 9});
    EXPECT_EQ(r, (AnnRect{7, 7, 7, 7}));
}

// Equal left and right, or equal top and bottom, makes a page unusable; one pixel each way already
// counts.
TEST(MapAnnotationRect, ZeroExtentPagesAreNotUsable) {
    EXPECT_FALSE(annot::isUsablePageRect({5, 5, 5, 100}));
    EXPECT_FALSE(annot::isUsablePageRect({5, 5, 100, 5}));
    EXPECT_TRUE(annot::isUsablePageRect({5, 5, 6, 6}));
}

} // namespace
