/*
 * Works on a private copy of the image in a chain of steps, each feeding the next. The distinct
 * values are counted in a hash, with the copy made coarser until they fit, then flattened into a
 * histogram, which the box splitting sorts in place and averages into entries. The copy, the
 * entries and the nearest-entry search stay on the reduced 0..maxval scale; only the RGBQUAD
 * palette is scaled back to 255. Entries keep box order while the palette has its own, so remap
 * must stand between a found entry and the index written to dst.
 */
#include "colour/median_cut.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/buffer/row_ops.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

uint32_t ClockSeed() { return static_cast<uint32_t>(std::time(nullptr)); }

constexpr uint32_t kHashBuckets = 20023;
// Also the capacity of the hash's pool, so BuildColorHash stops before an Add could fail.
constexpr uint32_t kHistogramLimit = 32767;
constexpr uint32_t kEnd = 0xFFFFFFFFu;

struct HistogramEntry {
    uint8_t c[4];
    uint32_t count;
};

// A run of neighbouring histogram entries. The boxes together cover the histogram without overlap,
// since a split only cuts one run in two.
struct Box {
    uint32_t first;    // index into the histogram
    uint32_t colours;  // number of histogram entries
    uint64_t sum;      // their pixel counts
};

struct MedianCutEntry {
    uint8_t c[4];
};

// The first byte goes into the lowest bits, which is memory order on a little-endian machine;
// HashToHistogram relies on that when it copies the value back as bytes.
uint32_t PixelValue(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The sum is at most 114054 * 255 = 29083770, so it cannot wrap. A pixel of 1, 0, 0, 0 gives 33023
// % 20023 = 13000.
uint32_t BucketOf(const uint8_t* p) {
    return (33023u * p[0] + 30013u * p[1] + 27011u * p[2] + 24007u * p[3]) % kHashBuckets;
}

// The colour hash: buckets of singly linked entries, new entries at the
// front of their bucket, the entries held in one pool of fixed capacity.
class ColorHash {
public:
    struct Entry {
        uint32_t pixel;
        uint32_t value;
        uint32_t next;
    };

    bool Init(uint32_t capacity) {
        if (!ScratchResize(heads_, kHashBuckets) || !ScratchResize(pool_, capacity)) {
            Free();
            return false;
        }
        std::fill(heads_.begin(), heads_.end(), kEnd);
        used_ = 0;
        return true;
    }
    void Free() {
        heads_.Release();
        pool_.Release();
        used_ = 0;
    }
    // The bucket must be BucketOf(p); it is passed in so that a miss can go on to Add without
    // computing it twice. The returned pointer lasts until the next Free or Init.
    Entry* Lookup(const uint8_t* p, uint32_t bucket) {
        const uint32_t pixel = PixelValue(p);
        for (uint32_t i = heads_[bucket]; i != kEnd; i = pool_[i].next)
            if (pool_[i].pixel == pixel) return &pool_[i];
        return nullptr;
    }
    // False when the pool is full.
    bool Add(const uint8_t* p, uint32_t bucket, uint32_t value) {
        if (used_ >= pool_.Count()) return false;
        Entry& e = pool_[used_];
        e.pixel = PixelValue(p);
        e.value = value;
        e.next = heads_[bucket];
        heads_[bucket] = used_++;
        return true;
    }
    uint32_t Head(uint32_t bucket) const { return heads_[bucket]; }
    const Entry& At(uint32_t i) const { return pool_[i]; }

private:
    PXArray<uint32_t> heads_;
    PXArray<Entry> pool_;
    uint32_t used_ = 0;
};

enum class HistogramResult { Done, TooMany, NoMemory };

// Counts the distinct pixel values of the copy; TooMany as soon as more
// than kHistogramLimit are met (the hash is then freed).
HistogramResult BuildColorHash(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                               ColorHash& hash, uint32_t* colours) {
    if (!hash.Init(kHistogramLimit)) return HistogramResult::NoMemory;
    uint32_t total = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = RowAt(image, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t bucket = BucketOf(p);
            if (ColorHash::Entry* e = hash.Lookup(p, bucket)) {
                ++e->value;
                continue;
            }
            // Value number 32767 is still stored and number 32768 ends the pass. This is not
            // reported as an error: the caller makes the copy coarser and counts again from an
            // empty hash.
            if (++total > kHistogramLimit) {
                hash.Free();
                *colours = total;
                return HistogramResult::TooMany;
            }
            hash.Add(p, bucket, 1);
        }
    }
    *colours = total;
    return HistogramResult::Done;
}

// The hash's entries in bucket order, each chain front to back.
bool HashToHistogram(ColorHash& hash, uint32_t colours, PXArray<HistogramEntry>& histogram) {
    if (!ScratchResize(histogram, kHistogramLimit)) {
        hash.Free();
        return false;
    }
    uint32_t n = 0;
    for (uint32_t b = 0; b < kHashBuckets; ++b) {
        for (uint32_t i = hash.Head(b); i != kEnd && n < colours; i = hash.At(i).next) {
            const ColorHash::Entry& e = hash.At(i);
            HistogramEntry& h = histogram[n++];
            std::memcpy(h.c, &e.pixel, 4);  // the value holds the bytes in memory order
            h.count = e.value;
        }
    }
    hash.Free();
    return true;
}

// Splits the histogram into at most `wanted` boxes and writes each box's
// weighted mean into palette[0 .. boxes). False when the boxes cannot be
// had.
bool MedianCut(HistogramEntry* histogram, uint32_t n, uint64_t sum, uint32_t maxval, uint32_t wanted,
               MedianCutEntry* palette) {
    PXArray<Box> boxes;
    // One slot per wanted box is enough because the loop appends only while boxCount < wanted.
    // wanted must be at least 1 for the first box.
    if (!ScratchResize(boxes, wanted)) return false;
    boxes[0] = Box{0, n, sum};
    uint32_t boxCount = 1;
    const auto bySumDescending = [](const Box& a, const Box& b) { return a.sum > b.sum; };
    while (boxCount < wanted) {
        // The boxes are kept in descending order of pixels, so the first with two or more colours
        // is the most populous one that can be split.
        uint32_t bi = 0;
        while (bi < boxCount && boxes[bi].colours < 2) ++bi;
        if (bi == boxCount) break;
        Box& box = boxes[bi];
        HistogramEntry* first = histogram + box.first;
        uint8_t lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < box.colours; ++i)
            for (int k = 0; k < 4; ++k) {
                lo[k] = std::min(lo[k], first[i].c[k]);
                hi[k] = std::max(hi[k], first[i].c[k]);
            }
        int range[4];
        for (int k = 0; k < 4; ++k) range[k] = hi[k] - lo[k];
        int channel;
        // Ties go to channel 3, then 0, then 1, then 2: ranges 10, 40, 40, 20 choose channel 1.
        if (range[3] >= range[0] && range[3] >= range[1] && range[3] >= range[2])
            channel = 3;
        else if (range[0] >= range[1] && range[0] >= range[2])
            channel = 0;
        else if (range[1] < range[2])
            channel = 2;
        else
            channel = 1;
        // Stable, so that equal keys keep their order on every C library.
        std::stable_sort(first, first + box.colours, [channel](const HistogramEntry& a, const HistogramEntry& b) {
            return a.c[channel] < b.c[channel];
        });
        uint64_t lower = first[0].count;
        const uint64_t half = box.sum / 2;
        uint32_t i = 1;
        // Grows the lower part until it holds half the pixels. Starting at 1 and stopping at
        // colours - 1 leaves each part at least one entry. Counts 2, 2, 4, 2 have half = 5: lower
        // goes 2, 4, 8 and the parts get 3 entries and 1.
        for (; i < box.colours - 1; ++i) {
            if (lower >= half) break;
            lower += first[i].count;
        }
        // Built before box is changed, as it needs the old colours and sum.
        const Box split{box.first + i, box.colours - i, box.sum - lower};
        box.colours = i;
        box.sum = lower;
        boxes[boxCount++] = split;
        std::stable_sort(boxes.begin(), boxes.begin() + boxCount, bySumDescending);
    }
    for (uint32_t b = 0; b < boxCount; ++b) {
        const HistogramEntry* first = histogram + boxes[b].first;
        uint64_t weighted[4] = {0, 0, 0, 0}, count = 0;
        for (uint32_t i = 0; i < boxes[b].colours; ++i) {
            for (int k = 0; k < 4; ++k) weighted[k] += uint64_t(first[i].c[k]) * first[i].count;
            count += first[i].count;
        }
        for (int k = 0; k < 4; ++k) {
            const uint64_t mean = count ? weighted[k] / count : 0;
            palette[b].c[k] = static_cast<uint8_t>(std::min<uint64_t>(mean, maxval));
        }
    }
    return true;
}

// The nearest median-cut entry of a pixel (lowest index on ties), with a
// direct-mapped cache of earlier answers: the answer for a value never
// changes, so the cache only saves searches.
class NearestEntry {
public:
    bool Init(const MedianCutEntry* palette, uint32_t count) {
        palette_ = palette;
        count_ = count;
        if (!ScratchResize(cache_, kCacheSlots)) return false;
        // 0xFFFF marks an empty slot; real indices stay below 256, the largest palette size.
        for (auto& slot : cache_) slot = Slot{0, 0xFFFF};
        return true;
    }
    uint32_t Find(const uint8_t* p) {
        const uint32_t pixel = PixelValue(p);
        Slot& slot = cache_[(pixel * 2654435761u) >> (32 - kCacheBits)];
        // The index test is needed because an empty slot holds pixel 0, which is also a real pixel
        // value.
        if (slot.index != 0xFFFF && slot.pixel == pixel) return slot.index;
        uint32_t best = 0;
        // Above the largest possible distance, 4 * 255 * 255 = 260100, so entry 0 is taken first
        // and only a strictly smaller distance replaces it.
        uint32_t bestDistance = 2000000000u;
        for (uint32_t i = 0; i < count_; ++i) {
            const MedianCutEntry& e = palette_[i];
            const int d0 = p[0] - e.c[0], d1 = p[1] - e.c[1], d2 = p[2] - e.c[2], d3 = p[3] - e.c[3];
            const auto d = static_cast<uint32_t>(d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        slot = Slot{pixel, static_cast<uint16_t>(best)};
        return best;
    }

private:
    struct Slot {
        uint32_t pixel;
        uint16_t index;
    };
    static constexpr uint32_t kCacheBits = 16;
    static constexpr uint32_t kCacheSlots = 1u << kCacheBits;
    const MedianCutEntry* palette_ = nullptr;
    uint32_t count_ = 0;
    PXArray<Slot> cache_;
};

// With dither on, this also overwrites image with the corrected samples, so it must get the
// private copy and not the source. A stop from progress returns false and leaves the rows done so
// far in dst.
bool MapPixels(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint8_t* dst, uint32_t dstStride,
               const MedianCutEntry* entries, uint32_t count, const uint8_t* remap, uint32_t maxval, bool dither,
               OperationStatus& st) {
    NearestEntry nearest;
    if (!nearest.Init(entries, count)) return SetError(st, PX_ERR_OUTOFMEMORY);
    RowProgress progress(height);
    if (!dither) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* p = RowAt(image, stride, y);
            uint8_t* out = RowAt(dst, dstStride, y);
            for (uint32_t x = 0; x < width; ++x, p += 4) out[x] = remap[nearest.Find(p)];
            if (!progress.Continue(y, st)) return false;
        }
        return true;
    }
    // Errors in 1/1024 units, one spare entry at each end of a row.
    const uint64_t row64 = uint64_t(width) + 2;
    if (row64 * 8 > 0xFFFFFFFFu / sizeof(int32_t)) return SetError(st, PX_ERR_OUTOFMEMORY);
    const auto row = static_cast<uint32_t>(row64);
    PXArray<int32_t> errors;
    if (!ScratchResize(errors, row * 8)) return SetError(st, PX_ERR_OUTOFMEMORY);
    int32_t* cur[4];
    int32_t* next[4];
    for (int k = 0; k < 4; ++k) {
        cur[k] = errors.Data() + k * row;
        next[k] = errors.Data() + (4 + k) * row;
    }
    Srand(gMedianCutSeedSource());
    // A draw of 0 starts an error at -1024, one whole level down, and a draw of 2047 at 1023, just
    // under one level up.
    for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < row; ++i) cur[k][i] = static_cast<int32_t>(Rand() % 2048) - 1024;
    const int32_t top = static_cast<int32_t>(maxval);
    bool forward = true;
    for (uint32_t y = 0; y < height; ++y) {
        // This is fresh scratch on the first row and the errors of a finished row after each swap,
        // so it must be zeroed before new shares are added.
        for (int k = 0; k < 4; ++k) std::memset(next[k], 0, sizeof(int32_t) * row);
        uint8_t* rowPixels = RowAt(image, stride, y);
        uint8_t* out = RowAt(dst, dstStride, y);
        const int64_t d = forward ? 1 : -1;
        int64_t x = forward ? 0 : int64_t(width) - 1;
        for (uint32_t n = 0; n < width; ++n, x += d) {
            uint8_t* p = rowPixels + x * 4;
            // Shifted by one so that at - 1 and at + 1 stay within 0..width + 1 for the first and
            // last pixel, in either direction.
            const int64_t at = x + 1;
            for (int k = 0; k < 4; ++k) {
                int32_t s = p[k] + cur[k][at] / 1024;
                s = s < 0 ? 0 : s > top ? top : s;
                // The clamped value is stored, so what the clamp cut off is not passed on to the
                // neighbours.
                p[k] = static_cast<uint8_t>(s);
            }
            const uint32_t index = nearest.Find(p);
            for (int k = 0; k < 4; ++k) {
                const int32_t err = int32_t(p[k]) - entries[index].c[k];
                // Shares of 7, 3, 5 and 1 sixteenths, mirrored on backward rows through d. An err
                // of 4 adds 1792, 768, 1280 and 256, together 4096 = 4 * 1024, so nothing is lost
                // to rounding.
                cur[k][at + d] += err * 7 * 1024 / 16;
                next[k][at - d] += err * 3 * 1024 / 16;
                next[k][at] += err * 5 * 1024 / 16;
                next[k][at + d] += err * 1024 / 16;
            }
            out[x] = remap[index];
        }
        for (int k = 0; k < 4; ++k) std::swap(cur[k], next[k]);
        forward = !forward;
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}

}  // namespace

SeedSource gMedianCutSeedSource = ClockSeed;

bool QuantizeRGBAMedianCut(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                           uint32_t dstStride, uint32_t colors, RGBQUAD* palette, uint32_t dither,
                           uint32_t* colorsOut, uint32_t flags, OperationStatus& st) {
    OperationScope depth;
    if (!src || !dst || !palette) return SetError(st, PX_ERR_BADARG);
    // Rows shorter than their pixels would make the copy's last row run
    // past its end.
    if (uint64_t(srcStride) < uint64_t(width) * 4) return SetError(st, PX_ERR_BADARG);
    colors = colors == 0 ? 1 : colors > 256 ? 256 : colors;
    const uint64_t bytes = uint64_t(srcStride) * height;
    PXArray<uint8_t> copy;
    if (bytes > 0xFFFFFFFFu || !ScratchResize(copy, static_cast<uint32_t>(bytes)))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    // Cleared for the requested size, before colors may shrink to the number of distinct values,
    // so the requested entries past *colorsOut stay zero.
    std::memset(palette, 0, sizeof(RGBQUAD) * colors);
    // An empty image succeeds with a zeroed palette, reports the requested size and leaves dst
    // alone.
    if (bytes == 0 || width == 0) {
        if (colorsOut) *colorsOut = colors;
        return true;
    }
    if (!CopyBuffer(src, srcStride, height, srcStride, copy.Data(), st)) return false;
    uint8_t* image = copy.Data();

    ColorHash hash;
    uint32_t maxval = 255;
    uint32_t colours = 0;
    // Ends at maxval 7 at the latest, since four samples of 8 levels give 4096 values, below the
    // limit.
    for (;;) {
        const HistogramResult r = BuildColorHash(image, width, height, srcStride, hash, &colours);
        if (r == HistogramResult::NoMemory) return SetError(st, PX_ERR_OUTOFMEMORY);
        if (r == HistogramResult::Done) break;
        const uint32_t newMaxval = maxval / 2;
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* p = RowAt(image, srcStride, y);
            // Rounds to the new scale: from 255 to 127, a sample of 200 becomes (25400 + 127) /
            // 255 = 100. The old maximum lands exactly on the new one, so full opacity can still
            // be recognised when the palette is ordered.
            for (uint32_t i = 0; i < width * 4; ++i) p[i] = static_cast<uint8_t>((p[i] * newMaxval + maxval / 2) / maxval);
        }
        maxval = newMaxval;
    }
    PXArray<HistogramEntry> histogram;
    if (!HashToHistogram(hash, colours, histogram)) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (colours < colors) colors = colours;

    PXArray<MedianCutEntry> entries;
    if (!ScratchResize(entries, colors)) return SetError(st, PX_ERR_OUTOFMEMORY);
    std::memset(entries.Data(), 0, sizeof(MedianCutEntry) * colors);
    if (!MedianCut(histogram.Data(), colours, uint64_t(width) * height, maxval, colors, entries.Data()))
        return SetError(st, PX_ERR_OUTOFMEMORY);
    histogram.Release();

    uint8_t remap[256];
    uint32_t front = 0, back = colors;
    // Each entry takes one place from either end, so remap is a permutation of 0..colors - 1. Four
    // entries that are opaque, not, opaque, not get places 3, 0, 2, 1.
    for (uint32_t i = 0; i < colors; ++i) remap[i] = static_cast<uint8_t>(entries[i].c[3] == maxval ? --back : front++);
    const bool bgr = (flags & 1) != 0;
    for (uint32_t i = 0; i < colors; ++i) {
        // The way back to 255 is rounded too: at maxval 127 an entry sample of 100 becomes (25500
        // + 63) / 127 = 201.
        uint8_t v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = maxval == 255 ? entries[i].c[k] : static_cast<uint8_t>((entries[i].c[k] * 255u + maxval / 2) / maxval);
        RGBQUAD& q = palette[remap[i]];
        q.rgbRed = bgr ? v[2] : v[0];
        q.rgbGreen = v[1];
        q.rgbBlue = bgr ? v[0] : v[2];
        q.rgbReserved = v[3];
    }
    if (colorsOut) *colorsOut = colors;
    return MapPixels(image, width, height, srcStride, dst, dstStride, entries.Data(), colors, remap, maxval,
                     dither != 0, st);
}

}  // namespace px
