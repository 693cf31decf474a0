// The recursive Gaussian: coefficients from Deriche's constants, one causal
// and one anticausal recursion per line, rows into a transposed integer
// plane and columns from it into the destination.
#include "filters/deriche_blur.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/checked_size.h"
#include "core/progress.h"
#include "core/sample_type.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace {

// FilterLine writes the first four causal and the last four anticausal values without a length
// check, so no side may be shorter than this.
constexpr uint32_t kMinDericheSide = 4;

// A NaN sigma compares false and so counts as no blur.
bool Blurs(double sigma) { return sigma > 0; }

// HasProgressCallback with the depth raised around the test.
uint8_t ReadCallbackSet() {
    OperationScope scope;
    return HasProgressCallback() ? 1 : 0;
}

}  // namespace

// The presence of a callback is sampled once, here; BlurDeriche consults this stored flag and does
// not ask again.
template <typename T>
CPXDericheBlurT<T>::CPXDericheBlurT() : error(0), callbackSet(ReadCallbackSet()), sampleMax(SampleMax<T>::value), coef{} {}

// Overwrites coef, which FilterLine then reads. sigma must be positive, since it is a divisor
// throughout.
template <typename T>
void CPXDericheBlurT<T>::ComputeDericheCoefficients(double sigma) {
    const double a0 = 1.68, a1 = 3.735, b0 = 1.783, b1 = 1.723;
    const double c0 = -0.6803, c1 = -0.2598, w0 = 0.6318, w1 = 1.997;
    const double s = sigma;
    const double q = std::sqrt(2.0 * std::acos(-1.0)) * s;
    const double A0 = a0 / q, A1 = a1 / q, C0 = c0 / q, C1 = c1 / q;
    const double E0 = std::exp(-b0 / s), E1 = std::exp(-b1 / s);
    const double cos0 = std::cos(w0 / s), sin0 = std::sin(w0 / s);
    const double cos1 = std::cos(w1 / s), sin1 = std::sin(w1 / s);
    DericheCoefficientSet& k = coef;
    k.N0 = A0 + C0;
    k.N1 = E0 * (A1 * sin0 - (2 * C0 + A0) * cos0) + E1 * (C1 * sin1 - (2 * A0 + C0) * cos1);
    k.N2 = A0 * E1 * E1 + C0 * E0 * E0 + 2 * E0 * E1 * (k.N0 * cos0 * cos1 - A1 * sin0 * cos1 - C1 * sin1 * cos0);
    k.N3 = E0 * E1 * E1 * (A1 * sin0 - A0 * cos0) + E0 * E0 * E1 * (C1 * sin1 - C0 * cos1);
    k.N4 = 0;
    k.D0 = 0;
    // D1 to D4 are the expanded product of two quadratics, (1 - 2 E0 cos0 z + E0^2 z^2)(1 - 2 E1
    // cos1 z + E1^2 z^2), z being a delay of one sample. Both passes use this same denominator.
    k.D1 = -2 * E1 * cos1 - 2 * E0 * cos0;
    k.D2 = 4 * cos0 * cos1 * E0 * E1 + E1 * E1 + E0 * E0;
    k.D3 = -2 * cos0 * E0 * E1 * E1 - 2 * cos1 * E1 * E0 * E0;
    k.D4 = E0 * E0 * E1 * E1;
    k.DA0 = k.D0;
    k.DA1 = k.D1;
    k.DA2 = k.D2;
    k.DA3 = k.D3;
    k.DA4 = k.D4;
    k.M0 = 0;
    // The anticausal response mirrors the causal one without its centre sample. Subtracting D
    // times N0 removes that centre, so it is counted once when the two lines are added.
    k.M1 = k.N1 - k.D1 * k.N0;
    k.M2 = k.N2 - k.D2 * k.N0;
    k.M3 = k.N3 - k.D3 * k.N0;
    k.M4 = k.N4 - k.D4 * k.N0;
    const double sn = k.N0 + k.N1 + k.N2 + k.N3 + k.N4;
    const double sm = k.M1 + k.M2 + k.M3 + k.M4;
    double sd = k.D1 + k.D2 + k.D3 + k.D4;
    // Keeps the divisor 1 + sd from being exactly zero; it becomes about 0.000001 instead.
    if (sd == -1.0) sd = -0.999999;
    const double d[5] = {k.D0, k.D1, k.D2, k.D3, k.D4};
    double* bn[5] = {&k.BN0, &k.BN1, &k.BN2, &k.BN3, &k.BN4};
    double* bm[5] = {&k.BM0, &k.BM1, &k.BM2, &k.BM3, &k.BM4};
    // sn / (1 + sd) is the causal pass's output for a constant input of 1, and sm / (1 + sd) the
    // anticausal one's. Multiplied by D they stand for the feedback of outputs that lie beyond the
    // ends of the line.
    for (int i = 0; i < 5; ++i) {
        *bn[i] = d[i] * sn / (1 + sd);
        *bm[i] = d[i] * sm / (1 + sd);
    }
}

// Treats the line as if its first sample F went on forever before it and its last sample L after
// it, with the recursion already settled there. A constant line therefore gives constant y and z,
// with no dip at the edges. The filtered sample is y[i] + z[i], which the caller adds.
template <typename T>
template <typename S>
void CPXDericheBlurT<T>::FilterLine(const S* x, size_t step, uint32_t count, double* y, double* z) const {
    const DericheCoefficientSet& k = coef;
    const size_t K = count;
    auto X = [&](size_t i) { return static_cast<double>(x[i * step]); };
    const double F = X(0), L = X(K - 1);
    // Each missing input is replaced by F and each missing output by its BN term. From y[0] to
    // y[3] real samples and outputs take over one at a time.
    y[0] = (k.N0 + k.N1 + k.N2 + k.N3 + k.N4) * F - (k.BN1 + k.BN2 + k.BN3 + k.BN4) * F;
    y[1] = k.N0 * X(1) + (k.N1 + k.N2 + k.N3 + k.N4) * F - k.D1 * y[0] - (k.BN2 + k.BN3 + k.BN4) * F;
    y[2] = k.N0 * X(2) + k.N1 * X(1) + (k.N2 + k.N3 + k.N4) * F - k.D1 * y[1] - k.D2 * y[0] - (k.BN3 + k.BN4) * F;
    y[3] = k.N0 * X(3) + k.N1 * X(2) + k.N2 * X(1) + (k.N3 + k.N4) * F - k.D1 * y[2] - k.D2 * y[1] - k.D3 * y[0] -
           k.BN4 * F;
    // Three past inputs are enough because N4 is 0, while the feedback needs four past outputs.
    double x1 = X(3), x2 = X(2), x3 = X(1);
    for (size_t i = 4; i < K; ++i) {
        const double x0 = X(i);
        y[i] = k.N0 * x0 + k.N1 * x1 + k.N2 * x2 + k.N3 * x3 - k.D1 * y[i - 1] - k.D2 * y[i - 2] - k.D3 * y[i - 3] -
               k.D4 * y[i - 4];
        x3 = x2;
        x2 = x1;
        x1 = x0;
    }
    // z[i] depends only on samples after i, so here every input is L. The next three values bring
    // in real samples as they become available.
    z[K - 1] = (k.M1 + k.M2 + k.M3 + k.M4) * L - (k.BM1 + k.BM2 + k.BM3 + k.BM4) * L;
    z[K - 2] = (k.M1 + k.M2 + k.M3 + k.M4) * L - k.DA1 * z[K - 1] - (k.BM2 + k.BM3 + k.BM4) * L;
    z[K - 3] = k.M1 * X(K - 2) + (k.M2 + k.M3 + k.M4) * L - k.DA1 * z[K - 2] - k.DA2 * z[K - 1] - (k.BM3 + k.BM4) * L;
    z[K - 4] = k.M1 * X(K - 3) + k.M2 * X(K - 2) + (k.M3 + k.M4) * L - k.DA1 * z[K - 3] - k.DA2 * z[K - 2] -
               k.DA3 * z[K - 1] - k.BM4 * L;
    // With four samples the edge formulas above have already filled the whole line.
    if (K < 5) return;
    double p1 = X(K - 4), p2 = X(K - 3), p3 = X(K - 2), p4 = X(K - 1);
    // The test comes before the decrement, so the unsigned index runs from K - 5 down to 0: for K
    // = 6 the body sees 1, then 0.
    for (size_t i = K - 5 + 1; i-- > 0;) {
        z[i] = k.M1 * p1 + k.M2 * p2 + k.M3 * p3 + k.M4 * p4 - k.DA1 * z[i + 1] - k.DA2 * z[i + 2] -
               k.DA3 * z[i + 3] - k.DA4 * z[i + 4];
        p4 = p3;
        p3 = p2;
        p2 = p1;
        // The next step computes z[i - 1], whose nearest later sample is X(i).
        if (i > 0) p1 = X(i);
    }
}

template <typename T>
void CPXDericheBlurT<T>::StoreDericheColumn(const double* causal, const double* anticausal, T* dst, uint32_t count,
                                            uint32_t dstStride) const {
    const double hi = static_cast<double>(sampleMax);
    for (uint32_t i = 0; i < count; ++i) {
        double v = causal[i] + anticausal[i];
        // The negated test also turns NaN into 0. Clamping comes before the cast because
        // converting an out-of-range double to an integer type is undefined.
        if (!(v > 0)) v = 0;
        else if (v >= hi) v = hi;
        dst[static_cast<size_t>(dstStride) * i] = static_cast<T>(v);
    }
}

template <typename T>
bool CPXDericheBlurT<T>::BlurDeriche(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                     uint32_t srcStride, T* dst, uint32_t dstStride, double sigmaX, double sigmaY,
                                     uint32_t flags) {
    error = 0;
    if (width < kMinDericheSide || height < kMinDericheSide || !src || !dst) {
        error = PX_ERR_BADARG;
        return false;
    }
    uint32_t samples = 0;
    PXArray<double> causal, anticausal;
    // The two line buffers serve rows and columns alike, so they take the longer side.
    const uint32_t longest = std::max(width, height);
    if (channels == 0 || !px::CheckedMul(width, height, &samples) || !px::ScratchResize(plane_, samples) ||
        !px::ScratchResize(causal, longest) || !px::ScratchResize(anticausal, longest)) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    double* y = causal.Data();
    double* z = anticausal.Data();
    int32_t* plane = plane_.Data();
    const auto report = [&](uint32_t done) {
        if (!callbackSet) return true;
        error = px::ReportProgress(done, 2 * channels);
        return error == 0;
    };
    for (uint32_t c = 0; c < channels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        // Rows into the transposed plane; an axis without a positive sigma
        // passes its samples through the plane unfiltered.
        const bool blurRows = Blurs(sigmaX);
        // Computed again for each channel, because the previous channel's column pass may have
        // left the coefficients of sigmaY in coef.
        if (blurRows) ComputeDericheCoefficients(sigmaX);
        for (uint32_t row = 0; row < height; ++row) {
            const T* in = src + static_cast<size_t>(srcStride) * row + c;
            if (blurRows) {
                FilterLine(in, channels, width, y, z);
                // Column i is stored contiguously, so the column pass can read it with step 1.
                // With height 5, the sample at x 2, row 3 goes to index 13.
                for (uint32_t i = 0; i < width; ++i)
                    plane[static_cast<size_t>(i) * height + row] = px::TruncSaturate<int32_t>(y[i] + z[i]);
            } else {
                for (uint32_t i = 0; i < width; ++i)
                    plane[static_cast<size_t>(i) * height + row] =
                        px::TruncSaturate<int32_t>(static_cast<double>(in[static_cast<size_t>(i) * channels]));
            }
        }
        if (!report(2 * c)) return false;
        const bool blurColumns = Blurs(sigmaY);
        // With equal sigmas the row pass has already left the right coefficients. If the rows were
        // not blurred, a positive sigmaY differs from sigmaX and is computed here.
        if (blurColumns && sigmaY != sigmaX) ComputeDericheCoefficients(sigmaY);
        for (uint32_t col = 0; col < width; ++col) {
            const int32_t* line = plane + static_cast<size_t>(col) * height;
            T* out = dst + static_cast<size_t>(col) * channels + c;
            if (blurColumns) {
                FilterLine(line, 1, height, y, z);
            } else {
                for (uint32_t i = 0; i < height; ++i) {
                    y[i] = line[i];
                    // Zero in the second line lets StoreDericheColumn add and clamp as usual, so
                    // unblurred samples take the same path.
                    z[i] = 0;
                }
            }
            StoreDericheColumn(y, z, out, height, dstStride);
            // A cancel here leaves the columns written so far in dst.
            if (!report(2 * c + 1)) return false;
        }
    }
    return true;
}

#define PX_INSTANTIATE_DERICHE(T) template class CPXDericheBlurT<T>;
// The member templates are defined in this source file, so other files can link only against the
// sample types instantiated here.
PX_FOR_EACH_SAMPLE_TYPE(PX_INSTANTIATE_DERICHE)
#undef PX_INSTANTIATE_DERICHE
