#include "colour/edge_aware/cross_bilateral.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/errors.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

template <typename T>
void FindPlaneMinMax(const CPXImgBufBase<T>& plane, T& min, T& max) {
    if (plane.channels != 1) return;
    T lo = std::numeric_limits<T>::max();
    T hi = std::numeric_limits<T>::lowest();
    for (uint32_t y = 0; y < plane.height; ++y) {
        const T* row = plane.ConstRow(y);
        for (uint32_t x = 0; x < plane.width; ++x) {
            lo = std::min(lo, row[x]);
            hi = std::max(hi, row[x]);
        }
    }
    if (plane.width && plane.height) {
        min = lo;
        max = hi;
    }
}

template void FindPlaneMinMax<unsigned char>(const CPXImgBufBase<unsigned char>&, unsigned char&, unsigned char&);
template void FindPlaneMinMax<float>(const CPXImgBufBase<float>&, float&, float&);
template void FindPlaneMinMax<double>(const CPXImgBufBase<double>&, double&, double&);

namespace {

// A grid of w x h x d cells, z fastest: cell (x, y, z) at (y * w + x) * d + z.
struct Grid {
    uint32_t w = 0, h = 0, d = 0;
    PXArray<double> value, weight;

    bool Allocate() {
        const auto n = static_cast<uint32_t>(static_cast<size_t>(w) * h * d);  // bounded by the caller
        if (!value.Resize(n) || !weight.Resize(n)) return false;
        std::fill(value.Data(), value.Data() + n, 0.0);
        std::fill(weight.Data(), weight.Data() + n, 0.0);
        return true;
    }
    size_t Index(uint32_t x, uint32_t y, uint32_t z) const { return (static_cast<size_t>(y) * w + x) * d + z; }
    void Swap(Grid& other) {
        value.SwapStorage(other.value);
        weight.SwapStorage(other.weight);
    }
};

// The cell index of a position: trunc(v + 0.5) + 2.
inline uint32_t SplatCell(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v + 0.5) + 2); }

// Runs cell(p) over the interior cells (indices 1 to the last but one on
// every axis) of a grid, z fastest; the outer layer is never written.
template <typename Cell>
void ForEachInteriorCell(const Grid& g, Cell&& cell) {
    for (uint32_t y = 1; y + 1 < g.h; ++y)
        for (uint32_t x = 1; x + 1 < g.w; ++x) {
            const size_t base = g.Index(x, y, 0);
            for (uint32_t z = 1; z + 1 < g.d; ++z) cell(base + z);
        }
}

inline double Ratio(double v, double w) { return w == 0.0 ? 0.0 : v / w; }

// The blur passes: each writes the current grid from the previous one.
// Plain: [1 2 1] / 4 along the axis of step o. Upper envelope, x and y: a
// cell takes from a neighbour only where that neighbour's value / weight
// is above its own. Upper envelope, z: only from the next brighter cell.
enum class PassKind { kPlain, kUpper, kUpperZ };

void BlurPass(const Grid& prev, Grid& cur, size_t o, PassKind kind) {
    const double* pv = prev.value.Data();
    const double* pw = prev.weight.Data();
    double* cv = cur.value.Data();
    double* cw = cur.weight.Data();
    switch (kind) {
        case PassKind::kPlain:
            ForEachInteriorCell(cur, [&](size_t p) {
                cv[p] = (pv[p - o] + 2.0 * pv[p] + pv[p + o]) / 4.0;
                cw[p] = (pw[p - o] + 2.0 * pw[p] + pw[p + o]) / 4.0;
            });
            return;
        case PassKind::kUpper:
            ForEachInteriorCell(cur, [&](size_t p) {
                const double rPrev = Ratio(pv[p - o], pw[p - o]);
                const double rCur = Ratio(pv[p], pw[p]);
                const double rNext = Ratio(pv[p + o], pw[p + o]);
                if (rPrev > rCur && rNext > rCur) {
                    cv[p] = (pv[p - o] + 2.0 * pv[p] + pv[p + o]) / 4.0;
                    cw[p] = (pw[p - o] + 2.0 * pw[p] + pw[p + o]) / 4.0;
                } else if (rPrev < rCur && rNext > rCur) {
                    cv[p] = (2.0 * pv[p] + pv[p + o]) / 4.0;
                    cw[p] = (2.0 * pw[p] + pw[p + o]) / 4.0;
                } else if (rPrev > rCur && rNext < rCur) {
                    cv[p] = (pv[p - o] + 2.0 * pv[p]) / 4.0;
                    cw[p] = (pw[p - o] + 2.0 * pw[p]) / 4.0;
                } else {
                    cv[p] = pv[p] / 2.0;
                    cw[p] = pw[p] / 2.0;
                }
            });
            return;
        case PassKind::kUpperZ:
            ForEachInteriorCell(cur, [&](size_t p) {
                cv[p] = (2.0 * pv[p] + pv[p + 1]) / 4.0;
                cw[p] = (2.0 * pw[p] + pw[p + 1]) / 4.0;
            });
            return;
    }
}

inline uint32_t Floor0(double v, uint32_t last) {
    const auto i = v > 0.0 ? static_cast<uint64_t>(v) : uint64_t{0};
    return static_cast<uint32_t>(std::min<uint64_t>(i, last));
}

// Value and weight interpolated over the 2 x 2 cells of level z of the
// corner (x0, y0), or blended with level z1 at az.
struct Corner {
    uint32_t x0, x1, y0, y1;
    double ax, ay;
};

inline void Bilinear(const Grid& g, const Corner& c, uint32_t z, double* v, double* w) {
    const double gx = 1.0 - c.ax, gy = 1.0 - c.ay;
    const size_t i00 = g.Index(c.x0, c.y0, z), i10 = g.Index(c.x1, c.y0, z);
    const size_t i01 = g.Index(c.x0, c.y1, z), i11 = g.Index(c.x1, c.y1, z);
    const double* gv = g.value.Data();
    const double* gw = g.weight.Data();
    *v = gv[i00] * gx * gy + gv[i10] * c.ax * gy + gv[i01] * gx * c.ay + gv[i11] * c.ax * c.ay;
    *w = gw[i00] * gx * gy + gw[i10] * c.ax * gy + gw[i01] * gx * c.ay + gw[i11] * c.ax * c.ay;
}

Corner CornerAt(const Grid& g, double xf, double yf) {
    Corner c;
    c.x0 = Floor0(xf, g.w - 1);
    c.x1 = std::min(c.x0 + 1, g.w - 1);
    c.y0 = Floor0(yf, g.h - 1);
    c.y1 = std::min(c.y0 + 1, g.h - 1);
    c.ax = xf - c.x0;
    c.ay = yf - c.y0;
    return c;
}

void InterpolateGridTrilinear(const Grid& g, double xf, double yf, double zf, double* v, double* w) {
    const Corner c = CornerAt(g, xf, yf);
    const uint32_t z0 = Floor0(zf, g.d - 1), z1 = std::min(z0 + 1, g.d - 1);
    const double az = zf - z0;
    double v0, w0, v1, w1;
    Bilinear(g, c, z0, &v0, &w0);
    Bilinear(g, c, z1, &v1, &w1);
    *v = v0 * (1.0 - az) + v1 * az;
    *w = w0 * (1.0 - az) + w1 * az;
}

// In the lower half of its z cell trilinear, in the upper half bilinear on
// the nearest level only.
void InterpolateGridUpper(const Grid& g, double xf, double yf, double zf, double* v, double* w) {
    const uint32_t z0 = Floor0(zf + 0.5, g.d - 1);
    if (Floor0(zf, g.d - 1) == z0) return InterpolateGridTrilinear(g, xf, yf, zf, v, w);
    Bilinear(g, CornerAt(g, xf, yf), z0, v, w);
}

template <typename T>
inline T StoreResult(double r) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        // Truncated toward zero; the low byte of the integer is kept.
        if (!(r == r) || r >= 9.2e18 || r <= -9.2e18) return 0;
        return static_cast<T>(static_cast<int64_t>(r) & 0xFF);
    } else {
        return static_cast<T>(r);
    }
}

}  // namespace

template <typename T>
uint32_t CrossBilateralFilter(const CPXImgBufBase<T>& source, const CPXImgBufBase<T>& edge,
                              CPXImgBufBase<T>& destination, double sigmaS, double sigmaR, double inScale,
                              double outScale, bool upperEnvelope, bool clampUnit) {
    if (edge.width != source.width || edge.height != source.height || destination.width != source.width ||
        destination.height != source.height)
        return PX_ERR_BADARG;
    if (!(sigmaS > 0.0) || !(sigmaR > 0.0) || !source.width || !source.height || !source.ConstData() ||
        !edge.ConstData() || !destination.Data())
        return PX_ERR_BADARG;
    OperationScope scope;
    const uint32_t w = source.width, h = source.height;

    T emin = T(0), emax = T(0);
    FindPlaneMinMax(edge, emin, emax);
    const double lo = static_cast<double>(emin) / inScale;
    const double delta = static_cast<double>(emax) / inScale - lo;
    const double gw = std::trunc((w - 1) / sigmaS) + 5, gh = std::trunc((h - 1) / sigmaS) + 5;
    const double gd = (delta == delta ? std::trunc(delta / sigmaR) : 0.0) + 5;
    // The grid's cells in 64 bits: two doubles per cell, four grids.
    if (!(gw * gh * gd * 32.0 < static_cast<double>(kGlobalAllocLimit))) return PX_ERR_BADARG;
    Grid grid, scratch;
    grid.w = scratch.w = static_cast<uint32_t>(gw);
    grid.h = scratch.h = static_cast<uint32_t>(gh);
    grid.d = scratch.d = static_cast<uint32_t>(gd);
    if (!grid.Allocate()) return PX_ERR_OUTOFMEMORY;
    if (uint32_t e = ReportProgress(1, 4)) return e;

    double* gv = grid.value.Data();
    double* gwt = grid.weight.Data();
    for (uint32_t y = 0; y < h; ++y) {
        const T* s = source.ConstRow(y);
        const T* e = edge.ConstRow(y);
        const uint32_t cy = SplatCell(y / sigmaS);
        for (uint32_t x = 0; x < w; ++x) {
            const double ez = (static_cast<double>(e[x * edge.channels]) / inScale - lo) / sigmaR;
            // A NaN edge sample has no intensity cell: it is left out of the
            // grid (its own output is not a number either).
            if (!(ez == ez)) continue;
            const size_t p = grid.Index(SplatCell(x / sigmaS), cy, SplatCell(ez));
            gv[p] += static_cast<double>(s[x * source.channels]) / inScale;
            gwt[p] += 1.0;
        }
    }
    if (uint32_t e = ReportProgress(2, 4)) return e;

    if (!scratch.Allocate()) return PX_ERR_OUTOFMEMORY;
    const size_t steps[3] = {grid.d, static_cast<size_t>(grid.w) * grid.d, 1};
    for (int axis = 0; axis < 3; ++axis)
        for (int pass = 0; pass < 2; ++pass) {
            grid.Swap(scratch);  // scratch now holds the previous contents
            const PassKind kind = !upperEnvelope ? PassKind::kPlain : (axis < 2 ? PassKind::kUpper : PassKind::kUpperZ);
            BlurPass(scratch, grid, steps[axis], kind);
        }
    if (uint32_t e = ReportProgress(3, 4)) return e;

    for (uint32_t y = 0; y < h; ++y) {
        const T* e = edge.ConstRow(y);
        T* d = destination.Row(y);
        const double yf = y / sigmaS + 2;
        for (uint32_t x = 0; x < w; ++x) {
            const double xf = x / sigmaS + 2;
            const double zf = (static_cast<double>(e[x * edge.channels]) / inScale - lo) / sigmaR + 2;
            double v, wt;
            if (upperEnvelope) InterpolateGridUpper(grid, xf, yf, zf, &v, &wt);
            else InterpolateGridTrilinear(grid, xf, yf, zf, &v, &wt);
            double r = v / wt;
            if (clampUnit) r = r <= 0.0 ? 0.0 : (r < 1.0 ? r : 1.0);
            d[x * destination.channels] = StoreResult<T>(r * outScale);
        }
    }
    return ReportProgress(4, 4);
}

template uint32_t CrossBilateralFilter<unsigned char>(const CPXImgBufBase<unsigned char>&,
                                                      const CPXImgBufBase<unsigned char>&,
                                                      CPXImgBufBase<unsigned char>&, double, double, double, double,
                                                      bool, bool);
template uint32_t CrossBilateralFilter<double>(const CPXImgBufBase<double>&, const CPXImgBufBase<double>&,
                                               CPXImgBufBase<double>&, double, double, double, double, bool, bool);

}  // namespace px
