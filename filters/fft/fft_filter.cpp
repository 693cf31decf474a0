// The frequency filters: each cell of a transformed grid is multiplied by
// the filter's H at the cell's distance r from the zero frequency.
#include <cmath>
#include <cstddef>

#include "filters/fft/fft_grid.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// FilterGain can end in a default case only because kinds 11 to 14 and above 15 are turned away
// here; a new kind must be added in both places.
bool IsFilterKind(uint32_t kind) { return kind <= kFftGaussianEmphasis || kind == kFftHomomorphic; }

// H of a kind that multiplies (4 to 10 and 15) at r^2 > 0, or at r^2 = 0 for 15.
double FilterGain(uint32_t kind, double r2, const double* p) {
    const double r = std::sqrt(r2);
    switch (kind) {
    case kFftInversePower: return std::pow(1.0 / r2, p[0]);
    case kFftButterworthLowPass: return 1.0 / (1.0 + std::pow(r / p[0], 2.0 * p[1]));
    case kFftButterworthHighPass: return 1.0 / (1.0 + std::pow(p[0] / r, 2.0 * p[1]));
    case kFftGaussianLowPass: return std::exp(-r2 / (2.0 * p[0] * p[0]));
    case kFftGaussianHighPass: return 1.0 - std::exp(-r2 / (2.0 * p[0] * p[0]));
    case kFftButterworthEmphasis: return p[1] + p[2] / (1.0 + std::pow(p[0] / r, 2.0 * p[1]));
    case kFftGaussianEmphasis: return p[1] + p[2] * (1.0 - std::exp(-r2 / (2.0 * p[0] * p[0])));
    // At r2 = 0 the exponential is 1, so the gain is exactly p[1]; far from zero it approaches
    // p[2] when p[3] is positive.
    default: return p[1] + (p[2] - p[1]) * (1.0 - std::exp(-p[3] * r2 / (p[0] * p[0])));  // homomorphic
    }
}

}  // namespace

bool FftFilter(FftCell* grid, uint32_t width, uint32_t height, uint32_t kind, const double* params,
               OperationStatus& st) {
    if (!grid || !params || !IsFilterKind(kind)) return SetError(st, PX_ERR_BADARG);
    if (kind == kFftFilterNone) return true;
    const double p0Squared = params[0] * params[0];
    // The second parameter is read only for the kind that uses it, so an ideal low or high pass
    // needs just one value in params.
    const double p1Squared = kind == kFftIdealBandPass ? params[1] * params[1] : 0.0;
    for (uint32_t y = 0; y < height; ++y) {
        // Indices past the middle stand for negative frequencies, so they fold back: with height
        // 8, row 7 gives 1 and row 4 gives 4. Mirrored cells thus get the same gain.
        const uint64_t dy = y <= height / 2 ? y : height - y;
        FftCell* row = grid + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t dx = x <= width / 2 ? x : width - x;
            const uint64_t r2Int = dx * dx + dy * dy;
            const double r2 = static_cast<double>(r2Int);
            FftCell& cell = row[x];
            bool clear = false;
            switch (kind) {
            // The comparisons are strict, so a cell exactly on the cutoff survives: with p0 = 5,
            // cell (3, 4) has r2 = 25 and is kept.
            case kFftIdealLowPass: clear = r2 > p0Squared; break;
            case kFftIdealHighPass: clear = r2 < p0Squared; break;
            case kFftIdealBandPass: clear = r2 < p0Squared || r2 > p1Squared; break;
            default: {
                // The break leaves the switch with clear still false, so the zero frequency keeps
                // its value. Kinds 4, 6 and 9 would otherwise divide by zero in FilterGain.
                if (r2Int == 0 && kind != kFftHomomorphic) break;
                const double gain = FilterGain(kind, r2, params);
                cell.re *= gain;
                cell.im *= gain;
                break;
            }
            }
            if (clear) cell = {0.0, 0.0};
        }
    }
    return true;
}

}  // namespace px
