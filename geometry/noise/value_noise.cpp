// The value noise.
#include "geometry/noise/value_noise.h"

#include <windows.h>

#include <cmath>
#include <cstddef>

#include "core/containers.h"
#include "core/random.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "px6/px6_errors.h"

namespace {

// Hashes a lattice point to a value above -1 and up to 1. The arithmetic is unsigned and wraps
// modulo 2^32, the mask leaves h in 0 .. 2^31 - 1, and the factor is 2^-30. For ValueNoiseHash2 at
// (0, 0), n is 0 and h is C, so the result is 1 - 901034347 / 2^30, about 0.161.
template <uint32_t A, uint32_t B, uint32_t C>
double HashOf(double x, double y) {
    uint32_t n = static_cast<uint32_t>(px::TruncSaturate<int32_t>(y * 57.0 + x));
    n ^= n << 13;
    const uint32_t h = ((n * n * A + B) * n + C) & 0x7FFFFFFFu;
    return 1.0 - h * 9.313225746154785e-10;
}

// Turns a negative constant into its residue modulo 2^32, since a negative value is not allowed
// directly as an unsigned template argument: -771171059 becomes 3523796237, which adds the same in
// wrapping arithmetic.
constexpr uint32_t Wrap(int64_t v) { return static_cast<uint32_t>(v); }

// corners / 16 + sides / 8 + centre / 4 of the lattice point (ix, iy); the
// lattice coordinates are whole numbers held as doubles, so ix + 1 cannot
// overflow.
double SmoothNoise(double ix, double iy, CPXValueNoise::Hash hash) {
    // The weights add up to 4/16 + 4/8 + 1/4 = 1, so smoothing keeps the result within the range
    // of the hash. One call costs nine hashes.
    const double corners = (hash(ix + 1, iy - 1) + hash(ix - 1, iy - 1) + hash(ix - 1, iy + 1) + hash(ix + 1, iy + 1)) *
                           0.0625;
    const double sides = (hash(ix + 1, iy) + hash(ix - 1, iy) + hash(ix, iy - 1) + hash(ix, iy + 1)) * 0.125;
    const double centre = hash(ix, iy) * 0.25;
    return sides + corners + centre;
}

// The cosine weight of t (with the constant 3.141596 of the noise, not pi).
inline double CosineWeight(double t) { return (1.0 - std::cos(t * 3.141596)) * 0.5; }
inline double Blend(double a, double b, double f) { return a * (1.0 - f) + b * f; }

// Blends the four smoothed corners of the cell along x, then along y. That takes 4 * 9 = 36 hash
// calls for each sample, the cost OctaveRow saves within a cell.
double InterpolatedNoise(double x, double y, CPXValueNoise::Hash hash) {
    const double ix = px::TruncSaturate<int32_t>(x);
    const double iy = px::TruncSaturate<int32_t>(y);
    const double fx = CosineWeight(x - ix);
    const double fy = CosineWeight(y - iy);
    const double a = SmoothNoise(ix, iy, hash);
    const double b = SmoothNoise(ix + 1, iy, hash);
    const double c = SmoothNoise(ix, iy + 1, hash);
    const double d = SmoothNoise(ix + 1, iy + 1, hash);
    return Blend(Blend(a, b, fx), Blend(c, d, fx), fy);
}

// One octave along a row: the four smoothed corners of the last cell are
// kept, since neighbouring pixels mostly share a cell. The same arithmetic
// as InterpolatedNoise, with the cells and cosine weights of the row and of
// each column worked out once.
class OctaveRow {
public:
    explicit OctaveRow(CPXValueNoise::Hash hash) : hash_(hash) {}
    // Recomputes the corners only when the cell changes; cells are whole numbers, so exact
    // comparison of doubles is sound here. The hash is not part of the key, so each octave needs
    // its own object. With a step of 0.01 between pixels, about 100 of them share one set of
    // corners.
    double At(double ix, double fx, double iy, double fy) {
        if (!valid_ || ix != ix_ || iy != iy_) {
            ix_ = ix;
            iy_ = iy;
            valid_ = true;
            a_ = SmoothNoise(ix, iy, hash_);
            b_ = SmoothNoise(ix + 1, iy, hash_);
            c_ = SmoothNoise(ix, iy + 1, hash_);
            d_ = SmoothNoise(ix + 1, iy + 1, hash_);
        }
        return Blend(Blend(a_, b_, fx), Blend(c_, d_, fx), fy);
    }

private:
    CPXValueNoise::Hash hash_;
    bool valid_ = false;
    double ix_ = 0, iy_ = 0, a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// The cell (truncated toward zero) and the cosine weight of a coordinate.
struct CellWeight {
    double cell, weight;
};

// Has to stay in step with InterpolatedNoise, or FillImage and OctaveNoise would disagree. For
// 2.75 the cell is 2 and the weight of 0.75 is about 0.854.
inline CellWeight CellOf(double v) {
    const double cell = px::TruncSaturate<int32_t>(v);
    return {cell, CosineWeight(v - cell)};
}

// A sum of octaves can leave the range of a single one: with persistence 1, seven terms may reach
// 7.
inline double Limit(double total) { return total < -1.0 ? -1.0 : (total > 1.0 ? 1.0 : total); }

// Truncates the scaled value before the offset is applied, so small values of either sign give
// 127, whereas SliceByte gives 126 for -0.001. 1 gives 127 + 128 = 255, and -1 gives -1, raised to
// 0.
inline uint8_t NoiseByte(double v) {
    const int32_t s = 127 - px::TruncSaturate<int32_t>(v * -128.0);
    return static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

}  // namespace

// The eight functions differ only in their constants, so that every octave can have a pattern of
// its own.
double ValueNoiseHash1(double x, double y) { return HashOf<15731, 789221, Wrap(-771171059)>(x, y); }
double ValueNoiseHash2(double x, double y) { return HashOf<19979, 685511, 901034347>(x, y); }
double ValueNoiseHash3(double x, double y) { return HashOf<18133, 741467, 992952869>(x, y); }
double ValueNoiseHash4(double x, double y) { return HashOf<10627, 784789, 901027397>(x, y); }
double ValueNoiseHash5(double x, double y) { return HashOf<18757, 685511, Wrap(-771171059)>(x, y); }
double ValueNoiseHash6(double x, double y) { return HashOf<18133, 784789, 87623533>(x, y); }
double ValueNoiseHash7(double x, double y) { return HashOf<15731, 685511, 992952869>(x, y); }
double ValueNoiseHash8(double x, double y) { return HashOf<19979, 784789, Wrap(-771171059)>(x, y); }

CPXValueNoise::CPXValueNoise()
    : hashes{ValueNoiseHash1, ValueNoiseHash2, ValueNoiseHash3, ValueNoiseHash4,
             ValueNoiseHash5, ValueNoiseHash6, ValueNoiseHash7, ValueNoiseHash8} {
    // Reseeds the generator behind px::Rand, so constructing this object also changes what later
    // draws on it return, those for the CPXPerlinNoise tables included. Equal tick counts give
    // equal hash orders.
    px::Srand(GetTickCount());
    // Shuffles from the top with j in 0 .. i, so each hash stays in the list exactly once and only
    // its octave changes.
    for (uint32_t i = 7; i > 0; --i) {
        const uint32_t j = px::Rand() % (i + 1);
        const Hash h = hashes[i];
        hashes[i] = hashes[j];
        hashes[j] = h;
    }
}

double CPXValueNoise::OctaveNoise(double x, double y) const {
    // octaves - 1 terms (none for octaves <= 1); above 8 octaves act as 8.
    const int32_t terms = octaves > 1 ? (octaves < kMaxOctaves ? octaves : kMaxOctaves) - 1 : 0;
    double total = 0.0;
    // Each term doubles the frequency and multiplies the amplitude by persistence. With 4 octaves
    // and persistence 0.5 there are three terms, at frequencies 1, 2 and 4 with amplitudes 1, 0.5
    // and 0.25, using hashes[0] to hashes[2].
    for (int32_t i = 0; i < terms; ++i) {
        const double frequency = std::pow(2.0, i);
        const double amplitude = std::pow(persistence, i);
        total += InterpolatedNoise(x * frequency, y * frequency, hashes[i]) * amplitude;
    }
    return Limit(total);
}

bool CPXValueNoise::FillImage(uint8_t* image, uint32_t width, uint32_t height, int32_t stride, int32_t octaveCount,
                              double persistenceValue, double scale) {
    OperationScope depth;
    error = 0;
    if (!image || !width || !height) {
        error = PX_ERR_BADARG;
        return false;
    }
    // Both settings are members and outlive the call, so a later OctaveNoise uses them too. An
    // octave count of 1 or less leaves no terms, the total stays 0 and every pixel becomes 127.
    octaves = octaveCount < kMaxOctaves ? octaveCount : kMaxOctaves;
    persistence = persistenceValue;
    const int32_t terms = octaves > 1 ? octaves - 1 : 0;
    double frequency[kMaxOctaves], amplitude[kMaxOctaves];
    for (int32_t i = 0; i < terms; ++i) {
        frequency[i] = std::pow(2.0, i);
        amplitude[i] = std::pow(persistence, i);
    }
    // The cells and weights of every column for each octave, once per call
    // (computed per pixel when there is no room for them).
    PXArray<CellWeight> columns;
    // Counted in 64 bits, since seven octaves of a very wide image can exceed 32 bits; such a
    // width takes the untabled path. At least one octave is counted, so the requested size is not
    // zero.
    const uint64_t columnCount = uint64_t{width} * (terms > 0 ? terms : 1);
    const bool tabled = columnCount <= 0xFFFFFFFFu && px::ScratchResize(columns, static_cast<uint32_t>(columnCount));
    // Octaves lie one after another, width entries each: at width 640, octave 2 and column 5 are
    // entry 1285. The expression must match the one in the untabled path below, so that running
    // short of memory costs time but does not alter the image.
    if (tabled)
        for (int32_t i = 0; i < terms; ++i)
            for (uint32_t x = 0; x < width; ++x) columns[static_cast<size_t>(i) * width + x] = CellOf(x * scale * frequency[i]);
    OperationStatus st;
    const bool ok = px::ForEachRow(height, st, [&](uint32_t y) {
        // The product is formed in signed 64 bits, so a negative stride works, with image pointing
        // at row 0 and later rows at lower addresses.
        uint8_t* row = image + static_cast<ptrdiff_t>(int64_t{stride} * y);
        const double yy = y * scale;
        // The corner caches are built afresh for each row. The tables captured from outside are
        // only read, so rows share no changing state except the image, where each writes its own
        // bytes.
        OctaveRow rows[kMaxOctaves] = {OctaveRow(hashes[0]), OctaveRow(hashes[1]), OctaveRow(hashes[2]),
                                       OctaveRow(hashes[3]), OctaveRow(hashes[4]), OctaveRow(hashes[5]),
                                       OctaveRow(hashes[6]), OctaveRow(hashes[7])};
        CellWeight rowCells[kMaxOctaves];
        // yy is constant along the row, so each octave's vertical cell and weight are worked out
        // once here rather than for every pixel.
        for (int32_t i = 0; i < terms; ++i) rowCells[i] = CellOf(yy * frequency[i]);
        for (uint32_t x = 0; x < width; ++x) {
            double total = 0.0;
            for (int32_t i = 0; i < terms; ++i) {
                const CellWeight cx = tabled ? columns[static_cast<size_t>(i) * width + x] : CellOf(x * scale * frequency[i]);
                total += rows[i].At(cx.cell, cx.weight, rowCells[i].cell, rowCells[i].weight) * amplitude[i];
            }
            row[x] = NoiseByte(Limit(total));
        }
    });
    error = st.error;
    return ok;
}
