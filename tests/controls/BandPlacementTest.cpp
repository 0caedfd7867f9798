#include "controls/BandPlacement.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

const QRect Bar(0, 0, 800, 112);

struct PlacementCase {
    const char *name;
    std::vector<QRect> wanted;
    std::vector<QRect> placed;
};

bool Overlap(const std::vector<QRect> &bands) {
    for (std::size_t i = 0; i < bands.size(); ++i)
        for (std::size_t j = i + 1; j < bands.size(); ++j)
            if (bands[i].intersects(bands[j]))
                return true;
    return false;
}

} // namespace

// Bands where a file wanted them: inside the bar and apart they stay; beyond the bar they are moved in
// (never resized); on one another, the later one goes to the nearest free place, in its row where there is
// room, else in the other row.
TEST(PlaceBandsInBar, MovesEveryBandInsideTheBarAndApart) {
    const int far = QWIDGETSIZE_MAX;
    const PlacementCase cases[] = {
        {"kept",
         {{0, 0, 300, 50}, {310, 0, 400, 80}, {0, 82, 200, 28}},
         {{0, 0, 300, 50}, {310, 0, 400, 80}, {0, 82, 200, 28}}},
        {"huge", {{far, far, 300, 50}}, {{500, 62, 300, 50}}},
        {"negative", {{-far, -far, 300, 50}}, {{0, 0, 300, 50}}},
        {"below the bar", {{100, 113, 200, 28}}, {{100, 84, 200, 28}}},
        {"wider and taller than the bar", {{-50, 40, 900, 200}}, {{0, 0, 900, 200}}},
        {"on one another", {{0, 0, 300, 50}, {0, 0, 300, 50}}, {{0, 0, 300, 50}, {304, 0, 300, 50}}},
        {"row full",
         {{0, 0, 400, 50}, {404, 0, 396, 50}, {300, 0, 200, 50}},
         {{0, 0, 400, 50}, {404, 0, 396, 50}, {300, 54, 200, 50}}},
        {"no room left", {{0, 0, 800, 112}, {far, far, 100, 20}}, {{0, 0, 800, 112}, {700, 92, 100, 20}}},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> placed = PlaceBandsInBar(c.wanted, Bar, 4);
        EXPECT_EQ(placed, c.placed);
    }
}

// Whatever the wanted places, even absurd ones, every band ends inside the bar with its own size, and
// bands that two rows of the bar can hold end apart.
TEST(PlaceBandsInBar, EveryBandEndsInsideTheBarAndApartWhereverItWasWanted) {
    const int far = QWIDGETSIZE_MAX;
    const std::vector<QRect> sizes = {
        {0, 0, 260, 30}, {0, 0, 440, 60}, {0, 0, 220, 40}, {0, 0, 220, 40}, {0, 0, 160, 40}};
    const QPoint spots[] = {{far, far}, {-far, -far}, {0, 113}, {far, -far}, {0, 0}, {790, 111}, {-1, 50}};
    for (const QPoint &a : spots)
        for (const QPoint &b : spots) {
            std::vector<QRect> wanted = sizes;
            for (std::size_t i = 0; i < wanted.size(); ++i)
                wanted[i].moveTo(i % 2 ? a : b);
            const std::vector<QRect> placed = PlaceBandsInBar(wanted, Bar, 4);
            ASSERT_EQ(placed.size(), wanted.size());
            for (std::size_t i = 0; i < placed.size(); ++i) {
                EXPECT_TRUE(Bar.contains(placed[i])) << i << ": " << placed[i].x() << ',' << placed[i].y();
                EXPECT_EQ(placed[i].size(), wanted[i].size());
            }
            EXPECT_FALSE(Overlap(placed)) << a.x() << ',' << a.y() << ' ' << b.x() << ',' << b.y();
        }
}

// The main window's bands, a 434 px menu and 548 px pages in the first row, in a window too narrow for the
// two side by side: the two rows hold them in another order where they can; where they cannot, the bands
// take rows below from where the two rows put them, apart.
TEST(PlaceBandsInRows, TwoRowsInAnotherOrderWhereTheyHoldTheBandsElseRowsBelow) {
    const std::vector<QRect> narrowOnly = {{0, 0, 434, 29}, {442, 0, 548, 69}, {0, 71, 124, 39}, {128, 71, 101, 29}};
    const std::vector<QRect> twoRows = PlaceBandsInRows(narrowOnly, 800, 112, 4);
    EXPECT_FALSE(Overlap(twoRows));
    for (const QRect &band : twoRows)
        EXPECT_TRUE(Bar.contains(band)) << band.x() << ',' << band.y();
    std::vector<QRect> tooMany = narrowOnly;
    tooMany.push_back({233, 71, 700, 29});
    const std::vector<QRect> rows = PlaceBandsInRows(tooMany, 800, 112, 4);
    EXPECT_FALSE(Overlap(rows));
    int bottom = 0;
    for (const QRect &band : rows) {
        EXPECT_TRUE(band.left() >= 0 && band.right() < 800) << band.x() << ',' << band.y();
        bottom = std::max(bottom, band.bottom() + 1);
    }
    EXPECT_GT(bottom, 112);
    EXPECT_EQ(PlaceBandsInRows(tooMany, 2000, 112, 4), PlaceBandsInBar(tooMany, QRect(0, 0, 2000, 112), 4));
}
