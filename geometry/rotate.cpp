/*
 * Rotates images of bytes, doubles or single bits by mapping each output pixel back to a source
 * point and sampling there. The public members check their arguments, fill a RotateJob and hand it
 * with a band worker to RunRotation, which computes the output size, builds per-column products if
 * wanted and runs the worker over bands. Workers add a row term to a column term to get the source
 * point, then sample by nearest, bilinear or bicubic rule. Output pixels whose point misses the
 * source keep what the caller put in the destination, and that value also stands in for missing
 * neighbours near the edges.
 */
#include "geometry/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/banding.h"
#include "core/checked_size.h"
#include "core/color_match.h"
#include "core/palette_table.h"
#include "core/progress.h"
#include "core/scratch_alloc.h"
#include "geometry/bicubic_eval.h"
#include "geometry/monotone_span.h"
#include "geometry/rotate_rows.h"
#include "px6/px6_errors.h"
#include "geometry/resize/bilinear_store.h"

namespace px {

// Rotates the four corner pixels about the origin and takes their bounding box. For an empty
// source or a box too large for 32 bits it returns before setting width and height, and the
// callers treat width 0 as a refusal.
RotatedSize ComputeRotatedSize(uint32_t width, uint32_t height, double angle) {
    RotatedSize r;
    // Flooring to nine decimals removes tiny positive residues: the cosine of a quarter turn,
    // about 6e-17, becomes exactly 0. A tiny negative residue becomes -1e-9 instead, because floor
    // goes downwards.
    r.c = std::floor(std::cos(angle) * 1e9) / 1e9;
    r.s = std::floor(std::sin(angle) * 1e9) / 1e9;
    if (width == 0 || height == 0) return r;
    const double a = static_cast<double>(width - 1), b = static_cast<double>(height - 1);
    const double xs[4] = {0.0, r.c * a, -r.s * b, r.c * a - r.s * b};
    const double ys[4] = {0.0, r.s * a, r.c * b, r.s * a + r.c * b};
    // A NaN angle leaves the leading 0.0 as both minimum and maximum, as comparisons with NaN are
    // false, so the output is 1 x 1.
    r.minX = *std::min_element(xs, xs + 4);
    r.maxX = *std::max_element(xs, xs + 4);
    r.minY = *std::min_element(ys, ys + 4);
    r.maxY = *std::max_element(ys, ys + 4);
    // The 1 turns a distance between pixel positions into a count, and the fraction just below 1
    // makes trunc round up. A 100 x 50 image turned by a quarter spans 49 and 99, giving 50 x 100;
    // a span of 49.3 gives 51.
    const double w = std::trunc(r.maxX - r.minX + 1 + 0.99999999999999);
    const double h = std::trunc(r.maxY - r.minY + 1 + 0.99999999999999);
    // Tested before the casts, since converting a double beyond the uint32_t range is undefined.
    if (w > 4294967295.0 || h > 4294967295.0) return r;
    r.width = static_cast<uint32_t>(w);
    r.height = static_cast<uint32_t>(h);
    return r;
}

// Stores X * c and X * s for each output column, so a pixel needs just one addition and one
// subtraction with its row's terms. On false a table could not be allocated and neither may be
// used.
bool BuildRotationTables(RotationTables& tables, uint32_t outWidth, double s, double c, double truncMinX) {
    if (!ScratchResize(tables.c, outWidth) || !ScratchResize(tables.s, outWidth)) return false;
    for (uint32_t x = 0; x < outWidth; ++x) {
        const double X = x + truncMinX;
        tables.c[x] = X * c;
        tables.s[x] = X * s;
    }
    return true;
}

namespace {

// What every band worker shares: the geometry and the caller's buffers.
struct RotateJob {
    // Holds the sine and cosine as well as the output size, so workers use the same rounded values
    // the size came from.
    RotatedSize size;
    // Both stay null when RunRotation is told to build no tables, as for single-bit images; those
    // workers compute the products themselves.
    const double* tc = nullptr;  // per-column tables
    const double* ts = nullptr;
    double truncMinX = 0, truncMinY = 0;
    const uint8_t* src = nullptr;
    // The stride counts samples, not bytes: workers for doubles cast src back to double before
    // multiplying by it. The same holds for dstStride.
    uint32_t srcWidth = 0, srcHeight = 0, srcStride = 0;
    uint8_t* dst = nullptr;
    uint32_t dstStride = 0;
    // For double images this is the number of channels; single-bit jobs leave it at 0.
    uint32_t bytesPerPixel = 0;
    uint32_t flags = 0;
    const RGBQUAD* palette = nullptr;
    uint32_t paletteCount = 0;
};

// The row loop of a band: body(y, sy0, sy1) with the row's Y·s and Y·c,
// progress (rows done, band rows) after each row.
template <typename Body>
uint32_t ForBandRows(const RotateJob& job, const RECT& band, Body&& body) {
    // Status and progress belong to one band, so bands share neither. When Continue returns false
    // the band stops with that error, and the rows it has already written stay written.
    OperationStatus st;
    const auto rows = static_cast<uint32_t>(band.bottom - band.top);
    RowProgress progress(rows);
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t y = static_cast<uint32_t>(band.top) + i;
        const double Y = y + job.truncMinY;
        body(y, Y * job.size.s, Y * job.size.c);
        if (!progress.Continue(i, st)) return st.error;
    }
    return 0;
}

// The source point moves monotonically along a row (each table entry is
// one product of the column by a constant, then one sum or difference
// with the row's term), so each threshold test on sx or sy holds on a
// prefix or a suffix of the row and NarrowSpan finds where.
// True when the spans of a row may be found by NarrowSpan: finite c and s
// (a NaN angle leaves every pixel to the per-pixel tests) and a source
// whose coordinates fit the int32 lanes of the row kernels.
inline bool SpansApply(const RotateJob& job) {
    return std::isfinite(job.size.c) && std::isfinite(job.size.s) && job.srcWidth < (1u << 30) &&
           job.srcHeight < (1u << 30);
}

// The row's column range [first, last) as signed values.
struct RowRange {
    int64_t first, last;
};

// N fixes the samples per pixel at compile time, which lets the copy loops have a constant length;
// N = 0 takes the count from channels.
template <typename T, uint32_t N>
uint32_t NearestBand(const RotateJob& job, const RECT& band, uint32_t channels) {
    const uint32_t n = N ? N : channels;
    const T* src = reinterpret_cast<const T*>(job.src);
    T* dst = reinterpret_cast<T*>(job.dst);
    const int64_t w = job.srcWidth, h = job.srcHeight;
    const bool spans = SpansApply(job);
    const double* tc = job.tc;
    const double* ts = job.ts;
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        T* out = dst + static_cast<size_t>(job.dstStride) * y;
        // The slow path tests every pixel and skips those outside the source. The spans below
        // reach the same pixels without tests in the copy loop.
        if (!spans) {
            for (auto x = static_cast<uint32_t>(band.left); x < static_cast<uint32_t>(band.right); ++x) {
                const int64_t ix = Floorish(tc[x] + ys), iy = Floorish(yc - ts[x]);
                if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
                const T* in = src + static_cast<size_t>(job.srcStride) * iy + static_cast<size_t>(ix) * n;
                for (uint32_t k = 0; k < n; ++k) out[static_cast<size_t>(x) * n + k] = in[k];
            }
            return;
        }
        // Each call cuts the range left by the one before, so the result satisfies all four
        // bounds. If nothing is left, the loop below does not run and the row is unchanged.
        RowRange r{band.left, band.right};
        NarrowSpan(r.first, r.last, [&](int64_t x) { return Floorish(tc[x] + ys) >= 0; });
        NarrowSpan(r.first, r.last, [&](int64_t x) { return Floorish(tc[x] + ys) < w; });
        NarrowSpan(r.first, r.last, [&](int64_t x) { return Floorish(yc - ts[x]) >= 0; });
        NarrowSpan(r.first, r.last, [&](int64_t x) { return Floorish(yc - ts[x]) < h; });
        // Inside the span floorish(v) is 0 or more, which is trunc(v): a
        // hair below zero truncates to 0 as well.
        const size_t stride = job.srcStride;
        for (int64_t x = r.first; x < r.last; ++x) {
            const auto ix = static_cast<size_t>(static_cast<int64_t>(tc[x] + ys));
            const auto iy = static_cast<size_t>(static_cast<int64_t>(yc - ts[x]));
            const T* in = src + stride * iy + ix * n;
            T* o = out + static_cast<size_t>(x) * n;
            for (uint32_t k = 0; k < n; ++k) o[k] = in[k];
        }
    });
}

// The 2 x 2 neighbourhood of a bilinear sample: the four pixel pointers
// (the destination pixel for a neighbour outside the source) and weights.
template <typename T>
struct Quad {
    const T* p[4];  // (x0, y0), (x0, y1), (x1, y0), (x1, y1)
    double w[4];
};

template <typename T>
inline bool BilinearQuad(const RotateJob& job, const T* src, const T* self, uint32_t n, double sx, double sy,
                         Quad<T>& q) {
    const int64_t w = job.srcWidth, h = job.srcHeight;
    // The point may lie up to one pixel before the first column or row, because its right or lower
    // neighbour is then still inside. The comparisons are negated so that a NaN coordinate is
    // refused too.
    if (!(sx >= -1.0) || Floorish(sx) >= w || !(sy >= -1.0) || Floorish(sy) >= h) return false;
    const double fx0 = std::floor(sx), fy0 = std::floor(sy);
    const auto x0 = static_cast<int64_t>(fx0), y0 = static_cast<int64_t>(fy0);
    const double fx = sx - fx0, fy = sy - fy0;
    const int64_t xs[2] = {x0, x0 + 1}, ys[2] = {y0, y0 + 1};
    for (int i = 0; i < 4; ++i) {
        // The high bit of i selects the column and the low bit the row: i = 1 is (x0, y1) and i =
        // 2 is (x1, y0). The weights below must keep this order.
        const int64_t xi = xs[i >> 1], yi = ys[i & 1];
        q.p[i] = (xi >= 0 && xi < w && yi >= 0 && yi < h)
                     ? src + static_cast<size_t>(job.srcStride) * yi + static_cast<size_t>(xi) * n
                     : self;
    }
    // The weights add up to 1. With fx = 0.25 and fy = 0.5 they are 0.375, 0.375, 0.125 and 0.125,
    // so the nearer column counts three times as much.
    q.w[0] = (1 - fx) * (1 - fy);
    q.w[1] = (1 - fx) * fy;
    q.w[2] = fx * (1 - fy);
    q.w[3] = fx * fy;
    return true;
}

template <typename T>
inline double Blend(const Quad<T>& q, uint32_t k) {
    return double(q.p[0][k]) * q.w[0] + double(q.p[1][k]) * q.w[1] + double(q.p[2][k]) * q.w[2] +
           double(q.p[3][k]) * q.w[3];
}

// One bilinear pixel by the general rule (any neighbour may be outside).
// For a fixed pixel size the destination's value is copied first, since
// the pixel is overwritten channel by channel.
template <typename T, uint32_t N>
inline void BilinearPixel(const RotateJob& job, const T* src, T* px, uint32_t n, double sx, double sy) {
    // With N = 0 the copy is not made and selfPtr is the live pixel. That still works per channel,
    // since Blend reads channel k before px[k] is stored and later channels are untouched.
    T self[N ? N : 1];
    const T* selfPtr = px;
    if constexpr (N != 0) {
        std::memcpy(self, px, sizeof(self));
        selfPtr = self;
    }
    Quad<T> q;
    if (!BilinearQuad(job, src, selfPtr, n, sx, sy, q)) return;
    for (uint32_t k = 0; k < n; ++k) {
        if constexpr (std::is_same_v<T, double>)
            px[k] = Blend(q, k);
        else
            px[k] = BilinearStore<T>(Blend(q, k));
    }
}

// Splits a row of a bilinear rotation into the pixels that need the
// general rule and the run whose four neighbours all lie inside the
// source: edge(x) for the former, inner(first, last) for the latter.
template <typename Edge, typename Inner>
inline void BilinearRowSpans(const RotateJob& job, const RECT& band, double ys, double yc, Edge&& edge,
                             Inner&& inner) {
    const int64_t w = job.srcWidth, h = job.srcHeight;
    const double* tc = job.tc;
    const double* ts = job.ts;
    // This first range holds the pixels BilinearQuad would accept; the rest of the row is left
    // alone. The stricter range below is cut out of it.
    RowRange r{band.left, band.right};
    NarrowSpan(r.first, r.last, [&](int64_t x) { return tc[x] + ys >= -1.0; });
    NarrowSpan(r.first, r.last, [&](int64_t x) { return Floorish(tc[x] + ys) < w; });
    NarrowSpan(r.first, r.last, [&](int64_t x) { return yc - ts[x] >= -1.0; });
    NarrowSpan(r.first, r.last, [&](int64_t x) { return Floorish(yc - ts[x]) < h; });
    // All four inside: 0 <= floor(v) and floor(v) + 1 <= size - 1.
    RowRange in = r;
    NarrowSpan(in.first, in.last, [&](int64_t x) { return tc[x] + ys >= 0.0; });
    // The bound is strict so that the right neighbour exists: with w = 10, 8.9 uses columns 8 and
    // 9, while 9.0 goes to the edge rule. A source one pixel wide or high has no inner run.
    NarrowSpan(in.first, in.last, [&](int64_t x) { return tc[x] + ys < static_cast<double>(w - 1); });
    NarrowSpan(in.first, in.last, [&](int64_t x) { return yc - ts[x] >= 0.0; });
    NarrowSpan(in.first, in.last, [&](int64_t x) { return yc - ts[x] < static_cast<double>(h - 1); });
    // An empty run is moved to the end of the row, so the first loop handles the whole range and
    // the last one nothing. Handling a pixel twice would blend it with its own result.
    if (in.first >= in.last) in.first = in.last = r.last;
    for (int64_t x = r.first; x < in.first; ++x) edge(x);
    if (in.first < in.last) inner(in.first, in.last);
    for (int64_t x = in.last; x < r.last; ++x) edge(x);
}

// Byte samples, 1 (grey), 3 or 4 a pixel.
template <typename T, uint32_t N>
uint32_t BilinearBand(const RotateJob& job, const RECT& band, uint32_t channels) {
    const uint32_t n = N ? N : channels;
    const T* src = reinterpret_cast<const T*>(job.src);
    T* dst = reinterpret_cast<T*>(job.dst);
    const bool spans = SpansApply(job);
    const double* tc = job.tc;
    const double* ts = job.ts;
    const BilinearRowFn<uint8_t> inner = PickBilinearByteRow(n);
    // The last three values are filled in for each row before inner is called; the others stay
    // fixed for the band.
    BilinearRowArgs<T> args{src, job.srcStride, job.srcWidth, n, tc, ts, 0, 0, nullptr};
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        T* out = dst + static_cast<size_t>(job.dstStride) * y;
        auto edge = [&](int64_t x) {
            BilinearPixel<T, N>(job, src, out + static_cast<size_t>(x) * n, n, tc[x] + ys, yc - ts[x]);
        };
        if (!spans) {
            for (int64_t x = band.left; x < band.right; ++x) edge(x);
            return;
        }
        args.ys = ys;
        args.yc = yc;
        args.out = out;
        BilinearRowSpans(job, band, ys, yc, edge, [&](int64_t first, int64_t last) {
            inner(args, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
        });
    });
}

// Double channels of any count: the pixel is read whole before it is written.
uint32_t BilinearDoubleBand(const RotateJob& job, const RECT& band) {
    const auto* src = reinterpret_cast<const double*>(job.src);
    auto* dst = reinterpret_cast<double*>(job.dst);
    const uint32_t n = job.bytesPerPixel;
    // The channel count is known only at run time, so the pixel copy lives in a scratch array.
    // Each band allocates its own, because bands on different threads would overwrite a shared
    // one.
    PXArray<double> self;
    if (!ScratchResize(self, n)) return PX_ERR_OUTOFMEMORY;
    const bool spans = SpansApply(job);
    const double* tc = job.tc;
    const double* ts = job.ts;
    BilinearRowArgs<double> args{src, job.srcStride, job.srcWidth, n, tc, ts, 0, 0, nullptr};
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        double* out = dst + static_cast<size_t>(job.dstStride) * y;
        auto edge = [&](int64_t x) {
            double* px = out + static_cast<size_t>(x) * n;
            // The old pixel is saved before any channel is written, since all four neighbours may
            // point at it.
            std::memcpy(self.Data(), px, sizeof(double) * n);
            Quad<double> q;
            if (!BilinearQuad(job, src, self.Data(), n, tc[x] + ys, yc - ts[x], q)) return;
            for (uint32_t k = 0; k < n; ++k) px[k] = Blend(q, k);
        };
        if (!spans) {
            for (int64_t x = band.left; x < band.right; ++x) edge(x);
            return;
        }
        args.ys = ys;
        args.yc = yc;
        args.out = out;
        BilinearRowSpans(job, band, ys, yc, edge, [&](int64_t first, int64_t last) {
            BilinearRowDoubleScalar(args, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
        });
    });
}

// Palette indices cannot be averaged, so the four indices are looked up, their colours blended,
// and the result matched back to the closest entry. Each band builds its own table and matcher.
uint32_t BilinearPaletteBand(const RotateJob& job, const RECT& band) {
    const Palette256 pal(job.palette, job.paletteCount);
    CPXImgColorMatch match;
    match.SetPalette(job.palette, job.paletteCount);
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        uint8_t* out = job.dst + static_cast<size_t>(job.dstStride) * y;
        for (auto x = static_cast<uint32_t>(band.left); x < static_cast<uint32_t>(band.right); ++x) {
            Quad<uint8_t> q;
            // A neighbour outside the source is the index already in the destination, read through
            // the same palette. Passing out + x is enough, as the pixel is written after all four
            // reads.
            if (!BilinearQuad(job, job.src, out + x, 1, job.tc[x] + ys, yc - job.ts[x], q)) continue;
            double r = 0, g = 0, b = 0;
            for (int i = 0; i < 4; ++i) {
                const RGBQUAD& e = pal[*q.p[i]];
                r += e.rgbRed * q.w[i];
                g += e.rgbGreen * q.w[i];
                b += e.rgbBlue * q.w[i];
            }
            out[x] = static_cast<uint8_t>(match.FindClosestColor(static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                                                 static_cast<uint32_t>(b)));
        }
    });
}

// The 4 x 4 block around (sx, sy): the source offsets of its columns and
// rows, -1 for one outside. False when the pixel is not processed.
struct CubicBlock {
    // Offsets are already multiplied by the pixel size or the stride, so a sample lies at row +
    // col + channel.
    int64_t col[4];
    int64_t row[4];
    float fx, fy;
    bool any;
};

inline bool CubicBlockAt(const RotateJob& job, uint32_t n, double sx, double sy, CubicBlock& b) {
    const int64_t w = job.srcWidth, h = job.srcHeight;
    // A coarse test that also refuses NaN; whether the block really touches the source is settled
    // by the column and row checks below.
    if (!(sx >= -3.0) || Floorish(sx) >= w || !(sy >= -3.0) || Floorish(sy) >= h) return false;
    const double flx = std::floor(sx), fly = std::floor(sy);
    // The fraction handed over: the same fractional part in both cases.
    b.fx = static_cast<float>(sx >= 0 ? sx - flx : 1 + 2 * std::trunc(std::fabs(sx)) + sx);
    // For negative points the value can exceed 1: -0.25 gives 0.75, but -1.25 gives 1.75. Just its
    // fractional part equals the distance from the floor.
    b.fy = static_cast<float>(sy >= 0 ? sy - fly : 1 + 2 * std::trunc(std::fabs(sy)) + sy);
    bool anyCol = false, anyRow = false;
    for (int k = 0; k < 4; ++k) {
        // The block starts one pixel before the point: 5.3 covers columns 4, 5, 6 and 7.
        const int64_t cx = static_cast<int64_t>(flx) - 1 + k, cy = static_cast<int64_t>(fly) - 1 + k;
        b.col[k] = (cx >= 0 && cx < w) ? cx * n : -1;
        b.row[k] = (cy >= 0 && cy < h) ? cy * static_cast<int64_t>(job.srcStride) : -1;
        anyCol |= b.col[k] >= 0;
        anyRow |= b.row[k] >= 0;
    }
    // One column and one row inside mean that at least one of the 16 samples comes from the
    // source. Otherwise the block would consist of the destination value alone, and the pixel is
    // skipped.
    b.any = anyCol && anyRow;
    return b.any;
}

// Collects one channel into a row-by-row 4 x 4 array. A sample is outside if either its row or its
// column is; it then takes the value passed by the caller.
template <typename T>
inline void GatherBlock(const T* src, const CubicBlock& b, uint32_t k, T outside, T* block) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            block[4 * r + c] = (b.row[r] >= 0 && b.col[c] >= 0) ? src[b.row[r] + b.col[c] + k] : outside;
}

uint32_t BicubicByteBand(const RotateJob& job, const RECT& band) {
    // Each band has its own calculator because SetFractions leaves state in it that Interpolate
    // uses. Sharing one between threads would mix up the fractions of different pixels.
    std::unique_ptr<CPXBiCubicCalcBase> calc(MakeBiCubicCalc());
    if (!calc) return PX_ERR_WARPSETUP;
    const uint32_t n = job.bytesPerPixel;
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        uint8_t* out = job.dst + static_cast<size_t>(job.dstStride) * y;
        alignas(16) uint8_t block[16];
        for (auto x = static_cast<uint32_t>(band.left); x < static_cast<uint32_t>(band.right); ++x) {
            CubicBlock b;
            if (!CubicBlockAt(job, n, job.tc[x] + ys, yc - job.ts[x], b)) continue;
            // Set once per pixel, before the first Interpolate; all channels share the same
            // fractions.
            calc->SetFractions(b.fx, b.fy);
            uint8_t* px = out + static_cast<size_t>(x) * n;
            for (uint32_t k = 0; k < n; ++k) {
                // Channel k of the destination is passed by value before it is replaced, so
                // outside samples see the old value.
                GatherBlock<uint8_t>(job.src, b, k, px[k], block);
                px[k] = calc->Interpolate(block);
            }
        }
    });
}

uint32_t BicubicDoubleBand(const RotateJob& job, const RECT& band) {
    // The calculator is a local object here, so unlike the byte version there is no creation that
    // can fail.
    CPXBiCubicCalc calc;
    const uint32_t n = job.bytesPerPixel;
    const auto* src = reinterpret_cast<const double*>(job.src);
    auto* dst = reinterpret_cast<double*>(job.dst);
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        double* out = dst + static_cast<size_t>(job.dstStride) * y;
        double block[16];
        for (auto x = static_cast<uint32_t>(band.left); x < static_cast<uint32_t>(band.right); ++x) {
            CubicBlock b;
            if (!CubicBlockAt(job, n, job.tc[x] + ys, yc - job.ts[x], b)) continue;
            calc.SetFractions(b.fx, b.fy);
            double* px = out + static_cast<size_t>(x) * n;
            for (uint32_t k = 0; k < n; ++k) {
                GatherBlock<double>(src, b, k, px[k], block);
                px[k] = calc.Interpolate(block);
            }
        }
    });
}

// Relies on the checks in Rotate: pixel sizes other than 1, 3 and 4 are refused there, so the last
// return of each case means 4. Mode 3 is refused as well, which leaves bicubic for the default.
uint32_t RotateByteBand(const RotateJob& job, const RECT& band) {
    const uint32_t mode = job.flags & kRotateModeMask;
    switch (mode) {
        case kRotateModeNearest:
            if (job.bytesPerPixel == 1) return NearestBand<uint8_t, 1>(job, band, 1);
            if (job.bytesPerPixel == 3) return NearestBand<uint8_t, 3>(job, band, 3);
            return NearestBand<uint8_t, 4>(job, band, 4);
        case kRotateModeBilinear:
            // One-byte pixels are either grey levels, which can be blended directly, or palette
            // indices, which must go through their colours.
            if (job.bytesPerPixel == 1)
                return (job.flags & kRotateGray) ? BilinearBand<uint8_t, 1>(job, band, 1)
                                                 : BilinearPaletteBand(job, band);
            if (job.bytesPerPixel == 3) return BilinearBand<uint8_t, 3>(job, band, 3);
            return BilinearBand<uint8_t, 4>(job, band, 4);
        default: return BicubicByteBand(job, band);
    }
}

// Any mode value other than bilinear and bicubic runs as nearest, as RotateDouble does not refuse
// unknown modes.
uint32_t RotateDoubleBand(const RotateJob& job, const RECT& band) {
    switch (job.flags & kRotateModeMask) {
        case kRotateModeBilinear: return BilinearDoubleBand(job, band);
        case kRotateModeBicubic: return BicubicDoubleBand(job, band);
        default: return NearestBand<double, 0>(job, band, job.bytesPerPixel);
    }
}

// The leftmost pixel is the highest bit of a byte. Pixel 10 is in byte 1, reached by a shift of 5.
inline bool GetBit(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void PutBit(uint8_t* row, int64_t x, bool on) {
    // For x = 10 the mask is 0x20. The other seven bits are written back unchanged, so two threads
    // must not work on the same byte; bands made of whole rows ensure that.
    const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
    row[x >> 3] = static_cast<uint8_t>(on ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
}

// 16.16 fixed point, accumulated in 64 bits so that large images do not wrap.
uint32_t OneBitFastBand(const RotateJob& job, const RECT& band) {
    // The factors are truncated to 1/65536: a cosine of 0.866025403 becomes 56755. Since they are
    // added up across the row, the small error grows with the distance from the row's start.
    const auto c16 = static_cast<int64_t>(job.size.c * 65536.0), s16 = static_cast<int64_t>(job.size.s * 65536.0);
    const int64_t w = job.srcWidth, h = job.srcHeight;
    const auto x0 = static_cast<int64_t>(band.left + job.truncMinX);
    for (auto y = static_cast<uint32_t>(band.top); y < static_cast<uint32_t>(band.bottom); ++y) {
        const auto Y = static_cast<int64_t>(y + job.truncMinY);
        // The source point of the band's first column. The added 256 is 1/256 of a pixel, so a
        // coordinate a hair below a whole number still lands on that number.
        int64_t u = x0 * c16 + Y * s16 + 256, v = Y * c16 - x0 * s16 + 256;
        uint8_t* out = job.dst + static_cast<size_t>(job.dstStride) * y;
        // One step right in the output moves the source point by c across and by -s down. The
        // increments sit in the loop header so that continue does not skip them.
        for (int64_t x = band.left; x < band.right; ++x, u += c16, v -= s16) {
            // The shift rounds downwards, so -1 stays negative and is rejected; a division would
            // turn it into 0 and wrongly accept it.
            const int64_t ix = u >> 16, iy = v >> 16;
            if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
            PutBit(out, x, GetBit(job.src + static_cast<size_t>(job.srcStride) * iy, ix));
        }
    }
    return 0;
}

uint32_t OneBitSmoothBand(const RotateJob& job, const RECT& band) {
    const double c = job.size.c, s = job.size.s;
    const int64_t w = job.srcWidth, h = job.srcHeight;
    return ForBandRows(job, band, [&](uint32_t y, double ys, double yc) {
        uint8_t* out = job.dst + static_cast<size_t>(job.dstStride) * y;
        for (int64_t x = band.left; x < band.right; ++x) {
            const double X = x + job.truncMinX;
            const double sx = X * c + ys, sy = yc - X * s;
            // Points left of or above the source are skipped, without the one-pixel margin that
            // BilinearQuad allows. Written this way, the test also refuses NaN.
            if (!(sx >= 0) || !(sy >= 0)) continue;
            const auto ix = static_cast<int64_t>(sx), iy = static_cast<int64_t>(sy);
            if (ix >= w || iy >= h) continue;
            const double fx = sx - ix, fy = sy - iy;
            // The current output bit is read before it is replaced, and stands in for a neighbour
            // past the right or bottom edge.
            const bool self = GetBit(out, x);
            const uint8_t* r0 = job.src + static_cast<size_t>(job.srcStride) * iy;
            const uint8_t* r1 = iy + 1 < h ? r0 + job.srcStride : nullptr;
            const bool right = ix + 1 < w;
            const double b00 = GetBit(r0, ix);
            const double b10 = right ? GetBit(r0, ix + 1) : self;
            const double b01 = r1 ? GetBit(r1, ix) : self;
            const double b11 = (r1 && right) ? GetBit(r1, ix + 1) : self;
            const double v = b00 * (1 - fx) * (1 - fy) + b10 * fx * (1 - fy) + b01 * (1 - fx) * fy + b11 * fx * fy;
            // Only a blend above one half sets the bit: halfway between a set and a clear pixel v
            // is 0.5 and the result is 0.
            PutBit(out, x, v > 0.5);
        }
    });
}

// The driver shared by the three members: the size, the tables, then the
// band worker over row bands on the pool or once over the whole output.
template <typename Worker>
uint32_t RunRotation(RotateJob& job, double angle, bool tables, Worker worker) {
    job.size = ComputeRotatedSize(job.srcWidth, job.srcHeight, angle);
    // Truncation goes towards zero, so a minX of -49.6 makes output column 0 stand for X = -49.
    // The tables and the workers must use this same origin.
    job.truncMinX = std::trunc(job.size.minX);
    job.truncMinY = std::trunc(job.size.minY);
    // The job keeps raw pointers into these tables, so they must outlive the RunBanded call below.
    RotationTables t;
    if (tables) {
        if (!BuildRotationTables(t, job.size.width, job.size.s, job.size.c, job.truncMinX))
            return PX_ERR_OUTOFMEMORY;
        job.tc = t.c.Data();
        job.ts = t.s.Data();
    }
    return RunBanded(job.flags, job.size.width, job.size.height,
                     [&](const RECT& band) -> uint32_t { return worker(job, band); });
}

}  // namespace
}  // namespace px

// Refusals common to the three members, found before anything is written:
// NULL buffers, an empty source, and a destination stride (in elements)
// too small for a rotated row of rowElements.
static uint32_t CheckCommon(const void* src, uint32_t w, uint32_t h, const void* dst, uint32_t dstStride,
                            uint64_t rowElements) {
    if (!src || !dst || w == 0 || h == 0) return PX_ERR_BADARG;
    // Compared in 64 bits, because the caller's product of width and pixel size may exceed 32
    // bits. The height of the destination buffer is not known here and remains the caller's duty.
    if (dstStride < rowElements) return PX_ERR_BADARG;
    return 0;
}

BOOL CPXImgRotate::Rotate(const void* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t bytesPerPixel,
                          uint32_t srcStride, void* dst, uint32_t dstStride, const RGBQUAD* palette,
                          uint32_t paletteCount, double angle, uint32_t flags) {
    const uint32_t mode = flags & kRotateModeMask;
    // Computed here just for the checks; RunRotation repeats it with the same arguments and gets
    // the same size.
    const px::RotatedSize size = px::ComputeRotatedSize(srcWidth, srcHeight, angle);
    error = CheckCommon(src, srcWidth, srcHeight, dst, dstStride, uint64_t{size.width} * bytesPerPixel);
    if (!error && bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) error = PX_ERR_BADARG;
    // Bicubic mode is refused for palette images because its worker interpolates the raw bytes,
    // which for indices would give unrelated colours. Each check runs only while error is 0, so
    // the first refusal is the one reported.
    if (!error && (mode == 3 || (mode == kRotateModeBicubic && bytesPerPixel == 1 && !(flags & kRotateGray))))
        error = PX_ERR_BADARG;
    // A palette image in bilinear mode reads its palette for every pixel.
    if (!error && mode == kRotateModeBilinear && bytesPerPixel == 1 && !(flags & kRotateGray) &&
        (!palette || paletteCount == 0 || paletteCount > 256))
        error = PX_ERR_BADARG;
    // Width 0 here means that the rotated size does not fit 32 bits, since an empty source was
    // already refused.
    if (!error && size.width == 0) error = PX_ERR_BADARG;
    if (error) return FALSE;
    px::RotateJob job;
    job.src = static_cast<const uint8_t*>(src);
    job.srcWidth = srcWidth;
    job.srcHeight = srcHeight;
    job.srcStride = srcStride;
    job.dst = static_cast<uint8_t*>(dst);
    job.dstStride = dstStride;
    job.bytesPerPixel = bytesPerPixel;
    job.flags = flags;
    job.palette = palette;
    job.paletteCount = paletteCount;
    error = px::RunRotation(job, angle, true, px::RotateByteBand);
    return error == 0;
}

// Strides count doubles. The buffers travel through the job as byte pointers and the workers cast
// them back, so the channel count takes the place of the pixel size.
BOOL CPXImgRotate::RotateDouble(const double* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t channels,
                                uint32_t srcStride, double* dst, uint32_t dstStride, double angle, uint32_t flags) {
    const px::RotatedSize size = px::ComputeRotatedSize(srcWidth, srcHeight, angle);
    error = CheckCommon(src, srcWidth, srcHeight, dst, dstStride, uint64_t{size.width} * channels);
    // Zero channels need a test of their own: the row length becomes 0 and passes any stride
    // check.
    if (!error && (channels == 0 || size.width == 0)) error = PX_ERR_BADARG;
    if (error) return FALSE;
    px::RotateJob job;
    job.src = reinterpret_cast<const uint8_t*>(src);
    job.srcWidth = srcWidth;
    job.srcHeight = srcHeight;
    job.srcStride = srcStride;
    job.dst = reinterpret_cast<uint8_t*>(dst);
    job.dstStride = dstStride;
    job.bytesPerPixel = channels;
    job.flags = flags;
    error = px::RunRotation(job, angle, true, px::RotateDoubleBand);
    return error == 0;
}

BOOL CPXImgRotate::Rotate1Bit(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcStride,
                              uint8_t* dst, uint32_t dstStride, double angle, uint32_t flags) {
    const px::RotatedSize size = px::ComputeRotatedSize(srcWidth, srcHeight, angle);
    // Rows are packed eight pixels to a byte and rounded up, so 17 pixels need a stride of at
    // least 3.
    error = CheckCommon(src, srcWidth, srcHeight, dst, dstStride, (uint64_t{size.width} + 7) / 8);
    if (!error && size.width == 0) error = PX_ERR_BADARG;
    if (error) return FALSE;
    px::RotateJob job;
    job.src = src;
    job.srcWidth = srcWidth;
    job.srcHeight = srcHeight;
    job.srcStride = srcStride;
    job.dst = dst;
    job.dstStride = dstStride;
    job.flags = flags;
    // No tables are requested, because both workers derive the source point from c and s directly.
    // The fast one makes no progress calls, so it cannot be cancelled from inside a band.
    error = px::RunRotation(job, angle, false,
                            (flags & kRotateOneBitFast) ? px::OneBitFastBand : px::OneBitSmoothBand);
    return error == 0;
}
