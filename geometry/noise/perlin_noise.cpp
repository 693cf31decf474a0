// The reference gradient noise and its tables.
#include "geometry/noise/perlin_noise.h"

#include <cmath>

#include "core/random.h"
#include "filters/filter_frame.h"

namespace {

// The remainder 0 .. 511 becomes -256 .. 255, so a draw lies between -1 and 0.99609375 in steps of
// 1/256. The cast keeps the subtraction signed, so remainders below 256 come out negative.
inline double Draw() { return static_cast<double>(static_cast<int32_t>(px::Rand() % 512) - 256) / 256.0; }

// Divides a vector by its length; the zero vector stays as it is.
template <int N>
void MakeUnit(double (&v)[N]) {
    double sum = 0.0;
    for (int i = 0; i < N; ++i) sum += v[i] * v[i];
    const double length = std::sqrt(sum);
    if (length == 0.0) return;
    for (int i = 0; i < N; ++i) v[i] = v[i] / length;
}

// Gives 0, 0.5 and 1 at t = 0, 0.5 and 1, with zero slope at both ends, so neighbouring cells join
// without a crease.
inline double SCurve(double t) { return t * t * (3.0 - 2.0 * t); }
inline double Lerp(double t, double a, double b) { return a + t * (b - a); }

// The lattice cells either side of a coordinate and the offsets from them.
struct Axis {
    int32_t b0, b1;
    double r0, r1;
};

// Above -4096 the shifted value is positive, where truncation equals floor; 4096 is 16 * 256, so
// the masked cell is not moved. For -0.25, t is 4095.75, giving b0 = 255, b1 = 0 (wrapped), r0 =
// 0.75 and r1 = -0.25.
inline Axis Setup(double coordinate) {
    const double t = coordinate + 4096.0;
    const int32_t whole = px::TruncSaturate<int32_t>(t);
    Axis a;
    a.b0 = whole & 255;
    a.b1 = (a.b0 + 1) & 255;
    a.r0 = t - whole;
    a.r1 = a.r0 - 1.0;
    return a;
}

inline double At3(const double* q, double rx, double ry, double rz) { return rx * q[0] + ry * q[1] + rz * q[2]; }

}  // namespace

CPXPerlinNoise::CPXPerlinNoise() {
    error = 0;
    tablesBuilt = 1;
    Init();
}

void CPXPerlinNoise::Init() {
    tablesBuilt = 1;
    // All tables and the shuffle read one generator, so reordering or skipping any draw changes
    // the noise that a given seed yields.
    for (uint32_t i = 0; i < kCells; ++i) {
        p[i] = static_cast<int32_t>(i);
        g1[i] = Draw();
        for (double& g : g2[i]) g = Draw();
        MakeUnit(g2[i]);
        for (double& g : g3[i]) g = Draw();
        MakeUnit(g3[i]);
    }
    for (uint32_t i = kCells - 1; i > 0; --i) {
        const uint32_t j = px::Rand() % kCells;
        const int32_t k = p[i];
        p[i] = p[j];
        p[j] = k;
    }
    // Has to follow the shuffle, since it copies the finished p. NoiseAt adds a cell index of at
    // most 255 to a p entry of at most 255; the sum, at most 510, stays inside the repeated part
    // and needs no mask.
    for (uint32_t i = 0; i < kCells + 2; ++i) {
        p[kCells + i] = p[i];
        g1[kCells + i] = g1[i];
        for (int c = 0; c < 2; ++c) g2[kCells + i][c] = g2[i][c];
        for (int c = 0; c < 3; ++c) g3[kCells + i][c] = g3[i][c];
    }
}

double CPXPerlinNoise::NoiseAt(double x, double y, double z) const {
    const Axis ax = Setup(x), ay = Setup(y), az = Setup(z);
    // The hash is chained: the x cell selects an entry of p, that entry plus the y cell selects
    // another, and that plus the z cell indexes g3.
    const int32_t i = p[ax.b0];
    const int32_t j = p[ax.b1];
    const int32_t b00 = p[i + ay.b0];
    const int32_t b10 = p[j + ay.b0];
    const int32_t b01 = p[i + ay.b1];
    const int32_t b11 = p[j + ay.b1];
    const double t = SCurve(ax.r0);
    const double sy = SCurve(ay.r0);
    const double sz = SCurve(az.r0);

    // u and v belong to the corners at the lower and upper x. a and b join them along x at the
    // lower and upper y, c is the blend on the lower z face and d the one on the upper.
    double u = At3(g3[b00 + az.b0], ax.r0, ay.r0, az.r0);
    double v = At3(g3[b10 + az.b0], ax.r1, ay.r0, az.r0);
    double a = Lerp(t, u, v);
    u = At3(g3[b01 + az.b0], ax.r0, ay.r1, az.r0);
    v = At3(g3[b11 + az.b0], ax.r1, ay.r1, az.r0);
    double b = Lerp(t, u, v);
    const double c = Lerp(sy, a, b);

    u = At3(g3[b00 + az.b1], ax.r0, ay.r0, az.r1);
    v = At3(g3[b10 + az.b1], ax.r1, ay.r0, az.r1);
    a = Lerp(t, u, v);
    u = At3(g3[b01 + az.b1], ax.r0, ay.r1, az.r1);
    v = At3(g3[b11 + az.b1], ax.r1, ay.r1, az.r1);
    b = Lerp(t, u, v);
    const double d = Lerp(sy, a, b);
    return Lerp(sz, c, d);
}

double CPXPerlinNoise::Noise(double x, double y, double z) {
    // The constructor has already set the flag, so this builds tables again only if the public
    // tablesBuilt was cleared.
    if (!tablesBuilt) Init();
    return NoiseAt(x, y, z);
}

void CPXPerlinNoise::NoiseRun(const double* x, const double* y, double z, double* out, uint32_t count) {
    if (!tablesBuilt) Init();
    for (uint32_t i = 0; i < count; ++i) out[i] = NoiseAt(x[i], y[i], z);
}
