#pragma once

#include "engine/SstResultItem.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The selective items of a pass as the instrument sends them for a plan of points: per point the item of
// its own frequency, then the bands around it (three items: one band below, one above; five: two below,
// one below, two above, one above), exact frequency codes, the last item closing the point. Each item's
// Re tells its point and place: point x 10 + place.
inline std::vector<TSstResultItem> SstPointStream(const std::vector<uint32_t> &centres, uint32_t band,
                                                  int itemsPerPoint) {
    static const std::vector<int> three = {0, -1, 1};
    static const std::vector<int> five = {0, -2, -1, 2, 1};
    const std::vector<int> &offsets = itemsPerPoint == 5 ? five : three;
    std::vector<TSstResultItem> items;
    for (std::size_t p = 0; p < centres.size(); ++p)
        for (std::size_t k = 0; k < offsets.size(); ++k)
            items.push_back({double(p * 10 + k), -double(p * 10 + k), centres[p] + uint32_t(offsets[k]) * band,
                             k + 1 == offsets.size() ? 1 : 0});
    return items;
}

// One stream of SstPointStream with the items [first, first + count) taken out, as a hold at a frame's
// boundary leaves it in a recording without a mark of the loss, and the points still whole in it.
struct SstCutStream {
    std::string name;
    std::vector<TSstResultItem> items;
    std::vector<int> wholePoints;
};

// Every cut of one to itemsPerPoint + 1 items at every place of the stream.
inline std::vector<SstCutStream> SstCutStreams(const std::vector<uint32_t> &centres, uint32_t band,
                                               int itemsPerPoint) {
    const std::vector<TSstResultItem> all = SstPointStream(centres, band, itemsPerPoint);
    std::vector<SstCutStream> cuts;
    for (std::size_t first = 0; first < all.size(); ++first)
        for (std::size_t count = 1; count <= std::size_t(itemsPerPoint) + 1 && first + count <= all.size(); ++count) {
            SstCutStream cut;
            cut.name = std::to_string(itemsPerPoint) + " items per point, " + std::to_string(count) +
                       " cut from item " + std::to_string(first);
            cut.items = all;
            cut.items.erase(cut.items.begin() + std::ptrdiff_t(first), cut.items.begin() + std::ptrdiff_t(first + count));
            for (std::size_t p = 0; p < centres.size(); ++p) {
                const std::size_t from = p * std::size_t(itemsPerPoint);
                if (from + std::size_t(itemsPerPoint) <= first || from >= first + count)
                    cut.wholePoints.push_back(int(p));
            }
            cuts.push_back(std::move(cut));
        }
    return cuts;
}

// The point of a measured group's items (by their Re), or -1 when they are not every place of one point.
inline int SstGroupPoint(const std::vector<double> &re) {
    std::set<int> points;
    std::set<int> places;
    for (double r : re) {
        points.insert(int(r) / 10);
        places.insert(int(r) % 10);
    }
    return points.size() == 1 && places.size() == re.size() ? *points.begin() : -1;
}
