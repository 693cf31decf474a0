// The part of a run of pixels on which a test holds, when the test is a
// threshold on a value that moves monotonically along the run (so that it
// holds on a prefix or a suffix): two probes, then a bisection for the
// pixel where it switches. The rows of the rotation and the shear find
// the pixels that need no per-pixel test this way.
#pragma once

#include <cstdint>

namespace px {

// Narrows [first, last) to the pixels where keep(x) holds; keep must hold
// on a prefix or a suffix of [first, last) (or on all or none of it).
template <typename Keep>
inline void NarrowSpan(int64_t& first, int64_t& last, Keep&& keep) {
    if (first >= last) return;
    const bool a = keep(first), b = keep(last - 1);
    if (a && b) return;
    if (!a && !b) {
        last = first;
        return;
    }
    int64_t lo = first, hi = last - 1;  // keep(lo) == a, keep(hi) == b
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (keep(mid) == a ? lo : hi) = mid;
    }
    if (a)
        last = hi;
    else
        first = hi;
}

}  // namespace px
