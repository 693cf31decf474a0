// The unsharp mask over the Gaussian blur.
#include "filters/unsharp_mask.h"

#include <cstdlib>
#include <type_traits>

#include "core/containers.h"
#include "core/progress.h"
#include "core/sample_type.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "filters/gaussian_blur.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// o + trunc((o - b) * amount) clamped to 0 .. hi where the two differ by
// more than the threshold, else o.
inline int64_t Sharpened(int64_t o, int64_t b, uint32_t threshold, double amount, int64_t hi) {
    const int64_t diff = o - b;
    // A difference equal to the threshold still leaves the sample alone. The magnitude is compared
    // in 64 bits, so any 32-bit threshold works; one above the sample range turns sharpening off.
    if (static_cast<uint64_t>(diff < 0 ? -diff : diff) <= threshold) return o;
    // With o = 120, b = 100 and amount 1.5, the result is 120 + 30 = 150; with o and b exchanged
    // it is 100 - 30 = 70.
    const int64_t v = SaturatingAdd(o, TruncSaturate<int32_t>(static_cast<double>(diff) * amount));
    return v < 0 ? 0 : (v > hi ? hi : v);
}

}  // namespace

template <typename T>
bool ApplyUnsharpMask(uint32_t& error, const T* src, T* dst, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t srcStride, uint32_t dstStride, uint32_t threshold, double amount, double sigma,
                      uint32_t flags) {
    static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>, "8-bit or 16-bit samples");
    error = 0;
    OperationScope depth;
    const FilterProgress progress;
    // The blur writes into dst while the sharpening still needs the unblurred samples, so one
    // buffer cannot serve as both.
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst)) {
        error = PX_ERR_BADARG;
        return false;
    }
    CPXGaussianBlur blur;
    // From here on dst holds the blurred image, which the loops below read and overwrite. The
    // blur's error code is passed on as it is.
    if (!blur.Blur(src, width, height, channels, srcStride, dst, dstStride, sigma, sigma, flags)) {
        error = blur.error;
        return false;
    }
    constexpr int64_t hi = SampleMax<T>::value;
    PXArray<unsigned char> table;
    // Only 8-bit pairs are tabulated; 16-bit samples would need 2^32 entries and are computed one
    // by one.
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (!ScratchResize(table, 65536)) {
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        // The blurred value selects the block of 256 and the source value the entry in it, so b =
        // 100, o = 120 is entry 25720. The lookup below must build its index the same way.
        for (int b = 0; b < 256; ++b)
            for (int o = 0; o < 256; ++o)
                table[static_cast<uint32_t>(b * 256 + o)] =
                    static_cast<unsigned char>(Sharpened(o, b, threshold, amount, hi));
    }
    uint32_t counter = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const T* in = src + static_cast<size_t>(srcStride) * y + c;
            T* out = dst + static_cast<size_t>(dstStride) * y + c;
            if constexpr (std::is_same_v<T, unsigned char>) {
                const unsigned char* t = table.Data();
                for (uint32_t x = 0; x < width; ++x) {
                    const size_t i = static_cast<size_t>(x) * channels;
                    // out[i] is read as the blurred value before it is replaced, so each sample
                    // may be visited only once.
                    out[i] = t[(static_cast<uint32_t>(out[i]) << 8) | in[i]];
                }
            } else {
                for (uint32_t x = 0; x < width; ++x) {
                    const size_t i = static_cast<size_t>(x) * channels;
                    out[i] = static_cast<T>(Sharpened(in[i], out[i], threshold, amount, hi));
                }
            }
            // counter runs over the rows of all selected channels; dividing by channels turns it
            // into a row position, so with three channels all selected and 100 rows, 299 maps to
            // 99. A stop leaves the remaining rows of dst without sharpening. Otherwise error is
            // set to 0 again.
            if (counter % 3 == 0 && (error = progress.Report(counter / channels, height)) != 0) return false;
            ++counter;
        }
    }
    return true;
}

template bool ApplyUnsharpMask<unsigned char>(uint32_t&, const unsigned char*, unsigned char*, uint32_t, uint32_t,
                                              uint32_t, uint32_t, uint32_t, uint32_t, double, double, uint32_t);
template bool ApplyUnsharpMask<unsigned short>(uint32_t&, const unsigned short*, unsigned short*, uint32_t,
                                               uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double, double,
                                               uint32_t);

}  // namespace px
