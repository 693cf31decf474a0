// Plane doubling, interleaving and colour conversion of the Photo CD reader.
#include "formats/pcd/pcd_planes.h"

#include <cmath>
#include <cstring>

#include "core/row_loop.h"

namespace px {

// Turns separate luma and chroma planes into RGB pixels. A smaller plane is first doubled in
// place, the three planes are then woven into three-byte pixels, and these are converted where
// they lie. The conversion adds per-component contributions from tables in fixed point and looks
// the clamped sum up in this curve. The curve's index is the whole part of that sum, so its length
// and the clamp limit have to change together.
const uint8_t kPcdToneCurve[kPcdToneCurveSize] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,
    22,  23,  24,  25,  26,  27,  28,  29,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,
    43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  65,
    66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  89,  90,  91,  92,  93,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133,
    135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
    157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 175, 176, 177,
    178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 187, 188, 189, 190, 191, 192, 193, 194, 194, 195, 196, 197,
    198, 199, 199, 200, 201, 202, 203, 203, 204, 205, 206, 207, 207, 208, 209, 210, 210, 211, 212, 213, 213, 214,
    215, 215, 216, 217, 218, 218, 219, 220, 220, 221, 222, 222, 223, 223, 224, 225, 225, 226, 227, 227, 228, 228,
    229, 229, 230, 230, 231, 232, 232, 233, 233, 234, 234, 235, 235, 235, 236, 236, 237, 237, 238, 238, 238, 239,
    239, 240, 240, 240, 241, 241, 242, 242, 242, 243, 243, 243, 243, 244, 244, 244, 245, 245, 245, 245, 246, 246,
    246, 247, 247, 247, 247, 247, 248, 248, 248, 248, 249, 249, 249, 249, 249, 249, 250, 250, 250, 250, 250, 250,
    251, 251, 251, 251, 251, 251, 252, 252, 252, 252, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253, 253,
    253, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255,
};

void Upsample2x(uint32_t w, uint32_t h, uint32_t stride, uint8_t* plane) {
    if (w == 0 || h == 0) return;
    // Rows from the bottom up, each spread to its even row from the right.
    for (uint32_t r = h; r-- > 0;) {
        // Row r moves to row 2r and column x to 2x, so going down from the highest index
        // overwrites only samples already read. This holds even for row 0, which is spread onto
        // itself. The row 10, 20 becomes 10, 15, 20, 20.
        const uint8_t* s = plane + static_cast<size_t>(r) * stride;
        uint8_t* d = plane + static_cast<size_t>(2 * r) * stride;
        const uint8_t last = s[w - 1];
        d[2 * w - 1] = last;
        d[2 * w - 2] = last;
        for (uint32_t x = w - 1; x-- > 0;) {
            const uint32_t a = s[x], b = s[x + 1];
            d[2 * x + 1] = static_cast<uint8_t>((a + b + 1) >> 1);
            d[2 * x] = static_cast<uint8_t>(a);
        }
    }
    // Odd rows between the even rows.
    const uint32_t w2 = 2 * w;
    for (uint32_t r = 0; r + 1 < h; ++r) {
        const uint8_t* e = plane + static_cast<size_t>(2 * r) * stride;
        const uint8_t* f = e + 2 * static_cast<size_t>(stride);
        uint8_t* o = plane + static_cast<size_t>(2 * r + 1) * stride;
        for (uint32_t x = 0; x + 2 < w2; x += 2) {
            o[x] = static_cast<uint8_t>((e[x] + f[x] + 1) >> 1);
            // All four samples come from even columns and are rounded once: 10, 20 above 20, 31
            // give 83 >> 2 = 20, while a mean of the two odd-column means 15 and 26 would give 21.
            o[x + 1] = static_cast<uint8_t>((e[x] + e[x + 2] + f[x] + f[x + 2] + 2) >> 2);
        }
        o[w2 - 2] = static_cast<uint8_t>((e[w2 - 2] + f[w2 - 2] + 1) >> 1);
        o[w2 - 1] = static_cast<uint8_t>((e[w2 - 1] + f[w2 - 1] + 1) >> 1);
    }
    // Row 2h - 1 has no even row beneath it. With h = 1 the loop above does not run and this copy
    // supplies the second row.
    std::memcpy(plane + static_cast<size_t>(2 * h - 1) * stride, plane + static_cast<size_t>(2 * h - 2) * stride, w2);
}

void InterleavePcdPlanes(const uint8_t* luma, const uint8_t* c1, const uint8_t* c2, uint32_t planeStride,
                         uint32_t width, uint32_t height, uint8_t* pixels) {
    for (uint32_t y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * planeStride;
        const uint8_t* ly = luma + at;
        const uint8_t* a = c1 + at;
        const uint8_t* b = c2 + at;
        // The planes advance by their stride, but the pixel rows are packed, width * 3 bytes each
        // without padding.
        uint8_t* p = pixels + static_cast<size_t>(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            p[0] = ly[x];
            p[1] = a[x];
            p[2] = b[x];
        }
    }
}

namespace {

// Contributions in 16.16 fixed point: integer sums give the same result on
// every target, whatever its floating-point unit.
constexpr int32_t kFixOne = 1 << 16;
// 350 is the last index of the curve; a sum past it, such as the 357.5 of Y = 255 with neutral
// chroma, is cut back to it.
constexpr int32_t kFixMax = 350 * kFixOne;

int32_t Fix(double v) { return static_cast<int32_t>(std::lround(v * kFixOne)); }

struct YccTables {
    int32_t y[256];
    int32_t redC2[256];
    int32_t greenC1[256];
    int32_t greenC2[256];
    int32_t blueC1[256];

    YccTables() {
        for (int i = 0; i < 256; ++i) {
            // Chroma values of 156 for C1 and 137 for C2 contribute nothing, so such a pixel comes
            // out grey: Y = 100 gives 140.2 in all three channels and index 140 of the curve.
            y[i] = Fix(1.402 * i);
            redC2[i] = Fix(1.88 * (i - 137));
            greenC1[i] = Fix(-0.444066 * (i - 156));
            greenC2[i] = Fix(-0.95692 * (i - 137));
            blueC1[i] = Fix(2.289 * (i - 156));
        }
    }
};

inline uint8_t Tone(int32_t sum) {
    if (sum < 0) sum = 0;
    if (sum > kFixMax) sum = kFixMax;
    return kPcdToneCurve[sum >> 16];
}

}  // namespace

bool PcdYccToRgb(uint8_t* pixels, uint32_t width, uint32_t height, OperationStatus& st) {
    // Built on the first call and read-only afterwards, so the rows can share it in any order.
    static const YccTables t;
    return ForEachRow(height, st, [&](uint32_t yRow) {
        uint8_t* p = pixels + static_cast<size_t>(yRow) * width * 3;
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            // All three inputs are read before the first store, as the results take their place.
            const int32_t luma = t.y[p[0]];
            const uint32_t c1 = p[1], c2 = p[2];
            p[0] = Tone(luma + t.redC2[c2]);
            p[1] = Tone(luma + t.greenC1[c1] + t.greenC2[c2]);
            p[2] = Tone(luma + t.blueC1[c1]);
        }
    });
}

}  // namespace px
