/*
 * Finds the tilt of a 1-bit image by voting: FindDeskewAngle1Bit sizes and clears an accumulator,
 * has one of two scans fill it, then searches it for the fullest cell. HoughScan1Bit walks the
 * rows and skips background runs, while HoughScanSampled1Bit hops between pixels in shift register
 * order. Both build their own sine and cosine tables and hand foreground pixels to Voter, which
 * adds one vote per angle. The scans add to what the accumulator holds, so it must be zeroed
 * before them.
 */
#include "filters/deskew.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// Sides below 2^14 keep the arithmetic in range: a table entry times an offset from the centre
// stays within 2^29, so the sum of two fits int32_t, and the two sides need at most 28 shift
// register bits.
constexpr uint32_t kMaxSide = 16384;

// sin and cos of each cell's normal angle in 16.16 fixed point, truncated.
struct HoughTables {
    std::unique_ptr<int32_t[]> sinT, cosT;

    bool Build(const HoughGrid& grid) {
        sinT.reset(ScratchNewArray<int32_t>(grid.nTheta));
        cosT.reset(ScratchNewArray<int32_t>(grid.nTheta));
        if (!sinT || !cosT) return false;
        const double pi = std::acos(-1.0);
        for (uint32_t t = 0; t < grid.nTheta; ++t) {
            // With maxAngle 15 and steps 10, t = 0 is 75 degrees, t = 150 is 90 and the last cell,
            // t = 299, is 104.9.
            const double degrees = static_cast<double>(t) / grid.steps + 90.0 - grid.maxAngle;
            const double radians = degrees * pi / 180.0;
            sinT[t] = static_cast<int32_t>(std::sin(radians) * 65536.0);
            cosT[t] = static_cast<int32_t>(std::cos(radians) * 65536.0);
        }
        return true;
    }
};

// One pixel's votes: rowTerm[t] is sinT[t] x dy of its row.
class Voter {
public:
    Voter(uint32_t* accumulator, const HoughGrid& grid, const HoughTables& tables, uint32_t voteCap)
        : acc_(accumulator), grid_(grid), cosT_(tables.cosT.get()), voteCap_(voteCap) {}

    void Vote(int32_t dx, const int32_t* rowTerm) const {
        const uint32_t nTheta = grid_.nTheta;
        const int32_t half = grid_.half;
        for (uint32_t t = 0; t < nTheta; ++t) {
            // Both products are added before the shift so that their fractions combine; the shift
            // rounds a negative distance down, not toward zero.
            int32_t rho = (cosT_[t] * dx + rowTerm[t]) >> 16;
            // half is itself truncated, so a corner can land just outside: in a 4 x 4 image half
            // is 2, but the pixel at (-2, -2) lies at -2.83 for 45 degrees, which rounds to -3.
            // Without the clamp the index would leave the accumulator.
            rho = rho < -half ? -half : (rho > half ? half : rho);
            uint32_t& cell = acc_[static_cast<size_t>(rho + half) * nTheta + t];
            if (cell < voteCap_) ++cell;
        }
    }

private:
    uint32_t* acc_;
    // Held by reference, like the cosine table behind cosT_, so both must outlive the Voter.
    const HoughGrid& grid_;
    const int32_t* cosT_;
    uint32_t voteCap_;
};

// The number of bits needed to hold v, not the number of set bits: 5 gives 3, 0 gives 0.
uint32_t BitCount(uint32_t v) {
    uint32_t bits = 0;
    for (; v; v >>= 1) ++bits;
    return bits;
}

// The leftmost pixel is the high bit of its byte: x = 10 tests 0x20 in byte 1. invert is a
// whole-byte mask, 0x00 or 0xFF, not a flag.
inline bool IsForeground(const uint8_t* row, uint32_t x, uint8_t invert) {
    return ((row[x >> 3] ^ invert) & (0x80u >> (x & 7))) != 0;
}

}  // namespace

uint32_t ShiftRegisterTaps(uint32_t n) {
    // Set bit positions of each mask, for n = 2 .. 28.
    static const uint8_t kBits[27][4] = {
        {1, 0, 0xFF, 0xFF},    {2, 1, 0xFF, 0xFF},   {3, 2, 0xFF, 0xFF},   {4, 2, 0xFF, 0xFF},
        {5, 4, 0xFF, 0xFF},    {6, 5, 0xFF, 0xFF},   {7, 5, 4, 3},         {8, 4, 0xFF, 0xFF},
        {9, 6, 0xFF, 0xFF},    {10, 8, 0xFF, 0xFF},  {11, 10, 7, 5},       {12, 11, 9, 8},
        {13, 12, 10, 8},       {14, 13, 0xFF, 0xFF}, {15, 13, 12, 10},     {16, 13, 0xFF, 0xFF},
        {17, 10, 0xFF, 0xFF},  {18, 17, 16, 13},     {19, 16, 0xFF, 0xFF}, {20, 18, 0xFF, 0xFF},
        {21, 20, 0xFF, 0xFF},  {22, 17, 0xFF, 0xFF}, {23, 22, 20, 19},     {24, 21, 0xFF, 0xFF},
        {25, 24, 23, 19},      {26, 25, 24, 21},     {27, 24, 0xFF, 0xFF},
    };
    if (n < 2 || n > 28) return 0;
    // For n = 4 the bits 3 and 2 give 0xC; 0xFF entries are only padding.
    uint32_t mask = 0;
    for (uint8_t bit : kBits[n - 2])
        if (bit != 0xFF) mask |= uint32_t{1} << bit;
    return mask;
}

uint32_t HoughScan1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint32_t* accumulator,
                       const HoughGrid& grid, uint32_t voteCap, bool invert) {
    OperationScope scope;
    if (!src || !accumulator || width >= kMaxSide || height >= kMaxSide) return PX_ERR_BADARG;
    HoughTables tables;
    if (!tables.Build(grid)) return PX_ERR_OUTOFMEMORY;
    std::unique_ptr<int32_t[]> rowTerm(ScratchNewArray<int32_t>(grid.nTheta));
    if (!rowTerm) return PX_ERR_OUTOFMEMORY;
    const Voter voter(accumulator, grid, tables, voteCap);
    const int32_t cx = static_cast<int32_t>(width / 2), cy = static_cast<int32_t>(height / 2);
    const uint8_t inv = invert ? 0xFF : 0x00;
    const uint32_t inv32 = invert ? 0xFFFFFFFFu : 0u;
    const uint16_t inv16 = invert ? 0xFFFF : 0;
    RowProgress progress(height);
    OperationStatus st;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = RowAt(src, stride, y);
        // The sine terms depend on the row alone, so they are computed once, at its first
        // foreground byte; a blank row never pays for them.
        bool termsReady = false;
        const int32_t dy = static_cast<int32_t>(y) - cy;
        for (uint32_t x = 0; x < width;) {
            const uint8_t* p = row + (x >> 3);
            const uint32_t remain = width - x;
            // x advances by 8, 16 or 32, so p always starts at a byte boundary, and the test on
            // remain keeps the wide read inside the row's pixels. A word with any foreground falls
            // through to a single byte, and the next word is tried 8 pixels on.
            if (remain >= 32) {
                uint32_t word;
                std::memcpy(&word, p, 4);
                if (word == inv32) {
                    x += 32;
                    continue;
                }
            } else if (remain >= 16) {
                uint16_t half;
                std::memcpy(&half, p, 2);
                if (half == inv16) {
                    x += 16;
                    continue;
                }
            }
            const uint8_t bits = static_cast<uint8_t>(*p ^ inv);
            if (bits) {
                if (!termsReady) {
                    for (uint32_t t = 0; t < grid.nTheta; ++t) rowTerm[t] = tables.sinT[t] * dy;
                    termsReady = true;
                }
                // Stops at the image edge inside the last byte: for width 50 the byte at x = 48
                // supplies two pixels. Its padding bits must not vote, least of all when inversion
                // turns clear padding into foreground.
                const uint32_t end = remain < 8 ? x + remain : x + 8;
                for (uint32_t i = x; i < end; ++i)
                    if (bits & (0x80u >> (i - x))) voter.Vote(static_cast<int32_t>(i) - cx, rowTerm.get());
            }
            x += 8;
        }
        if (!progress.Continue(y, st)) return st.error;
    }
    return 0;
}

uint32_t HoughScanSampled1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                              uint32_t* accumulator, const HoughGrid& grid, uint32_t voteCap, uint32_t sampleLimit,
                              bool invert) {
    OperationScope scope;
    if (!src || !accumulator || width >= kMaxSide || height >= kMaxSide) return PX_ERR_BADARG;
    HoughTables tables;
    if (!tables.Build(grid)) return PX_ERR_OUTOFMEMORY;
    std::unique_ptr<int32_t[]> rowTerm(ScratchNewArray<int32_t>(grid.nTheta));
    if (!rowTerm) return PX_ERR_OUTOFMEMORY;
    const Voter voter(accumulator, grid, tables, voteCap);
    const int32_t cx = static_cast<int32_t>(width / 2), cy = static_cast<int32_t>(height / 2);
    const uint8_t inv = invert ? 0xFF : 0x00;
    const uint32_t xBits = BitCount(width);
    const uint32_t taps = ShiftRegisterTaps(xBits + BitCount(height));
    const uint32_t xMask = (uint32_t{1} << xBits) - 1;
    RowProgress progress(sampleLimit);
    OperationStatus st;
    uint32_t state = 1, count = 0;
    while (count < sampleLimit) {
        // The state is never 0, so pixel (0, 0) is never sampled. The other positions come up once
        // per period, so a sampleLimit below width x height draws no pixel twice.
        const uint32_t x = state & xMask, y = state >> xBits;
        if (x < width && y < height) {
            // Background pixels count toward the limit too; only positions outside the image are
            // free.
            ++count;
            const uint8_t* row = RowAt(src, stride, y);
            if (IsForeground(row, x, inv)) {
                const int32_t dy = static_cast<int32_t>(y) - cy;
                // Successive samples usually fall in different rows, so the terms are rebuilt for
                // each foreground sample.
                for (uint32_t t = 0; t < grid.nTheta; ++t) rowTerm[t] = tables.sinT[t] * dy;
                voter.Vote(static_cast<int32_t>(x) - cx, rowTerm.get());
            }
            // Tested only after count has moved; otherwise positions outside the image would
            // repeat the same report.
            if (count % 256 == 0 && !progress.Continue(count, st)) return st.error;
        }
        // The low bit is taken before the shift drops it and decides whether the mask is applied:
        // with four bits and mask 0xC, state 1 becomes 12, then 6, then 3.
        const uint32_t out = state & 1;
        state >>= 1;
        if (out) state ^= taps;
    }
    return 0;
}

bool FindDeskewAngle1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint32_t threshold,
                         uint32_t steps, uint32_t maxAngle, double* angle, int32_t* rhoIndex, uint32_t* votes,
                         uint32_t sampleLimit, uint32_t flags, OperationStatus& st) {
    if (!src) return SetError(st, PX_ERR_BADARG);
    const bool invert = (flags & 1) != 0;
    *angle = 0.0;
    if (maxAngle > 90) maxAngle = 90;
    // Steps or angle 0 leave no angle cell: an empty accumulator.
    if (steps == 0 || maxAngle == 0) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (width >= kMaxSide || height >= kMaxSide) return SetError(st, PX_ERR_BADARG);
    const uint32_t sumOfSquares = width * width + height * height;  // below 2^29 here
    // For 1700 x 2200 the half diagonal is 1390.14, so half is 1390 and there are 2781 distances.
    const int32_t half = static_cast<int32_t>(std::sqrt(static_cast<double>(sumOfSquares)) * 0.5);
    const uint64_t nTheta = uint64_t{2} * maxAngle * steps;
    const uint64_t nRho = uint64_t{2} * static_cast<uint32_t>(half) + 1;
    const uint64_t cells = nTheta * nRho;
    // The product is formed in 64 bits and checked here, before the cell count is narrowed to 32
    // bits for the allocation.
    if (cells * sizeof(uint32_t) >= kGlobalAllocLimit) return SetError(st, PX_ERR_BADARG);
    std::unique_ptr<uint32_t[]> acc(ScratchNewArray<uint32_t>(static_cast<uint32_t>(cells)));
    if (!acc) return SetError(st, PX_ERR_OUTOFMEMORY);
    std::memset(acc.get(), 0, static_cast<size_t>(cells) * sizeof(uint32_t));
    const HoughGrid grid{static_cast<uint32_t>(nTheta), half, steps, maxAngle};
    // Never reached here: a pixel adds at most one vote per angle, and there are fewer than 2^28
    // pixels.
    const uint32_t voteCap = 0xFFFFFFFFu;
    const uint32_t code = uint64_t{sampleLimit} < uint64_t{width} * height
                              ? HoughScanSampled1Bit(src, width, height, stride, acc.get(), grid, voteCap,
                                                     sampleLimit, invert)
                              : HoughScan1Bit(src, width, height, stride, acc.get(), grid, voteCap, invert);
    if (code) return SetError(st, code);

    // Starting at the threshold makes one comparison serve both tests, and ties keep the earlier
    // cell. If no cell wins, *votes returns the threshold itself, *rhoIndex is left untouched and
    // the result is still true.
    uint32_t best = threshold;
    // r is the distance plus half, so *rhoIndex equals half for a line through the centre.
    for (uint64_t r = 0; r < nRho; ++r) {
        const uint32_t* line = acc.get() + r * nTheta;
        for (uint32_t t = 0; t < grid.nTheta; ++t) {
            if (line[t] <= best) continue;
            const double skew = static_cast<double>(t) / steps - maxAngle;
            // Drops only t = 0, whose skew is exactly -maxAngle.
            if (std::fabs(skew) < maxAngle) {
                best = line[t];
                *angle = skew;
                *rhoIndex = static_cast<int32_t>(r);
            }
        }
    }
    *votes = best;
    return true;
}

}  // namespace px
