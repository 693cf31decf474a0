// Values of the six separable window functions (Hamming, Hann, exact
// Blackman and the three four-term windows) at one position of an axis.
// Shared by the windowing filter and the translation finder, which windows
// its images before their transform.
#pragma once

#include <cmath>
#include <cstdint>

namespace px {

// Window kinds, in the order of their numbers.
enum WindowKind : int {
    kWindowHamming = 0,
    kWindowHann = 1,
    kWindowExactBlackman = 2,
    kWindowNuttall = 3,
    kWindowBlackmanNuttall = 4,
    kWindowBlackmanHarris = 5,
    kWindowKindCount = 6,
};

// w(theta) of window `kind` at position i of an axis of n positions, with
// theta = i * 2pi / (n - 1) (n - 1 taken as unsigned, then as double). An
// axis of one position (or none) has nothing to fade and gives 1. Kinds
// outside 0 .. 5 give the Nuttall value, the default of the four-term form.
inline double WindowValue(int kind, int i, int n) {
    if (n <= 1) return 1.0;
    const double theta = static_cast<double>(i) * 6.283185307179586 /
                         static_cast<double>(static_cast<uint32_t>(n - 1));
    switch (kind) {
    case kWindowHamming:
        return 0.54 - 0.46 * std::cos(theta);
    case kWindowHann:
        return (1.0 - std::cos(theta)) * 0.5;
    case kWindowExactBlackman:
        return 0.4265907136715391 - 0.4965606190885641 * std::cos(theta) +
               0.07684866723989682 * std::cos(2.0 * theta);
    default: {
        double a0 = 0.355768, a1 = 0.487396, a2 = 0.144232, a3 = 0.012604;  // Nuttall
        if (kind == kWindowBlackmanNuttall) {
            a0 = 0.3635819; a1 = 0.4891775; a2 = 0.1365995; a3 = 0.0106411;
        } else if (kind == kWindowBlackmanHarris) {
            a0 = 0.35875; a1 = 0.48829; a2 = 0.14128; a3 = 0.01168;
        }
        return a0 - a1 * std::cos(theta) + a2 * std::cos(2.0 * theta) - a3 * std::cos(3.0 * theta);
    }
    }
}

}  // namespace px
