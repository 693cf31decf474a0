// The improved gradient noise.
#include "geometry/noise/improved_perlin_noise.h"

#include <cmath>

#include "filters/filter_frame.h"

namespace px {

const uint8_t kImprovedNoisePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

}  // namespace px

namespace {

inline double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
inline double Lerp(double t, double a, double b) { return a + t * (b - a); }

// The dot product of the offsets with one of the twelve cube edges (four of
// them twice), chosen by the low four bits of the hash: u = x for h < 8,
// else y; v = y for h < 4, x for h 12 and 14, else z; u negated by bit 0,
// v by bit 1. Written as a table of the edges' coefficients, since the
// branches of that choice are taken at random; the sums are the same
// values (a zero term adds nothing but may turn -0 into +0).
struct Edge {
    double x, y, z;
};
constexpr Edge kEdges[16] = {
    {1, 1, 0},  {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1},  {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0},  {0, -1, 1}, {-1, 1, 0}, {0, -1, -1},
};

inline double Grad(int32_t hash, double x, double y, double z) {
    const Edge& e = kEdges[hash & 15];
    return e.x * x + e.y * y + e.z * z;
}

// The cell of a coordinate (masked to 0 .. 255) and the offset within it.
inline int32_t Cell(double& coordinate) {
    const double whole = std::floor(coordinate);
    coordinate -= whole;
    return px::TruncSaturate<int32_t>(whole) & 255;
}

}  // namespace

CPXImprovedPerlinNoise::CPXImprovedPerlinNoise() {
    error = 0;
    for (int i = 0; i < 256; ++i) permutation[i] = permutation[256 + i] = px::kImprovedNoisePermutation[i];
}

double CPXImprovedPerlinNoise::NoiseAt(double x, double y, double z) const {
    const int32_t cx = Cell(x), cy = Cell(y), cz = Cell(z);
    const double u = Fade(x), v = Fade(y), w = Fade(z);
    const int32_t* p = permutation;
    const int32_t a = p[cx] + cy, aa = p[a] + cz, ab = p[a + 1] + cz;
    const int32_t b = p[cx + 1] + cy, ba = p[b] + cz, bb = p[b + 1] + cz;
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(p[aa], x, y, z), Grad(p[ba], x - 1, y, z)),
                     Lerp(u, Grad(p[ab], x, y - 1, z), Grad(p[bb], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(p[aa + 1], x, y, z - 1), Grad(p[ba + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(p[ab + 1], x, y - 1, z - 1), Grad(p[bb + 1], x - 1, y - 1, z - 1))));
}

double CPXImprovedPerlinNoise::Noise(double x, double y, double z) { return NoiseAt(x, y, z); }

void CPXImprovedPerlinNoise::NoiseRun(const double* x, const double* y, double z, double* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out[i] = NoiseAt(x[i], y[i], z);
}
