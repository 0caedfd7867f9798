#include "controls/BandPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The band moved into the bar as far as its size allows.
QRect InsideBar(QRect band, const QRect &bar) {
    const int left = std::clamp(band.x(), bar.left(), std::max(bar.left(), bar.left() + bar.width() - band.width()));
    const int top = std::clamp(band.y(), bar.top(), std::max(bar.top(), bar.top() + bar.height() - band.height()));
    band.moveTo(left, top);
    return band;
}

bool Free(const QRect &band, const std::vector<QRect> &placed) {
    return std::none_of(placed.begin(), placed.end(), [&band](const QRect &other) { return other.intersects(band); });
}

// The places worth trying: the wanted column and row, the bar's edges, and beside, above and below every
// band placed so far.
QRect NearestFreePlace(const QRect &wanted, const QRect &bar, const std::vector<QRect> &placed, int gap) {
    std::vector<int> xs{wanted.x(), bar.left()};
    std::vector<int> ys{wanted.y(), bar.top(), bar.top() + bar.height() - wanted.height()};
    for (const QRect &other : placed) {
        xs.push_back(other.x() + other.width() + gap);
        xs.push_back(other.x() - gap - wanted.width());
        ys.push_back(other.y());
        ys.push_back(other.y() + other.height() + gap);
        ys.push_back(other.y() - gap - wanted.height());
    }
    const QRect home = InsideBar(wanted, bar);
    QRect best = home;
    long long bestCost = std::numeric_limits<long long>::max();
    for (int y : ys)
        for (int x : xs) {
            const QRect place = InsideBar(QRect(QPoint(x, y), wanted.size()), bar);
            // Any place in the band's own row beats one in another row.
            const long long cost = std::llabs(static_cast<long long>(place.x()) - home.x()) +
                                   (bar.width() + 1LL) * std::llabs(static_cast<long long>(place.y()) - home.y());
            if (cost < bestCost && Free(place, placed)) {
                best = place;
                bestCost = cost;
            }
        }
    return best;
}

bool AnyOverlap(const std::vector<QRect> &bands) {
    for (std::size_t i = 0; i < bands.size(); ++i)
        for (std::size_t j = i + 1; j < bands.size(); ++j)
            if (bands[i].intersects(bands[j]))
                return true;
    return false;
}

// The bands laid out afresh in rows from the bar's top left, the tallest first, each in the first row
// with room left for it; empty when they do not fit the bar so.
std::vector<QRect> RowsTallestFirst(const std::vector<QRect> &bands, const QRect &bar, int gap) {
    std::vector<std::size_t> order(bands.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&bands](std::size_t a, std::size_t b) { return bands[a].height() > bands[b].height(); });
    struct Row {
        int top;
        int height;
        int used;
    };
    std::vector<Row> rows;
    std::vector<QRect> placed(bands.size());
    for (std::size_t i : order) {
        const QSize size = bands[i].size();
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) {
            return size.height() <= r.height && r.used + size.width() <= bar.width();
        });
        if (row == rows.end()) {
            const int top = rows.empty() ? 0 : rows.back().top + rows.back().height + gap;
            if (top + size.height() > bar.height() || size.width() > bar.width())
                return {};
            rows.push_back({top, size.height(), 0});
            row = rows.end() - 1;
        }
        placed[i] = QRect(QPoint(bar.left() + row->used, bar.top() + row->top), size);
        row->used += size.width() + gap;
    }
    return placed;
}

} // namespace

std::vector<QRect> PlaceBandsInBar(const std::vector<QRect> &wanted, const QRect &bar, int gap) {
    std::vector<QRect> placed;
    placed.reserve(wanted.size());
    for (const QRect &band : wanted) {
        const QRect inside = InsideBar(band, bar);
        placed.push_back(Free(inside, placed) ? inside : NearestFreePlace(band, bar, placed, gap));
    }
    if (!AnyOverlap(placed))
        return placed;
    // Bands side by side without a gap rather than on one another.
    for (int spacing : {gap, 0})
        if (std::vector<QRect> rows = RowsTallestFirst(wanted, bar, spacing); !rows.empty())
            return rows;
    return placed;
}

std::vector<QRect> PlaceBandsInRows(const std::vector<QRect> &wanted, int width, int height, int gap) {
    const std::vector<QRect> placed = PlaceBandsInBar(wanted, QRect(0, 0, width, height), gap);
    if (!AnyOverlap(placed))
        return placed;
    // Rows enough for any band, and no sum of places that overflows.
    constexpr int AnyHeight = std::numeric_limits<int>::max() / 4;
    return PlaceBandsInBar(placed, QRect(0, 0, width, AnyHeight), gap);
}
