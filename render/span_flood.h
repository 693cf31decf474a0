// The 4-connected region grown from a seed, found one horizontal run at a
// time. A region test object answers, for a row, whether a pixel may still
// join (it belongs to the region and has not been marked yet); the mark
// call records a whole run, after which the test must answer false for it.
// The set of pixels reached does not depend on the visiting order, so this
// gives the same region as a pixel-by-pixel queue while keeping only one
// record per run on its stack.
//
//   struct Region {
//       struct Row { bool operator()(uint32_t x) const; };
//       Row At(uint32_t y) const;
//   (a Row may also offer uint32_t FirstOutside(uint32_t from, uint32_t end):
//    the first x in [from, end) that may not join, or end)
//       void Mark(uint32_t y, uint32_t first, uint32_t last);  // inclusive
//   };
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace px {

template <typename Row, typename = void>
struct HasFirstOutside : std::false_type {};
template <typename Row>
struct HasFirstOutside<Row, std::void_t<decltype(std::declval<const Row&>().FirstOutside(0u, 0u))>>
    : std::true_type {};

// The first x in [from, end) that may not join the region, or end.
template <typename Row>
inline uint32_t FirstOutside(const Row& row, uint32_t from, uint32_t end) {
    if constexpr (HasFirstOutside<Row>::value) {
        return row.FirstOutside(from, end);
    } else {
        while (from < end && row(from)) ++from;
        return from;
    }
}

template <typename Region>
void SpanFlood(uint32_t width, uint32_t height, uint32_t seedX, uint32_t seedY, Region& region) {
    if (seedX >= width || seedY >= height) return;
    auto seedRow = region.At(seedY);
    if (!seedRow(seedX)) return;

    // A run [first, last] just marked on the row `from`; row `y` = from + dir
    // is to be scanned under it.
    struct Pending {
        uint32_t y, first, last;
        int32_t dir;
    };
    std::vector<Pending> stack;
    stack.reserve(256);
    auto push = [&](uint32_t from, uint32_t first, uint32_t last, int32_t dir) {
        if (dir < 0 ? from == 0 : from + 1 >= height) return;
        stack.push_back({dir < 0 ? from - 1 : from + 1, first, last, dir});
    };

    uint32_t l = seedX, r = seedX;
    while (l > 0 && seedRow(l - 1)) --l;
    r = FirstOutside(seedRow, r + 1, width) - 1;
    region.Mark(seedY, l, r);
    push(seedY, l, r, -1);
    push(seedY, l, r, 1);

    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        auto row = region.At(p.y);
        uint32_t x = p.first;
        while (x <= p.last) {
            if (!row(x)) {
                ++x;
                continue;
            }
            uint32_t first = x;
            // Only a run that starts at the left end of the range can reach
            // further left: any later one has an outside pixel before it.
            if (x == p.first)
                while (first > 0 && row(first - 1)) --first;
            const uint32_t last = FirstOutside(row, x + 1, width) - 1;
            region.Mark(p.y, first, last);
            push(p.y, first, last, p.dir);
            // Where the run overhangs the range it came from, the row it
            // came from is still unexplored beyond that range.
            if (first < p.first) push(p.y, first, p.first - 1, -p.dir);
            if (last > p.last) push(p.y, p.last + 1, last, -p.dir);
            if (last >= p.last) break;
            x = last + 2;
        }
    }
}

}  // namespace px
