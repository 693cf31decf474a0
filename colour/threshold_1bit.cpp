// Global threshold methods and the 1-bit conversion. Every method works on
// the 256-level histogram except the co-occurrence rule (method 11), which
// reads the pixels, and the adaptive walk (method 8), which converts itself.
#include "colour/threshold_1bit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "colour/histogram.h"
#include "colour/threshold_rows.h"
#include "core/row_loop.h"
#include "core/simd.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// Iterative loops stop when a value repeats or after this many passes.
constexpr int kMaxPasses = 256;

// Turns a computed level into an integer without an undefined cast. Callers pass values that
// division or a square root may have made NaN or infinite: NaN becomes -1, the "none found" level,
// and infinities stop at plus or minus 1e9.
int64_t TruncToLevel(double v) {
    if (!(v == v)) return -1;
    return static_cast<int64_t>(std::clamp(v, -1.0e9, 1.0e9));
}

// The sum is 64-bit because 256 counts of 32 bits each can exceed 32 bits together.
int64_t Total(const uint32_t* h) {
    int64_t n = 0;
    for (int i = 0; i < 256; ++i) n += h[i];
    return n;
}

// Takes the fullest level as the first peak, picks a second peak that is both high and far from
// it, then returns the emptiest level between them. With 100 pixels at 50 and 300 at 200, p1 is
// 200, p2 is 50 and the result is 51, the first empty level after 50.
int64_t ValleyBetweenPeaks(const uint32_t* h) {
    int64_t p1 = 0;
    for (int i = 1; i < 256; ++i)
        if (h[i] > h[p1]) p1 = i;
    int64_t p2 = 0;
    // Stops at 254 so that both neighbours exist. A local maximum scores its count times the
    // squared distance from p1, so p1 itself scores 0 and cannot replace p2.
    for (int64_t i = 1; i <= 254; ++i) {
        const double lhs = static_cast<double>(h[p2]) * static_cast<double>((p2 - p1) * (p2 - p1));
        const double rhs = static_cast<double>((i - p1) * (i - p1)) * h[i];
        if (h[i - 1] <= h[i] && h[i + 1] <= h[i] && lhs < rhs) p2 = i;
    }
    // Both peaks coincide when level 0 is the fullest and no other level qualifies; there is no
    // range to search then.
    if (p2 == p1) return p1;
    const int64_t lo = std::min(p1, p2), hi = std::max(p1, p2);
    int64_t found = p1;
    for (int64_t i = lo; i < hi; ++i)
        if (h[i] < h[found]) found = i;
    return found;
}

// The division drops the fraction, and n must not be 0; FindThresholdLevel passes at least 1.
int64_t MeanLevel(const uint32_t* h, int64_t n) {
    int64_t s = 0;
    for (int i = 0; i < 256; ++i) s += static_cast<int64_t>(i) * h[i];
    return s / n;
}

// Starts at the mean and moves t to the midpoint of the means of the two classes it separates.
// Three pixels at 10 and one at 200 start at 230 / 4 = 57, move to (10 + 200) / 2 = 105 and stay
// there. The fraction of t is kept between passes and dropped only on return.
int64_t IterativeIntermeans(const uint32_t* h, int64_t n) {
    double t = static_cast<double>(MeanLevel(h, n));
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        int64_t ls = 0, lc = 0, us = 0, uc = 0;
        for (int i = 0; i < 256; ++i) {
            if (i < t) {
                ls += static_cast<int64_t>(i) * h[i];
                lc += h[i];
            } else {
                us += static_cast<int64_t>(i) * h[i];
                uc += h[i];
            }
        }
        // An empty class has a sum of 0, so a count of 1 gives it mean 0 instead of dividing by
        // zero. An image wholly at level 50 therefore settles at 25.
        if (lc == 0) lc = 1;
        if (uc == 0) uc = 1;
        const double next = (static_cast<double>(ls) / lc + static_cast<double>(us) / uc) * 0.5;
        if (next == t) break;
        t = next;
    }
    return TruncToLevel(std::trunc(t));
}

// Maximises the between-class variance, weight times weight times squared difference of means,
// with the lower class holding levels up to and including i. The sums are kept in float, so a
// change of precision can move the chosen level where scores nearly tie.
int64_t Otsu(const uint32_t* h, int64_t n) {
    float total = 0;
    for (int i = 0; i < 256; ++i) total += static_cast<float>(static_cast<uint64_t>(i) * h[i]);
    float best = 0, sumB = 0;
    uint64_t wB = 0;
    int64_t found = 0;
    for (int i = 0; i < 256; ++i) {
        wB += h[i];
        if (wB == 0) continue;
        const uint64_t wF = static_cast<uint64_t>(n) - wB;
        // Nothing lies above i any more, so mF would divide by zero. A single-level image ends
        // here with best still 0 and returns 0.
        if (wF == 0) break;
        sumB += static_cast<float>(static_cast<uint64_t>(i) * h[i]);
        const float mB = sumB / static_cast<float>(wB);
        const float mF = (total - sumB) / static_cast<float>(wF);
        const float between = static_cast<float>(wB * wF) * (mB - mF) * (mB - mF);
        // A strict comparison keeps the lowest of equal scores: for pixels at 10 and 200 only,
        // levels 10 to 199 score the same and 10 is returned.
        if (between > best) {
            best = between;
            found = i;
        }
    }
    return found;
}

// Averages pixel counts, not levels, and steps t upward until the average of l and u equals it or
// t reaches 255. Both l and u carry over from pass to pass. Four pixels at level 0 give l = 4, u =
// 0, and t becomes 2, which equals 4 / 2, so the result is 2.
int64_t MeanOfMeans(const uint32_t* h) {
    int64_t t = 1, l = 0, u = 0;
    for (;;) {
        int64_t below = 0, above = 0;
        for (int64_t i = 0; i < 256; ++i) (i < t ? below : above) += h[i];
        // Both divisions use t before it is raised; it starts at 1, so the divisor is never 0.
        l = (l + below) / t;
        u = (u + above) / t;
        ++t;
        if ((l + u) / 2 == t || t >= 255) break;
    }
    return t;
}

// Returns the first level at which the running count reaches the target share. A threshold of 0
// gives target 0 and so level 0; one above 10000 can ask for more pixels than exist, which gives
// -1.
int64_t Percentile(const uint32_t* h, int64_t n, uint32_t threshold) {
    // n * threshold / 10000 without a 128-bit product (none on 32-bit
    // targets): with n = q * 10000 + r the floor is q * threshold plus the
    // floor of r * threshold / 10000, and both products fit 64 bits.
    const uint64_t un = static_cast<uint64_t>(n);
    // For n = 25000 and threshold 5000 this is 2 * 5000 + 5000 * 5000 / 10000 = 12500, half of the
    // pixels.
    const auto target =
        static_cast<int64_t>((un / 10000u) * threshold + (un % 10000u) * threshold / 10000u);
    int64_t run = 0;
    for (int i = 0; i < 256; ++i) {
        run += h[i];
        if (run >= target) return i;
    }
    return -1;
}

// The limit of x log x at 0 is 0, so empty shares add nothing; the test also absorbs shares that
// rounding has pushed slightly below 0.
double XLogX(double x) { return x > 0 ? -x * std::log(x) : 0.0; }
double LogX(double x) { return x > 0 ? std::log(x) : 0.0; }

// Scores each used level i by the entropy of splitting i off from the levels up to it, plus that
// of splitting it off from the levels from it upward, and returns the level with the smallest sum.
// Level i thus belongs to both sides.
int64_t EntropySum(const uint32_t* h, int64_t n) {
    double p[256], cum[256], q[256];
    double run = 0;
    int lo = -1, hi = -1;
    for (int i = 0; i < 256; ++i) {
        p[i] = static_cast<double>(h[i]) / n;
        run += p[i];
        cum[i] = run;
        if (h[i]) {
            if (lo < 0) lo = i;
            hi = i;
        }
    }
    q[0] = 1 - p[0];
    // q[i] is the share of pixels at level i or above, so q[i + 1] and p[i] make up q[i] in the
    // score below.
    for (int i = 1; i < 256; ++i) q[i] = 1 - cum[i - 1];
    int64_t found = -1;
    double best = 0;
    // The lowest and highest used levels are left out, so an image with fewer than three used
    // levels returns -1. The upper bound also keeps q[i + 1] inside the array.
    for (int i = lo + 1; i <= hi - 1; ++i) {
        if (!(p[i] > 0)) continue;
        const double e = (XLogX(cum[i - 1]) + XLogX(p[i])) / cum[i] + LogX(cum[i]) +
                         (XLogX(q[i + 1]) + XLogX(p[i])) / q[i] + LogX(q[i]);
        if (found < 0 || e < best) {
            best = e;
            found = i;
        }
    }
    return found;
}

// Finds the t that minimises the cross entropy between the levels and the means of their classes,
// 1 .. t - 1 and t .. 255. Level 0 is left out of the counts and sums, since its logarithm does
// not exist; an image with nothing above level 0 returns -1.
int64_t Li(const uint32_t* h) {
    double n1 = 0, m = 0;
    for (int i = 1; i < 256; ++i) {
        n1 += h[i];
        m += static_cast<double>(i) * h[i];
    }
    if (n1 == 0 || m == 0) return -1;
    // The guards return 0 for an empty level or class, where the logarithm would be undefined or
    // have nothing to weigh.
    auto term = [&](int i, double mu) { return mu > 0 && h[i] ? i * static_cast<double>(h[i]) * std::log(i / mu) : 0.0; };
    // Prefix counts and level sums over 1..t-1.
    double cnt[257] = {}, sum[257] = {};
    for (int i = 1; i < 256; ++i) {
        cnt[i + 1] = cnt[i] + h[i];
        sum[i + 1] = sum[i] + static_cast<double>(i) * h[i];
    }
    int64_t found = -1;
    double best = 0;
    for (int t = 1; t <= 255; ++t) {
        double a = 0;
        if (t == 1) {
            const double mu = m / n1;
            for (int i = 1; i < 256; ++i) a += term(i, mu);
        } else {
            // Entry t of each prefix array covers the levels below t, so entry 256 is the whole
            // range and a difference gives either class without another pass.
            const double c1 = cnt[t] - cnt[1], s1 = sum[t] - sum[1];
            const double c2 = cnt[256] - cnt[t], s2 = sum[256] - sum[t];
            const double mu1 = c1 > 0 ? s1 / c1 : 0, mu2 = c2 > 0 ? s2 / c2 : 0;
            for (int i = 1; i < t; ++i) a += term(i, mu1);
            for (int i = t; i < 256; ++i) a += term(i, mu2);
        }
        // Ties keep the lowest t. For pixels at 10 and 200 only, each class mean equals its level
        // from t = 11 on, the sum is 0, and 11 is returned.
        if (found < 0 || a < best) {
            best = a;
            found = t;
        }
    }
    return found;
}

// Models each class as a normal distribution and moves t to where the two weighted curves cross.
// The first loop only supplies a start by averaging class means; the second solves the crossing.
// Levels up to and including t form the lower class.
int64_t MinimumError(const uint32_t* h) {
    double s0 = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < 256; ++i) {
        s0 += h[i];
        s1 += static_cast<double>(i) * h[i];
        s2 += static_cast<double>(i) * i * h[i];
    }
    auto sums = [&](int64_t t, double* a, double* b, double* c) {
        *a = *b = *c = 0;
        // The cap at 255 is needed because TruncToLevel can return levels far outside the
        // histogram; a negative t sums nothing and leaves a at 0, which ends either loop.
        for (int64_t i = 0; i <= std::min<int64_t>(t, 255); ++i) {
            *a += h[i];
            *b += static_cast<double>(i) * h[i];
            *c += static_cast<double>(i) * i * h[i];
        }
    };
    // On an empty histogram 0 / 0 is NaN, so t is -1, both loops stop at once and -1 is returned.
    int64_t t = TruncToLevel(std::trunc(s1 / s0));
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        double a, b, c;
        sums(t, &a, &b, &c);
        if (a == 0 || s0 - a == 0) break;
        const int64_t next = TruncToLevel(std::trunc((b / a + (s1 - b) / (s0 - a)) * 0.5));
        if (next == t) break;
        t = next;
    }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        double a, b, c;
        sums(t, &a, &b, &c);
        if (a == 0 || s0 - a == 0) break;
        // mu, sigma2 and p are the mean, variance and share of the lower class; nu, tau2 and q are
        // those of the upper one. The crossing is a root of w0 * x * x - 2 * w1 * x + w2 = 0.
        const double mu = b / a, nu = (s1 - b) / (s0 - a), p = a / s0, q = (s0 - a) / s0;
        const double sigma2 = c / a - mu * mu, tau2 = (s2 - c) / (s0 - a) - nu * nu;
        const double w0 = 1 / sigma2 - 1 / tau2, w1 = mu / sigma2 - nu / tau2;
        const double w2 = mu * mu / sigma2 - nu * nu / tau2 + std::log(sigma2 * q * q / (tau2 * p * p));
        const double d = w1 * w1 - w0 * w2;
        // No real crossing, or a class of zero variance that makes the terms infinite or NaN: the
        // last usable t is kept.
        if (d < 0 || !std::isfinite(d) || w0 == 0) break;
        const int64_t next = TruncToLevel(std::trunc((w1 + std::sqrt(d)) / w0));
        if (next == t) break;
        t = next;
    }
    return t;
}

// Counts which levels sit next to each other and picks the t whose two classes have the smallest
// shares of neighbour pairs crossing between them. Horizontal pairs are counted in both
// directions, vertical ones only from a pixel to the one above it.
int64_t CoOccurrence(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride) {
    std::vector<uint64_t> m(256 * 256, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<size_t>(y) * stride;
        const uint8_t* up = y ? row - stride : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            uint64_t* line = &m[static_cast<size_t>(row[x]) * 256];
            if (x + 1 < width) ++line[row[x + 1]];
            if (x >= 1) ++line[row[x - 1]];
            if (up) ++line[up[x]];
        }
    }
    // Summed-area table: s[i][j] = sum of m over rows < i, columns < j.
    std::vector<double> s(257 * 257, 0.0);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            s[(i + 1) * 257 + j + 1] =
                static_cast<double>(m[i * 256 + j]) + s[i * 257 + j + 1] + s[(i + 1) * 257 + j] - s[i * 257 + j];
    // Bounds are half-open, so rect(0, t, t, 256) counts pairs from a level below t to one at or
    // above it.
    auto rect = [&](int i0, int i1, int j0, int j1) {
        return s[i1 * 257 + j1] - s[i0 * 257 + j1] - s[i1 * 257 + j0] + s[i0 * 257 + j0];
    };
    int64_t found = 0;
    double best = 0;
    for (int t = 0; t < 256; ++t) {
        const double a = rect(0, t, 0, t), b = rect(0, t, t, 256), cc = rect(t, 256, t, 256),
                     d = rect(t, 256, 0, t);
        // A class without pairs has no share to compute. This passes over t = 0, and a 1 x 1
        // image, which has no pairs, returns 0.
        if (a + b == 0 || cc + d == 0) continue;
        const double v = d / (d + cc) + b / (a + b);
        if (best == 0 || v < best) {
            best = v;
            found = t;
        }
    }
    return found;
}

// Returns the level at which the entropies of the lower class (0 .. t) and the upper class are
// closest to each other.
int64_t EntropyBalance(const uint32_t* h, int64_t n) {
    double p[256];
    int first = -1;
    for (int i = 0; i < 256; ++i) {
        p[i] = static_cast<double>(h[i]) / n;
        if (first < 0 && p[i] > 0) first = i;
    }
    if (first < 0) return -1;
    // Starting at the first used level keeps cp above 0. A t below 255 with nothing left above it
    // is marked undefined, as its upper entropy would divide by zero.
    auto entropyAt = [&](int t, bool* defined) {
        double cp = 0;
        for (int i = 0; i <= t; ++i) cp += p[i];
        const double cq = 1 - cp;
        *defined = !(cq == 0 && t < 255);
        double hb = 0, hw = 0;
        for (int i = 0; i <= t; ++i)
            if (p[i] > 0) hb -= (p[i] / cp) * std::log(p[i] / cp);
        if (t < 255 && *defined)
            for (int i = t + 1; i < 256; ++i)
                if (p[i] > 0) hw -= (p[i] / cq) * std::log(p[i] / cq);
        return std::fabs(hb - hw);
    };
    bool bestDefined;
    double best = entropyAt(first, &bestDefined);
    int64_t found = first;
    for (int t = first + 1; t < 256; ++t) {
        bool defined;
        const double e = entropyAt(t, &defined);
        // If the first level is already undefined, as when the image has one level, no later level
        // can replace it.
        if (defined && bestDefined && e < best) {
            best = e;
            found = t;
        }
    }
    return found;
}

// Finds the level of greatest Renyi entropy for three ranges of order, then blends the three
// levels by the pixel shares around them.
int64_t Renyi(const uint32_t* h, int64_t n) {
    double p[256], cum[256];
    double run = 0;
    for (int i = 0; i < 256; ++i) {
        p[i] = static_cast<double>(h[i]) / n;
        run += p[i];
        cum[i] = run;
    }
    double upper[256];
    {
        double r = 0;
        for (int i = 255; i >= 0; --i) {
            // Summed from the top instead of taken as 1 - cum, so it is exactly 0 when no used
            // level lies above i and the test in the family loop catches it.
            upper[i] = r;  // sum over levels above i
            r += p[i];
        }
    }
    // Each family's orders are formed by repeated addition, as many as its
    // bounds admit (9, 6 and 10).
    auto family = [&](double start, double step, int orders) {
        double best = 0;
        int64_t bestT = 0;
        double alpha = start;
        for (int k = 0; k < orders; ++k, alpha += step) {
            for (int t = 0; t <= 254; ++t) {
                const double cp = cum[t], cq = upper[t];
                if (cp == 0 || cq == 0) continue;
                double sa = 0, sb = 0;
                for (int i = 0; i <= t; ++i)
                    if (p[i] > 0) sa += std::pow(p[i] / cp, alpha);
                for (int i = t + 1; i < 256; ++i)
                    if (p[i] > 0) sb += std::pow(p[i] / cq, alpha);
                const double hv = (std::log(sa) + std::log(sb)) / (1 - alpha);
                if (hv > best) {
                    best = hv;
                    bestT = t;
                }
            }
        }
        return bestT;
    };
    int64_t t3[3];
    t3[0] = family(0.1, 0.1, 9);
    // The orders run 0.9995, 0.9997, 0.9999, 1.0001, 1.0003, 1.0005. They step over 1, where 1 -
    // alpha would be a zero divisor.
    t3[1] = family(0.9995, 0.0002, 6);
    t3[2] = family(5, 10, 10);
    std::sort(t3, t3 + 3);
    const int64_t ta = t3[0], tb = t3[1], tc = t3[2];
    const double pa = cum[ta], pc = cum[tc], w = pc - pa;
    const int64_t d1 = tb - ta, d2 = tc - tb;
    double b1 = 1, b2 = 2, b3 = 1;
    // When two levels lie within 5 of each other and the third is further off, the outer weight
    // shifts to the distant one. In each case the b values add up to 4, so the three final weights
    // add up to 1.
    if (d1 <= 5 && d2 > 5) {
        b1 = 0, b2 = 1, b3 = 3;
    } else if (d2 <= 5 && d1 > 5) {
        b1 = 3, b2 = 1, b3 = 0;
    }
    // With levels 100, 103, 140 and shares pa = 0.3, pc = 0.7, the b values are 0, 1, 3 and the
    // sum is 30 + 10.3 + 84 = 124.3, giving 124.
    return TruncToLevel(std::trunc(ta * (pa + w * b1 / 4) + tb * w * b2 / 4 + tc * (1 - pc + w * b3 / 4)));
}

// Eight bytes to eight bits, most significant first, a bit set for every
// non-zero byte. Each byte is folded to its low bit (an OR of its bits,
// masked within the byte), then one multiply gathers byte k's low bit at bit
// 63 - k: the partial products land on distinct bits, so nothing carries.
inline uint8_t PackEight(const uint8_t* bytes) {
    uint64_t v;
    // The copy allows any alignment. The bit positions used below rely on bytes[0] landing in the
    // low byte, as on a little-endian machine.
    std::memcpy(&v, bytes, 8);
    // For byte 0x40 the three folds give 0x44, 0x55 and 0x55, so its low bit ends up set. The
    // masks stop bits of the next byte from leaking in.
    v |= (v >> 4) & 0x0F0F0F0F0F0F0F0Full;
    v |= (v >> 2) & 0x3333333333333333ull;
    v |= (v >> 1) & 0x5555555555555555ull;
    v &= 0x0101010101010101ull;
    return static_cast<uint8_t>((v * 0x8040201008040201ull) >> 56);
}

// Writes (width + 7) / 8 bytes. For width 10 the second byte carries pixels 8 and 9 in its top two
// bits and zeros in the other six.
void PackRow(const uint8_t* bytes, uint32_t width, uint8_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) out[x / 8] = PackEight(bytes + x);
    if (x < width) {
        uint8_t b = 0;
        for (uint32_t k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | (x + k < width && bytes[x + k] ? 1 : 0));
        out[x / 8] = b;
    }
}

// Compares each pixel with a running mean of about width / 8 pixels and makes it 1 when it reaches
// a fraction of that mean. The mean starts at 127 and carries on from row to row.
bool AdaptiveSerpentine(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t srcStride,
                        uint32_t dstStride, uint32_t threshold, OperationStatus& st) {
    // A threshold of 1500 means 15 percent, so the factor is 0.85.
    const double factor = (100.0 - threshold / 100.0) / 100.0;
    const double s = std::trunc(width * 0.125);
    std::vector<uint8_t> row;
    try {
        row.resize(width);
    } catch (const std::bad_alloc&) {
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    double r = 127 * s, avg = s > 0 ? r / s : 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * srcStride;
        // Alternate rows run backwards so that the mean carried over from one row's end meets the
        // pixel directly below it, not the far side of the image.
        const bool forward = (y % 2) == 0;
        for (uint32_t k = 0; k < width; ++k) {
            const uint32_t x = forward ? k : width - 1 - k;
            const uint8_t v = in[x];
            if (s > 0) {
                // One average pixel leaves and v enters before the comparison. At width 80, s is
                // 10 and r starts at 1270; v = 27 gives r = 1170 and a mean of 117, and with
                // factor 0.85 the limit is 99.45, so the pixel becomes 0.
                r = r - avg + v;
                avg = r / s;
                row[x] = v >= factor * avg ? 255 : 0;
            } else {
                // Images narrower than 8 pixels have no window, so every pixel becomes 1.
                row[x] = 255;
            }
        }
        PackRow(row.data(), width, dst + static_cast<size_t>(y) * dstStride);
    }
    return true;
}

}  // namespace

// Kept outside the unnamed namespace because the SSE2 kernel calls it for the pixels left after
// its last full sixteen.
void StepRow8Scalar(const uint8_t* src, uint8_t* dst, uint32_t width, uint8_t level) {
    for (uint32_t x = 0; x < width; ++x) dst[x] = src[x] >= level ? 1 : 0;
}

int64_t FindThresholdLevel(const uint32_t* h, const uint8_t* src, uint32_t width, uint32_t height,
                           uint32_t srcStride, uint32_t method, uint32_t threshold) {
    // At least 1, so that an empty histogram does not make the methods divide by zero.
    const int64_t n = std::max<int64_t>(Total(h), 1);
    switch (method) {
        // The cast makes values above 0x7FFFFFFF negative: 0xFFFFFFFF becomes -1, which the
        // conversion turns into t = 0, every pixel 1.
        case 0: return static_cast<int32_t>(threshold);
        case 1: return ValleyBetweenPeaks(h);
        case 2: return MeanLevel(h, n);
        case 3: return IterativeIntermeans(h, n);
        case 4: return Otsu(h, n);
        case 5: return MeanOfMeans(h);
        case 6: return Percentile(h, n, threshold);
        case 7: return EntropySum(h, n);
        case 9: return Li(h);
        case 10: return MinimumError(h);
        case 11: return CoOccurrence(src, width, height, srcStride);
        case 12: return EntropyBalance(h, n);
        case 13: return Renyi(h, n);
        default: return -1;
    }
}

bool ThresholdGrayscaleTo1Bit(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                              uint32_t srcStride, uint32_t dstStride, uint32_t method, uint32_t threshold,
                              uint32_t /*extra*/, bool thresholdOnly, uint8_t* thresholdOut, OperationStatus& st) {
    if (thresholdOut) *thresholdOut = 0;
    // The packed row size is computed in 64 bits, since width + 7 could wrap in 32. Method 8
    // cannot serve thresholdOnly because its limit changes with every pixel.
    if (!src || (!thresholdOnly && !dst) || width == 0 || height == 0 || method > 13 || srcStride < width ||
        (!thresholdOnly && dstStride < (static_cast<uint64_t>(width) + 7) / 8) || (method == 8 && thresholdOnly))
        return SetError(st, PX_ERR_BADARG);
    if (method == 8) return AdaptiveSerpentine(src, dst, width, height, srcStride, dstStride, threshold, st);

    uint32_t hist[256];
    uint32_t* list[1] = {hist};
    CPXImgHistogramT<uint8_t> histogram;
    if (!histogram.GetChannelHistograms(src, width, height, 1, srcStride, list)) return SetError(st, histogram.error);
    const int64_t found = FindThresholdLevel(hist, src, width, height, srcStride, method, threshold);
    // The found level belongs to the dark class: 127 gives t = 128, so 127 becomes 0 and 128
    // becomes 1. A result of -1 gives t = 0 and an all-ones image; the cap keeps level 255 at 1
    // even when 255 was found.
    const int64_t t = std::min<int64_t>(found + 1, 255);
    if (thresholdOnly) {
        if (thresholdOut) *thresholdOut = static_cast<uint8_t>(t & 0xFF);
        return true;
    }
    // The copy passes through the table {1 where i >= t, else 0} as it is
    // made: the table is a step, so each byte is one comparison. The step
    // raises the depth and reports each row, as the table step does.
    // Every byte of the copy is written before it is read: no zero fill.
    const std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height]);
    if (!copy) return SetError(st, PX_ERR_OUTOFMEMORY);
    // A t below 0 must become 0 here; a plain cast would wrap it to a high level.
    const uint8_t level = t <= 0 ? 0 : static_cast<uint8_t>(t);
    const auto step = PickRowFn(SimdKind::kSse2, StepRow8Sse2, StepRow8Scalar);
    {
        OperationScope scope;
        if (!ForEachRow(height, st, [&](uint32_t y) {
                step(src + static_cast<size_t>(y) * srcStride, copy.get() + static_cast<size_t>(y) * width, width,
                     level);
            }))
            return false;
    }
    // Packing starts only after every row has been stepped, so a failure or cancellation above
    // leaves dst untouched. The source is no longer read at this point.
    for (uint32_t y = 0; y < height; ++y)
        PackRow(copy.get() + static_cast<size_t>(y) * width, width, dst + static_cast<size_t>(y) * dstStride);
    return true;
}

}  // namespace px
