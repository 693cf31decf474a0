/*
 * Reduces an image to a small palette and maps images onto a given palette. For the palette,
 * pixels are summed into the finest cubes, a heap picks the smallest cube to merge into its
 * parent, and a walk over the tree turns the remaining cubes into colours in planes_. Each step
 * builds on the tables left by the one before, so the order inside QuantizeBody is fixed. Mapping
 * does not need an earlier palette run: it uses the caller's palette, the squares from the
 * constructor and the dither settings, and keeps its cache and error rows local.
 */
#include "colour/quantize_cube.h"

#include <cstring>

#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

namespace {

// Level n has 8^n cubes, so cube i has its parent at i >> 3 and its children from 8 * i on.
constexpr uint32_t kLevelSizes[6] = {1, 8, 64, 512, 4096, 32768};
constexpr uint32_t kFinest = 5;
constexpr uint32_t kCacheSize = 32768;

// Bits 7..3 of v spread so that three tables interleave into one 15-bit
// key: channel k's bit of weight 2^(7-j) lands at 14 - 3j - k.
uint16_t Interleave(uint32_t v, uint32_t channel) {
    // Each group of three key bits holds one bit of every channel, so dropping the lowest group
    // yields the parent cube. For v = 0x88 on channel 1, j = 0 sets bit 13 and j = 4 sets bit 1,
    // giving 0x2002.
    uint32_t key = 0;
    for (uint32_t j = 0; j < 5; ++j)
        if (v & (0x80u >> j)) key |= 1u << (14 - 3 * j - channel);
    return static_cast<uint16_t>(key);
}

}  // namespace

// squareOf_ points at the middle of squares_, so a signed difference indexes it directly:
// squareOf_[-3] reads squares_[252], which is 9.
CPXColorQuantizer::CPXColorQuantizer() : squareOf_(squares_ + 255) {
    for (int32_t d = -255; d <= 255; ++d) squares_[d + 255] = d * d;
    std::memset(planes_, 0, sizeof(planes_));
    std::memset(interleave_, 0, sizeof(interleave_));
}

CPXColorQuantizer::~CPXColorQuantizer() {
    FreeTables();
    depth_.Leave();
}

// FreeTables comes first to drop what a cancelled run left allocated and to reset both counts.
// planes_ must be cleared too, because QuantizeBody also copies out the entries past the colours
// found.
void CPXColorQuantizer::InitTables() {
    FreeTables();
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t v = 0; v < 256; ++v) interleave_[k][v] = Interleave(v, k);
    std::memset(planes_, 0, sizeof(planes_));
}

// The histogram only adds to counts, sums and masks, so every cube must start at zero. After a
// failure some levels may stay allocated; the caller frees them.
bool CPXColorQuantizer::AllocLevels() {
    for (uint32_t level = 0; level < kLevels; ++level) {
        if (!px::ScratchResize(levels_[level], kLevelSizes[level])) return false;
        std::memset(levels_[level].Data(), 0, sizeof(Cube) * kLevelSizes[level]);
    }
    return true;
}

// planes_ is kept as well, which lets QuantizeBody copy the palette out after this call.
void CPXColorQuantizer::FreeTables() {
    // The squared differences stay: the mapper reads them after a Quantize.
    for (auto& level : levels_) level.Release();
    heap_.Release();
    heapCount_ = 0;
    paletteCount_ = 0;
}

bool CPXColorQuantizer::BuildHistogram(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                       uint32_t bytesPerPixel) {
    // One slot more than there are cubes, because slot 0 is unused: the children of slot k are 2k
    // and 2k + 1.
    if (!px::ScratchResize(heap_, kCacheSize + 1)) return false;
    Cube* finest = levels_[kFinest].Data();
    const uint16_t* t0 = interleave_[0];
    const uint16_t* t1 = interleave_[1];
    const uint16_t* t2 = interleave_[2];
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = px::RowAt(pixels, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            Cube& c = finest[t0[p[0]] + t1[p[1]] + t2[p[2]]];
            c.sum[0] += p[0];
            c.sum[1] += p[1];
            c.sum[2] += p[2];
            ++c.pixels;
        }
    }
    // Only finest cubes own pixels at this point. Their ancestors get the count in total alone and
    // keep pixels at 0, which is how ReduceCubes recognises a parent that is not in the heap yet.
    for (uint32_t i = 0; i < kCacheSize; ++i) {
        const uint32_t n = finest[i].pixels;
        if (!n) continue;
        ++heapCount_;
        heap_[heapCount_] = HeapEntry{static_cast<uint8_t>(kFinest), static_cast<uint16_t>(i)};
        finest[i].total = n;
        uint32_t index = i;
        for (uint32_t level = kFinest; level > 0; --level) {
            const uint32_t child = index & 7;
            index >>= 3;
            Cube& parent = CubeAt(level - 1, index);
            parent.total += n;
            parent.childMask = static_cast<uint8_t>(parent.childMask | (1u << child));
        }
    }
    // Going from the last slot to the first means both subtrees of a slot are already heaps when
    // it is sifted.
    for (uint32_t k = heapCount_; k >= 1; --k) SiftDown(k);
    return true;
}

// Restores the heap order at position, given that the subtrees below it are already ordered. The
// moving entry is held aside while smaller children move up. Keys are read through the cubes, so
// changing the total of a cube in the heap would break the order.
void CPXColorQuantizer::SiftDown(uint32_t position) {
    const HeapEntry moving = heap_[position];
    const uint32_t key = CubeAt(moving.level, moving.cube).total;
    uint32_t k = position;
    while (k <= heapCount_ / 2) {
        uint32_t child = 2 * k;
        uint32_t childKey = CubeAt(heap_[child].level, heap_[child].cube).total;
        if (child < heapCount_) {
            const uint32_t rightKey = CubeAt(heap_[child + 1].level, heap_[child + 1].cube).total;
            if (childKey > rightKey) {
                ++child;
                childKey = rightKey;
            }
        }
        if (key <= childKey) break;
        heap_[k] = heap_[child];
        k = child;
    }
    heap_[k] = moving;
}

// A parent enters the heap only after taking a child's pixels, and its total covers its whole
// subtree, so it outweighs any descendant still in the heap and is merged after them. The root can
// thus reach the top only as the sole entry, and with colors at least 1 the loop ends before
// merging it.
void CPXColorQuantizer::ReduceCubes(uint32_t colors) {
    while (heapCount_ > colors) {
        const HeapEntry top = heap_[1];
        const uint32_t parentLevel = top.level > 0 ? top.level - 1u : 0u;
        const uint32_t parentIndex = top.cube >> 3;
        Cube& child = CubeAt(top.level, top.cube);
        Cube& parent = CubeAt(parentLevel, parentIndex);
        // A parent with pixels already has a heap entry, so the last entry fills the child's slot
        // and the count drops. Otherwise the parent takes over the slot and the count stays: that
        // merge only moves the colour up one level.
        if (parent.pixels != 0) {
            heap_[1] = heap_[heapCount_];
            --heapCount_;
        } else {
            heap_[1] = HeapEntry{static_cast<uint8_t>(parentLevel), static_cast<uint16_t>(parentIndex)};
        }
        parent.pixels += child.pixels;
        for (uint32_t k = 0; k < 3; ++k) parent.sum[k] += child.sum[k];
        // Clearing the bit hides the merged child from AssignPalette; its sums stay in place and
        // would otherwise produce a second colour from the same pixels.
        parent.childMask = static_cast<uint8_t>(parent.childMask & ~(1u << (top.cube & 7)));
        SiftDown(1);
    }
}

// Children are visited from 7 down to 0 before the cube itself, which fixes the palette order. A
// cube may hold merged pixels while other children remain; it then gets an entry beside theirs.
void CPXColorQuantizer::AssignPalette(uint32_t cubeIndex, uint32_t level) {
    Cube& cube = CubeAt(level, cubeIndex);
    if (level < kFinest && cube.childMask) {
        for (int c = 7; c >= 0; --c)
            if (cube.childMask & (1u << c)) AssignPalette(8 * cubeIndex + static_cast<uint32_t>(c), level + 1);
    }
    if (cube.pixels != 0 && paletteCount_ < 256) {
        // Adding n / 2 rounds the mean to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
        const uint64_t n = cube.pixels;
        cube.paletteIndex = static_cast<uint8_t>(paletteCount_);
        for (uint32_t k = 0; k < 3; ++k) planes_[k][paletteCount_] = static_cast<uint8_t>((cube.sum[k] + n / 2) / n);
        ++paletteCount_;
    }
}

uint32_t CPXColorQuantizer::Quantize(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                     uint32_t colors, RGBQUAD* palette, uint32_t flags) {
    OperationStatus st;
    const uint32_t found = QuantizeBody(pixels, width, height, stride, colors, palette, flags, st);
    error = st.error;
    return st.error ? 0 : found;
}

uint32_t CPXColorQuantizer::QuantizeBody(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                         uint32_t colors, RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    // No palette to write, or no colour to keep (the root would merge into
    // itself): nothing sensible can be computed.
    if (!pixels || !palette || colors == 0) return px::SetError(st, PX_ERR_BADARG);
    InitTables();
    if (!px::ReportProgress(0, 4, st)) return 0;
    if (!AllocLevels()) {
        FreeTables();
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    }
    if (!px::ReportProgress(1, 4, st)) return 0;
    if (colors > 256) colors = 256;
    if (!BuildHistogram(pixels, width, height, stride, (flags & 2) ? 4 : 3)) {
        FreeTables();
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    }
    if (!px::ReportProgress(2, 4, st)) return 0;
    ReduceCubes(colors);
    AssignPalette(0, 0);
    if (!px::ReportProgress(3, 4, st)) return 0;
    // Taken before FreeTables, which sets heapCount_ to 0.
    const uint32_t found = heapCount_;
    FreeTables();
    // planes_ follows the byte order of the pixels, so for B, G, R input red comes from plane 2.
    const bool bgr = (flags & 1) != 0;
    for (uint32_t i = 0; i < colors; ++i) {
        palette[i].rgbRed = planes_[bgr ? 2 : 0][i];
        palette[i].rgbGreen = planes_[1][i];
        palette[i].rgbBlue = planes_[bgr ? 0 : 2][i];
    }
    return found;
}

bool CPXColorQuantizer::MapImage(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                                 uint32_t srcStride, uint32_t dstStride, uint32_t count, const RGBQUAD* palette,
                                 uint32_t flags) {
    OperationStatus st;
    bool ok;
    if (!src || !dst || !palette || count > 256) {
        ok = px::SetError(st, PX_ERR_BADARG);
    } else {
        // The planes are put in the byte order of the pixels, so MapPixels needs no order flag.
        // The zero fill matters for count 0, where the search returns index 0 and that entry is
        // still read.
        uint8_t planes[3][256] = {};
        const bool bgr = (flags & 1) != 0;
        for (uint32_t i = 0; i < count; ++i) {
            planes[0][i] = bgr ? palette[i].rgbBlue : palette[i].rgbRed;
            planes[1][i] = palette[i].rgbGreen;
            planes[2][i] = bgr ? palette[i].rgbRed : palette[i].rgbBlue;
        }
        const uint8_t* const planeRows[3] = {planes[0], planes[1], planes[2]};
        ok = MapPixels(src, dst, width, height, srcStride, dstStride, count, planeRows, st);
    }
    error = st.error;
    return ok;
}

// Compares squared distances; on a tie the lowest index wins. The largest distance is 3 * 255 *
// 255 = 195075, below the starting value, so entry 0 is always taken first.
uint32_t CPXColorQuantizer::FindClosestPaletteEntry(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t count,
                                                    const uint8_t* const planes[3]) const {
    uint32_t best = 0;
    uint32_t bestDistance = 0xFFFFFFFFu;
    const int32_t a0 = static_cast<int32_t>(c0), a1 = static_cast<int32_t>(c1), a2 = static_cast<int32_t>(c2);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t d = static_cast<uint32_t>(squareOf_[planes[0][i] - a0] + squareOf_[planes[1][i] - a1] +
                                                 squareOf_[planes[2][i] - a2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool CPXColorQuantizer::MapPixels(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                                  uint32_t srcStride, uint32_t dstStride, uint32_t count,
                                  const uint8_t* const planes[3], OperationStatus& st) {
    // Error rows hold three values per pixel with one spare pixel at each
    // end, so that the neighbours of the first and last pixels need no test.
    const uint64_t rowValues64 = (static_cast<uint64_t>(width) + 2) * 3;
    if (rowValues64 > 0xFFFFFFFFu / sizeof(int32_t)) return px::SetError(st, PX_ERR_OUTOFMEMORY);
    const auto rowValues = static_cast<uint32_t>(rowValues64);
    PXArray<int16_t> cache;
    PXArray<int32_t> rowA, rowB;
    if (!px::ScratchResize(cache, kCacheSize) || !px::ScratchResize(rowA, rowValues) ||
        !px::ScratchResize(rowB, rowValues))
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    // Bytes of 0xFF make every int16_t -1, the mark of a key not searched yet; real indices are 0
    // to 255.
    std::memset(cache.Data(), 0xFF, sizeof(int16_t) * kCacheSize);
    std::memset(rowA.Data(), 0, sizeof(int32_t) * rowValues);
    uint8_t clampTable[768];
    // In both modes the error added to a sample stays within +-255, so the sum lies in -255..510
    // and the lookup needs no range check.
    for (int v = -256; v < 512; ++v) clampTable[v + 256] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    const uint8_t* clamp = clampTable + 256;
    int32_t limitTable[512];
    const int32_t limit = ditherLimit_;
    for (int d = -256; d < 256; ++d) limitTable[d + 256] = d < -limit ? -limit : d > limit ? limit : d;
    const int32_t* limitOf = limitTable + 256;
    const bool floyd = dither != 0;

    int32_t* cur = rowA.Data();
    int32_t* next = rowB.Data();
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        std::memset(next, 0, sizeof(int32_t) * rowValues);
        const uint8_t* srcRow = px::RowAt(src, srcStride, y);
        uint8_t* dstRow = px::RowAt(dst, dstStride, y);
        const bool forward = (y & 1) == 0;
        const int32_t step = forward ? 3 : -3;  // one pixel in the error rows
        int64_t x = forward ? 0 : static_cast<int64_t>(width) - 1;
        const int64_t dx = forward ? 1 : -1;
        for (uint32_t n = 0; n < width; ++n, x += dx) {
            const uint8_t* p = srcRow + x * 3;
            int32_t* e = cur + (x + 1) * 3;
            int32_t* below = next + (x + 1) * 3;
            uint32_t a[3];
            // Stored errors are in sixteenths for Floyd-Steinberg, rounded by the 8, and in halves
            // otherwise. With e = 40 a sample of 100 becomes 103 in the first mode and 120 in the
            // second.
            for (int k = 0; k < 3; ++k)
                a[k] = clamp[p[k] + (floyd ? ((e[k] + 8) >> 4) : (e[k] >> 1))];
            const uint32_t key = ((a[0] >> 3) << 10) | ((a[1] >> 3) << 5) | (a[2] >> 3);
            int16_t index = cache[key];
            // The first adjusted colour with a given key decides the entry for all later ones, so
            // the scan order can affect the result.
            if (index < 0) {
                index = static_cast<int16_t>(FindClosestPaletteEntry(a[0], a[1], a[2], count, planes));
                cache[key] = index;
            }
            dstRow[x] = static_cast<uint8_t>(index);
            for (int k = 0; k < 3; ++k) {
                // The limit is applied before the weights. With a limit of 20, a difference of 50
                // becomes 20, and Floyd-Steinberg passes on 140, 60, 100 and 20, together 16 * 20.
                // The sign of step sends the largest share to the next pixel visited in either
                // direction.
                const int32_t err = limitOf[static_cast<int32_t>(a[k]) - planes[k][index]];
                if (floyd) {
                    e[step + k] += 7 * err;
                    below[-step + k] += 3 * err;
                    below[k] += 5 * err;
                    below[step + k] += err;
                } else {
                    e[step + k] += err;
                    below[k] += err;
                }
            }
        }
        int32_t* done = cur;
        cur = next;
        next = done;
        if (!progress.Continue(y, st)) return false;
    }
    return true;
}
