/*
 * Reduces an RGB image to at most 256 palette colours and writes an 8-bit index per pixel, after
 * cleaning the area of each colour separately. The quantised indices are counted and the colours
 * ordered from rarest to most frequent. The destination is first filled with the rarest index;
 * then each colour in turn is cut out as a one-bit mask, cleaned by a median or a morphological
 * operation, and stamped into the destination. Later colours overwrite earlier ones, so where
 * cleaned areas overlap the more frequent colour wins. The masks are always cut from the quantised
 * plane, not from the destination, so one colour's cleanup does not affect the next one's input.
 */
#include "render/effects/segmented_colorize.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "colour/colour_sets.h"
#include "colour/histogram.h"
#include "colour/palette_map.h"
#include "core/buffer/bit_packing.h"
#include "core/buffer/rect_fill.h"
#include "core/containers.h"
#include "core/progress.h"
#include "core/scratch_alloc.h"
#include "core/thread_state.h"
#include "filters/img_filter.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// The values arrive as a plain number from the caller. The argument check uses kBoundary as the
// upper limit and CleanMask handles it in its default branch, so both must change if a kind is
// added.
enum Cleanup : uint32_t { kMedian = 0, kClosing = 1, kHitOrMiss = 2, kBoundary = 3 };

// The elements drawn as rows ("#" inside); the full squares and the
// diamonds (|dx| + |dy| <= r) are worked out instead.
struct DrawnElement {
    // Only the first size rows are used, and each must hold at least size characters, since Drawn
    // indexes them without looking for the end.
    int32_t size;
    const char* rows[kSegmentElementMaxSize];
};

const DrawnElement kPlus3 = {3, {".#.", "###", ".#."}};
const DrawnElement kRound7 = {7, {"...#...", ".#####.", ".#####.", "#######", ".#####.", ".#####.", "...#..."}};
const DrawnElement kRound9 = {9,
                              {"....#....", "..#####..", ".#######.", ".#######.", "#########", ".#######.",
                               ".#######.", "..#####..", "....#...."}};
// Unchanged by a half turn but not by mirroring, so the direction of its rows matters.
const DrawnElement kSkewed9 = {9,
                               {"...#.....", "..####...", "..######.", ".########", ".#######.", "########.",
                                ".######..", "...####..", ".....#..."}};
// Has neither mirror nor half-turn symmetry, so row order and direction must both be kept.
const DrawnElement kBlob15 = {15,
                              {"......##.......", ".....#####.....", "..###########..", "..###########..",
                               ".#############.", ".#############.", "###############", "###############",
                               ".#############.", "..###########..", "..###########..", "..###########..",
                               "..###########..", ".....######....", ".......##......"}};
// The centre cell is clear, so the pixel under the centre is not part of the element itself but
// belongs to its complement.
const DrawnElement kRing15 = {15,
                              {".....######....", "..###########..", ".#############.", ".#############.",
                               ".######.#######", "#####.....#####", "#####.....#####", "####.......####",
                               "#####.....#####", "#####.....#####", "#######.#######", ".#############.",
                               ".#############.", "..###########..", "....#######...."}};

// Cells are packed size to a row, without padding to the maximum size. The loop that builds the
// complement depends on this, as it runs straight over size * size cells.
int32_t Drawn(const DrawnElement& e, int32_t* element) {
    for (int32_t y = 0; y < e.size; ++y)
        for (int32_t x = 0; x < e.size; ++x) element[y * e.size + x] = e.rows[y][x] == '#' ? 1 : 0;
    return e.size;
}

int32_t Square(int32_t size, int32_t* element) {
    std::fill(element, element + size * size, 1);
    return size;
}

// Radius 2 gives a 5 x 5 element with rows of 1, 3, 5, 3 and 1 set cells, 13 in all.
int32_t Diamond(int32_t radius, int32_t* element) {
    const int32_t size = 2 * radius + 1;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) element[y * size + x] = std::abs(x - radius) + std::abs(y - radius) <= radius;
    return size;
}

// The one-bit cleanup of one colour's mask from m1 into m2.
bool CleanMask(uint32_t cleanup, uint32_t elementKind, const uint8_t* m1, uint8_t* m2, uint32_t width,
               uint32_t height, uint32_t rowBytes, const int32_t* element, const int32_t* complement, int32_t size,
               OperationStatus& st) {
    // The median does not use the element arrays. It takes the kind as a number with the lowest
    // bit forced on, so 4 and 5 both pass 5.
    if (cleanup == kMedian) {
        CPXImgFilterT<unsigned char> filter;
        filter.MedianFilter1Bit(m1, width, height, rowBytes, m2, rowBytes, elementKind | 1u, 0);
        return SetError(st, filter.error);
    }
    // m2 still holds the previous colour's result; clearing it keeps those bits from surviving
    // wherever the operation writes nothing.
    std::memset(m2, 0, size_t{rowBytes} * height);
    CPXImgMorphoUtils morpho;
    switch (cleanup) {
        case kClosing:
            morpho.Close1Bit(m1, width, height, rowBytes, m2, rowBytes, element, size, size, 0);
            break;
        // The element names the cells that must be set and its complement those that must be
        // clear, so a pixel is kept only where the whole neighbourhood matches.
        case kHitOrMiss:
            morpho.HitOrMiss1Bit(m1, width, height, rowBytes, m2, rowBytes, element, size, size, complement, size,
                                 size, 0);
            break;
        default:
            morpho.ExtractBoundary1Bit(m1, width, height, rowBytes, m2, rowBytes, element, size, size, 0);
            break;
    }
    return SetError(st, morpho.error);
}

}  // namespace

// Returns the side length, which is odd and between 3 and 15, and fills that many squared cells;
// element must have room for the largest. Kind 0 and unknown kinds fall back to the 3 x 3 square.
int32_t SegmentStructuringElement(uint32_t elementKind, int32_t* element) {
    switch (elementKind) {
        case 1: return Drawn(kPlus3, element);
        case 2: return Square(5, element);
        case 3: return Diamond(2, element);
        case 4: return Square(7, element);
        case 5: return Drawn(kRound7, element);
        case 6: return Drawn(kRound9, element);
        case 7: return Diamond(4, element);
        case 8: return Drawn(kSkewed9, element);
        case 9: return Diamond(7, element);
        case 10: return Drawn(kBlob15, element);
        case 11: return Drawn(kRing15, element);
        default: return Square(3, element);
    }
}

}  // namespace px

bool SegmentedColorizeRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                          uint32_t dstStride, RGBQUAD* palette, uint32_t paletteSize, uint32_t cleanup,
                          uint32_t elementKind, uint32_t /*flags*/, OperationStatus& st) {
    OperationScope depth;
    // An empty image is an error here, not a success with nothing to do.
    if (!src || !dst || !palette || !width || !height || cleanup > px::kBoundary || paletteSize == 0)
        return px::SetError(st, PX_ERR_BADARG);
    // Mask rows are rounded up to whole bytes: a width of 10 takes 2 bytes.
    const uint32_t rowBytes = (width + 7) / 8;
    const uint64_t maskBytes = uint64_t{rowBytes} * height;
    const uint64_t indexBytes = uint64_t{width} * height;
    PXArray<uint8_t> m1, m2, indices;
    // Checking the index plane is enough for the masks too, because rowBytes does not exceed
    // width.
    if (indexBytes > 0xFFFFFFFFu || !px::ScratchResize(m1, static_cast<uint32_t>(maskBytes)) ||
        !px::ScratchResize(m2, static_cast<uint32_t>(maskBytes)) ||
        !px::ScratchResize(indices, static_cast<uint32_t>(indexBytes)))
        return px::SetError(st, PX_ERR_OUTOFMEMORY);
    // An index has to fit in one byte, so palette entries past 256 are ignored.
    const uint32_t n = paletteSize < 256 ? paletteSize : 256;

    // The services run one level further in, so that only the effect's own
    // progress reaches the caller.
    auto nested = [](auto&& steps) {
        OperationScope inner;
        return steps();
    };
    uint32_t counts[256] = {};
    uint32_t order[256];
    if (!nested([&] {
            uint32_t code = 0;
            // If the quantiser fails without giving a code, a general one is set so that the
            // failure is still reported.
            if (!px::QuantizeToPalette(&code, src, indices.Data(), width, height, srcStride, width, n, palette, 0, 0,
                                       0))
                return px::SetError(st, code ? code : PX_ERR_UNSUPPORTED);
            CPXImgHistogramT<unsigned char> histogram;
            if (!histogram.GetChannelHistogram(indices.Data(), width, height, 1, width, 0, counts))
                return px::SetError(st, histogram.error);
            std::iota(order, order + n, 0u);
            // Being stable, the sort leaves equally frequent colours in palette order. Counts of
            // 50, 10, 50 and 200 give the order 1, 0, 2, 3.
            std::stable_sort(order, order + n, [&](uint32_t a, uint32_t b) { return counts[a] < counts[b]; });
            // Pixels that no cleaned mask claims keep this index, the rarest one, which may be a
            // colour with no pixels at all.
            return FillRect8Bit(dst, width, height, dstStride, 0, 0, width, height, static_cast<uint8_t>(order[0]),
                                st);
        }))
        return false;

    int32_t element[px::kSegmentElementMaxSize * px::kSegmentElementMaxSize];
    int32_t complement[px::kSegmentElementMaxSize * px::kSegmentElementMaxSize];
    const int32_t size = px::SegmentStructuringElement(elementKind, element);
    // Only hit-or-miss uses the complement, but it is the same for every colour and so is made
    // once before the loop.
    for (int32_t i = 0; i < size * size; ++i) complement[i] = 1 - element[i];

    px::RowProgress progress(n);
    for (uint32_t i = 0; i < n; ++i) {
        const auto k = static_cast<uint8_t>(order[i]);
        // The three steps share m1 and m2, so their order is fixed, and the first failure skips
        // the rest. A failure or a stop from the progress call leaves the destination with only
        // the colours stamped so far.
        if (!nested([&] {
                return px::Create1BitMaskFromIndex(indices.Data(), width, height, width, m1.Data(), rowBytes, k, 0,
                                                   st) &&
                       px::CleanMask(cleanup, elementKind, m1.Data(), m2.Data(), width, height, rowBytes, element,
                                     complement, size, st) &&
                       SetValueFrom1BitMask(m2.Data(), width, height, rowBytes, dst, dstStride, k, st);
            }) ||
            !progress.Continue(i, st))
            return false;
    }
    return true;
}
