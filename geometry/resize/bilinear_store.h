// How a bilinear blend becomes a sample.
//
// The blend of four integer samples s is sum(s_i * w_i) in double with the
// weights (1 - fx)(1 - fy), fx(1 - fy), fx * fy and (1 - fx) fy. Exactly,
// the weights sum to 1, but each product and sum rounds, and the computed
// value may come out a few units of the last place below the exact one: a
// flat image of 50 would blend to 49.999999999999993 and truncate to 49.
//
// The error of the computed blend v is below 7 units of rounding (2^-53)
// of the exact value: four roundings in the worst term (1 - fx, 1 - fy and
// its two products) and three in the sums, all of non-negative values. So
// 8- and 16-bit results are truncated from v * (1 + 2^-49), 16 units up:
// enough to lift every value whose exact blend is a whole number back onto
// it. It also lifts a blend that lies that close below a whole number for
// another reason, which only the rounding of positions puts there (row
// [0, 255, 0] enlarged to 6 samples: position 5 / 3 becomes 1.6666666666666667
// and blends 84.99999999999999), and no value further below: at most
// 65535 * 2^-49, about 1.2e-10, for 16-bit samples. The lifted value stays
// below 256 and 65536, so no clamp is needed. Float and double results are
// stored as computed.
#pragma once

#include <type_traits>

namespace px {

inline constexpr double kBilinearLift = 1.0 + 0x1p-49;

// Internal linkage: the AVX2 kernels include it too, and each object keeps
// its own copy compiled for its own instruction set.
template <typename T>
static inline T BilinearStore(double v) {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(v * kBilinearLift);
    else
        return static_cast<T>(v);
}

}  // namespace px
