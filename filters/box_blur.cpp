// Blur and sharpen over the k x k box of integer samples (box_stat.h).
#include <cstdint>
#include <type_traits>

#include "core/img_buf.h"
#include "filters/box_stat.h"
#include "filters/img_filter.h"

// Wraps the caller's raw sample pointers in views and passes them to RunBoxSweep, whose
// finishing-step type decides whether the window sums soften or sharpen the image. Real sample
// types are turned away before a view is made.
template <typename T>
bool CPXImgFilterT<T>::Blur(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                            uint32_t srcStride, uint32_t dstStride, int32_t windowSize, double strength,
                            uint32_t flags) {
    // Must be decided at compile time: RunBoxSweep has a static_assert against real types, which a
    // plain if would still instantiate.
    if constexpr (std::is_floating_point_v<T>) {
        return Fail(PX_ERR_UNSUPPORTED);
    } else {
        const auto in = px::MakeConstView(src, width, height, channels, srcStride);
        auto out = px::MakeView(dst, width, height, channels, dstStride);
        // The step clamps strength to [0, 1]; at 0.25, a floored mean of 100 and a sample of 200
        // give 25 + 150 = 175.
        return RunBoxSweep<px::BoxBlur>(in, out, windowSize, flags, false, strength);
    }
}

template <typename T>
bool CPXImgFilterT<T>::Sharpen(const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                               uint32_t srcStride, uint32_t dstStride, int32_t windowSize, double strength,
                               uint32_t flags) {
    if constexpr (std::is_floating_point_v<T>) {
        return Fail(PX_ERR_UNSUPPORTED);
    } else {
        const auto in = px::MakeConstView(src, width, height, channels, srcStride);
        auto out = px::MakeView(dst, width, height, channels, dstStride);
        // Strength is not clamped here and scales the difference of sums, so its effect grows with
        // k^2: k = 3, v = 100, S = 882 and strength 0.5 give 100 - 0.5 * (882 - 900) = 109.
        return RunBoxSweep<px::BoxSharpen>(in, out, windowSize, flags, false, strength);
    }
}

#define PX_INSTANTIATE_BOX(T)                                                                                      \
    template bool CPXImgFilterT<T>::Blur(const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, int32_t,   \
                                         double, uint32_t);                                                        \
    template bool CPXImgFilterT<T>::Sharpen(const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t, uint32_t, int32_t, \
                                            double, uint32_t);
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_BOX)
#undef PX_INSTANTIATE_BOX
