// The slices of the gradient-noise objects.
#include "geometry/noise/perlin_base.h"

#include <cmath>

#include "core/errors.h"
#include "core/row_loop.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

CPXPerlinBase::~CPXPerlinBase() = default;

namespace {

// Samples per virtual call of NoiseRun: the coordinates of a run sit on the
// stack.
constexpr uint32_t kRun = 256;

// Maps 0 to 127, 0.5 to 191 and 1 to 255; -1 gives -1, which is raised to 0.
inline uint8_t SliceByte(double n) {
    const int32_t v = px::TruncSaturate<int32_t>(n * 128.0 + 127.0);
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

// The body shared by both slices, which differ only in the sample type and in store, the
// conversion from a noise value to a sample. Each row depends on its index alone, so no row needs
// the result of another.
template <typename Sample, typename Store>
bool CPXPerlinBase::Slice(Sample* image, uint32_t width, uint32_t height, double scale, double z, double xOffset,
                          double yOffset, double angle, double centreX, double centreY, Store store) {
    error = 0;
    if (!image || !width || !height) {
        error = PX_ERR_BADARG;
        return false;
    }
    OperationScope depth;
    OperationStatus st;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    bool ok = false;
    try {
        ok = px::ForEachRow(height, st, [&](uint32_t y) {
            Sample* row = px::RowAt(image, width, y);
            const double py = y * scale + yOffset - centreY;
            // Local to the row, so no two rows share a buffer; the three arrays take 3 * 256 * 8 =
            // 6144 bytes of stack.
            double u[kRun], v[kRun], n[kRun];
            for (uint32_t x0 = 0; x0 < width; x0 += kRun) {
                // The last run may be shorter: a width of 600 gives runs of 256, 256 and 88.
                const uint32_t count = width - x0 < kRun ? width - x0 : kRun;
                for (uint32_t i = 0; i < count; ++i) {
                    const double px = (x0 + i) * scale + xOffset - centreX;
                    // Adding the centre back makes it the fixed point of the rotation. At angle 0
                    // it cancels out and u is simply X * scale + xOffset.
                    u[i] = px * c + py * s + centreX;
                    v[i] = py * c - px * s + centreY;
                }
                NoiseRun(u, v, z, n, count);
                for (uint32_t i = 0; i < count; ++i) row[x0 + i] = store(n[i]);
            }
        });
    } catch (...) {
        DebugPrint("%s", px::kBadPerlinObjectText);
        st.error = PX_ERR_UNSUPPORTED;
        ok = false;
    }
    error = st.error;
    return ok;
}

bool CPXPerlinBase::GetSlice8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t /*reserved*/,
                                 double scale, double z, double xOffset, double yOffset, double angle,
                                 double centreX, double centreY, uint32_t /*flags*/) {
    return Slice(image, width, height, scale, z, xOffset, yOffset, angle, centreX, centreY, SliceByte);
}

bool CPXPerlinBase::GetSliceDouble(double* image, uint32_t width, uint32_t height, uint32_t /*reserved*/,
                                   double scale, double z, double xOffset, double yOffset, double angle,
                                   double centreX, double centreY, uint32_t /*flags*/) {
    return Slice(image, width, height, scale, z, xOffset, yOffset, angle, centreX, centreY,
                 [](double n) { return n; });
}
