// The windowing bodies: the weights of both axes are worked out once per
// call (the same values as per sample: one function of the position), then
// each selected sample is scaled by its column's and its row's weight.
#include "filters/window_apply.h"

#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "filters/filter_frame.h"
#include "filters/window_functions.h"

namespace px {

namespace {

// One weight per position of an axis. A 1000 x 800 image needs 1800 evaluations of the window this
// way, not two for every pixel.
bool WindowWeights(int kind, uint32_t n, PXArray<double>& weights) {
    if (!ScratchResize(weights, n)) return false;
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = WindowValue(kind, static_cast<int>(i), static_cast<int>(n));
    return true;
}

template <typename T>
bool ApplyWindowKind(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, int kind, uint32_t flags) {
    // There is no upper limit on channels here, unlike in filters that work with a fixed array of
    // channel indices.
    if (!data || !width || !height || !channels) {
        filter.error = PX_ERR_BADARG;
        return false;
    }
    filter.error = 0;
    PXArray<double> across, down;
    // Both axes use the same kind, each with its own length. They are made before any sample is
    // touched, so running out of memory leaves the image unchanged.
    if (!WindowWeights(kind, width, across) || !WindowWeights(kind, height, down)) {
        filter.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // Sized by the channel count at run time, since that count has no fixed bound. This too
    // happens before the first write.
    PXArray<uint8_t> selected;
    if (!ScratchResize(selected, channels)) {
        filter.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    // Stays true only if the mask selects every channel; the inner loop can then skip the lookup
    // per sample.
    bool all = true;
    for (uint32_t c = 0; c < channels; ++c) {
        selected[c] = ChannelSelected(flags, c) ? 1 : 0;
        all = all && selected[c];
    }
    for (uint32_t y = 0; y < height; ++y) {
        // Taken afresh from the stride for each row, because the pointer advances by width *
        // channels only and would otherwise ignore padding at the row's end.
        T* row = RowAt(data, stride, y);
        const double wy = down[y];
        for (uint32_t x = 0; x < width; ++x, row += channels) {
            const double wx = across[x];
            for (uint32_t c = 0; c < channels; ++c) {
                if (!all && !selected[c]) continue;
                // The weights lie in [0, 1] up to rounding; a product a hair
                // below 0 truncates to 0.
                const double v = static_cast<double>(row[c]) * wx * wy;
                // The result is truncated, not rounded: 201 * 0.5 * 0.5 = 50.25 becomes 50. No
                // upper limit is needed, since a weight a rounding error above 1 still leaves 255
                // at 255 after truncation.
                row[c] = v > 0.0 ? static_cast<T>(v) : T(0);
            }
        }
    }
    return true;
}

}  // namespace

// Like the other entry points below, it only chooses the kind; checks, error codes and the
// in-place sweep are those of ApplyWindowKind.
template <typename T>
bool HammingWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                   uint32_t stride, uint32_t flags) {
    return ApplyWindowKind(filter, data, width, height, channels, stride, kWindowHamming, flags);
}

template <typename T>
bool HannWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                uint32_t stride, uint32_t flags) {
    return ApplyWindowKind(filter, data, width, height, channels, stride, kWindowHann, flags);
}

template <typename T>
bool BlackmanWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t stride, uint32_t flags) {
    return ApplyWindowKind(filter, data, width, height, channels, stride, kWindowExactBlackman, flags);
}

// variant and flags are both uint32_t and adjacent, so a call that exchanges them still compiles.
template <typename T>
bool FourTermWindow(CPXImgFilterT<T>& filter, T* data, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t stride, uint32_t variant, uint32_t flags) {
    // An unlisted variant falls through to the last kind and is not reported as an error.
    const int kind = variant == 1 ? kWindowBlackmanNuttall : variant == 2 ? kWindowBlackmanHarris : kWindowNuttall;
    return ApplyWindowKind(filter, data, width, height, channels, stride, kind, flags);
}

// FourTermWindow has one uint32_t more than the others, for the variant. The lists must follow the
// definitions above, or callers in other files will not link.
#define PX_INSTANTIATE_WINDOW(T)                                                                                  \
    template bool HammingWindow(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);         \
    template bool HannWindow(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);            \
    template bool BlackmanWindow(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);        \
    template bool FourTermWindow(CPXImgFilterT<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
PX_FOR_EACH_INTEGER_SAMPLE_TYPE(PX_INSTANTIATE_WINDOW)
#undef PX_INSTANTIATE_WINDOW

}  // namespace px
