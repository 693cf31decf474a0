// The frame that every filter body shares: the argument test, the window
// size rule, the channel mask, progress per unit of work, edge clamping and
// the saturating conversions of real values to integers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/errors.h"
#include "core/progress.h"
#include "core/sample_type.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

constexpr uint32_t kMaxFilterChannels = 8;

// The argument test of the image bodies: data present, 1 to 8 channels,
// width and height not 0.
inline bool FilterArgsValid(const void* src, const void* dst, uint32_t width, uint32_t height, uint32_t channels) {
    return src && dst && width && height && channels >= 1 && channels <= kMaxFilterChannels;
}

// Bit (c mod 32) of the flags selects channel c.
inline bool ChannelSelected(uint32_t flags, uint32_t c) { return (flags >> (c & 31)) & 1u; }

// The window size rule: 0 becomes 1, an even size the next odd one.
// Negative sizes are refused (false).
inline bool NormaliseWindowSize(int32_t requested, uint32_t* k) {
    if (requested < 0) return false;
    uint32_t n = static_cast<uint32_t>(requested);
    if (n % 2 == 0) n += 1;
    *k = n;
    return true;
}

// True when every sum of a k x k window of samples up to `sampleMax` fits
// in 64 signed bits.
inline bool WindowSumFits(uint32_t k, double sampleMax) {
    return static_cast<double>(k) * k * sampleMax < 9.2e18;
}

inline int64_t ClampIndex(int64_t i, int64_t last) { return i < 0 ? 0 : (i > last ? last : i); }

// Truncation toward zero to a signed integer type, saturating at its limits
// (not a number gives 0): the library's real-to-integer steps never wrap.
template <typename I>
inline I TruncSaturate(double v) {
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (!(v == v)) return 0;
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// floor(s / d) for 0 <= s < 2^62 and 0 < d, through a double reciprocal and
// one correction step either way (no division per sample).
inline int64_t DivideBy(int64_t s, int64_t d, double reciprocal) {
    int64_t q = static_cast<int64_t>(static_cast<double>(s) * reciprocal);
    if (q * d > s) --q;
    else if ((q + 1) * d <= s) ++q;
    return q;
}

// Adds without leaving the 64-bit range.
inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

// Progress of a body: whether the thread had a callback is read once when
// the body starts; each report then goes through the depth-1 rule.
class FilterProgress {
public:
    FilterProgress() : active_(HasProgressCallback()) {}
    // PX_ERR_CANCELLED when the callback asked to stop, else 0.
    uint32_t Report(uint32_t done, uint32_t total) const { return active_ ? ReportProgress(done, total) : 0; }
    // True when a report could reach the callback: one is set and the depth
    // is 1 now. Bodies whose units are channels may sweep all channels
    // together when no report can be seen, since channels do not depend on
    // one another.
    bool MayReport() const {
        const ThreadState* ts = active_ ? GetThreadState() : nullptr;
        return ts && ts->progressCallback && ts->operationDepth == 1;
    }

private:
    bool active_;
};

}  // namespace px
