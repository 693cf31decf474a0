// 1-bit dilation and erosion: the drivers that split the rows into bands on
// the worker pool, the band workers and their plain sweep.
//
// The band workers work on whole 64-bit words of packed pixels. Each source
// row is first copied into a padded row whose left and right margins repeat
// the edge pixels, so that the pixels under offset dx of the output word at
// x are the 64 bits of the padded row starting at bit x + margin + dx.
// Element rows with the same set of horizontal offsets are combined first:
// their source rows are ORed (dilation) or ANDed (erosion) word by word,
// then each offset of the set shifts the combined row once. The result is
// the same as the pixel-by-pixel sweep, which stays as the test twin.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/banding.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "filters/morphology/morpho_scratch.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"

namespace {

inline bool BitAt(const uint8_t* row, size_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBigEndian64(uint8_t* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// The 64 pixels of a padded row from pixel `bit` on (9 bytes readable).
inline uint64_t BitsAt(const uint8_t* row, size_t bit) {
    const uint8_t* p = row + (bit >> 3);
    const unsigned s = static_cast<unsigned>(bit & 7);
    const uint64_t v = LoadBigEndian64(p);
    return s ? (v << s) | (p[8] >> (8 - s)) : v;
}

// Sets (value true) or clears `count` pixels from pixel `start` on.
void FillBits(uint8_t* row, size_t start, size_t count, bool value) {
    while (count && (start & 7)) {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (start & 7));
        row[start >> 3] = value ? (row[start >> 3] | bit) : (row[start >> 3] & ~bit);
        ++start;
        --count;
    }
    if (count >= 8) {
        std::memset(row + (start >> 3), value ? 0xFF : 0x00, count >> 3);
        start += count & ~size_t{7};
        count &= 7;
    }
    for (; count; ++start, --count) {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (start & 7));
        row[start >> 3] = value ? (row[start >> 3] | bit) : (row[start >> 3] & ~bit);
    }
}

// Writes the first `width` pixels of `bits` to dst; the other bits of the
// last byte keep their values.
void StoreRowBits(const uint8_t* bits, uint8_t* dst, uint32_t width) {
    const size_t whole = width / 8;
    std::memcpy(dst, bits, whole);
    if (width & 7) {
        const auto mask = static_cast<uint8_t>(0xFFu << (8 - (width & 7)));
        dst[whole] = static_cast<uint8_t>((dst[whole] & ~mask) | (bits[whole] & mask));
    }
}

// The rows of the element that share one set of horizontal offsets.
struct OffsetGroup {
    std::vector<int32_t> dys;
    std::vector<int32_t> dxs;
};

// The element as groups of offsets. Offsets beyond the image read its edge
// like the largest offset that stays inside, so they are clamped to
// width - 1 and height - 1 first. counts(entry) picks the entries that
// belong to the element.
template <typename Counts>
std::vector<OffsetGroup> GroupOffsets(const int32_t* element, int32_t elemW, int32_t elemH, uint32_t width,
                                      uint32_t height, Counts counts) {
    const int64_t hx = elemW / 2, hy = elemH / 2;
    const int64_t maxX = static_cast<int64_t>(width) - 1, maxY = static_cast<int64_t>(height) - 1;
    std::vector<OffsetGroup> groups;
    std::vector<int32_t> dxs;
    for (int64_t j = 0; j < elemH; ++j) {
        dxs.clear();
        const int32_t* row = element + static_cast<size_t>(j) * static_cast<size_t>(elemW);
        for (int64_t i = 0; i < elemW; ++i)
            if (counts(row[i])) dxs.push_back(static_cast<int32_t>(std::clamp(i - hx, -maxX, maxX)));
        if (dxs.empty()) continue;
        std::sort(dxs.begin(), dxs.end());
        dxs.erase(std::unique(dxs.begin(), dxs.end()), dxs.end());
        const auto dy = static_cast<int32_t>(std::clamp(j - hy, -maxY, maxY));
        auto it = std::find_if(groups.begin(), groups.end(), [&](const OffsetGroup& g) { return g.dxs == dxs; });
        if (it == groups.end()) {
            groups.push_back(OffsetGroup{{dy}, dxs});
        } else if (std::find(it->dys.begin(), it->dys.end(), dy) == it->dys.end()) {
            it->dys.push_back(dy);
        }
    }
    return groups;
}

// The packed band worker. Returns an error code.
uint32_t MorphBandPacked(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                         uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, bool dilate,
                         int32_t top, int32_t bottom) {
    const px::FilterProgress progress;
    const uint32_t bandRows = static_cast<uint32_t>(bottom - top);
    std::vector<OffsetGroup> groups;
    try {
        groups = dilate ? GroupOffsets(element, elemW, elemH, width, height, [](int32_t e) { return e == 1; })
                        : GroupOffsets(element, elemW, elemH, width, height, [](int32_t e) { return e != 0; });
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }

    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    const size_t words = (static_cast<size_t>(width) + 63) / 64;
    PXArray<uint64_t> out;
    if (!px::ScratchZeroed(out, words + 1)) return PX_ERR_OUTOFMEMORY;
    uint8_t* outBytes = reinterpret_cast<uint8_t*>(out.Data());

    if (groups.empty()) {
        // No entry counts: dilation gives 0 everywhere, erosion 1.
        std::memset(outBytes, dilate ? 0x00 : 0xFF, rowBytes);
        for (uint32_t i = 0; i < bandRows; ++i) {
            const uint32_t y = static_cast<uint32_t>(top) + i;
            StoreRowBits(outBytes, dst + static_cast<size_t>(dstStride) * y, width);
            const uint32_t code = dilate ? progress.Report(y, height) : progress.Report(i + 1, bandRows);
            if (code) return code;
        }
        return 0;
    }

    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    for (const OffsetGroup& g : groups) {
        minDx = std::min(minDx, g.dxs.front());
        maxDx = std::max(maxDx, g.dxs.back());
        for (int32_t dy : g.dys) minDy = std::min(minDy, dy), maxDy = std::max(maxDy, dy);
    }
    // Left margin whole bytes (the source row is copied with memcpy), right
    // margin maxDx pixels, then room for the last word's 9-byte read.
    const size_t leftBytes = (static_cast<size_t>(-minDx) + 7) / 8;
    const size_t margin = leftBytes * 8;
    const size_t padWords = (leftBytes + rowBytes + (static_cast<size_t>(maxDx) + 7) / 8 + 7) / 8 + words + 2;
    const int64_t firstRow = std::max<int64_t>(0, static_cast<int64_t>(top) + minDy);
    const int64_t lastRow = std::min<int64_t>(height - 1, static_cast<int64_t>(bottom) - 1 + maxDy);
    const auto rowCount = static_cast<size_t>(lastRow - firstRow + 1);
    PXArray<uint64_t> padded, combined;
    if (!px::ScratchZeroed(padded, static_cast<uint64_t>(rowCount) * padWords) ||
        !px::ScratchZeroed(combined, padWords))
        return PX_ERR_OUTOFMEMORY;
    for (size_t r = 0; r < rowCount; ++r) {
        uint8_t* p = reinterpret_cast<uint8_t*>(padded.Data() + r * padWords);
        const uint8_t* s = src + static_cast<size_t>(srcStride) * (static_cast<size_t>(firstRow) + r);
        std::memcpy(p + leftBytes, s, rowBytes);
        FillBits(p, 0, margin, BitAt(s, 0));
        FillBits(p, margin + width, static_cast<size_t>(maxDx) + 8, BitAt(s, width - 1));
    }
    const auto paddedRow = [&](int64_t y) {
        const int64_t r = std::clamp<int64_t>(y, 0, height - 1) - firstRow;
        return padded.Data() + static_cast<size_t>(r) * padWords;
    };

    uint64_t* acc = out.Data();
    for (uint32_t i = 0; i < bandRows; ++i) {
        const uint32_t y = static_cast<uint32_t>(top) + i;
        std::fill(acc, acc + words, dilate ? uint64_t{0} : ~uint64_t{0});
        for (const OffsetGroup& g : groups) {
            const uint64_t* v = paddedRow(static_cast<int64_t>(y) + g.dys[0]);
            if (g.dys.size() > 1) {
                uint64_t* c = combined.Data();
                std::memcpy(c, v, padWords * 8);
                for (size_t d = 1; d < g.dys.size(); ++d) {
                    const uint64_t* w = paddedRow(static_cast<int64_t>(y) + g.dys[d]);
                    if (dilate)
                        for (size_t k = 0; k < padWords; ++k) c[k] |= w[k];
                    else
                        for (size_t k = 0; k < padWords; ++k) c[k] &= w[k];
                }
                v = c;
            }
            const uint8_t* vb = reinterpret_cast<const uint8_t*>(v);
            for (int32_t dx : g.dxs) {
                const size_t offset = margin + static_cast<size_t>(static_cast<int64_t>(dx));
                if (dilate)
                    for (size_t k = 0; k < words; ++k) acc[k] |= BitsAt(vb, 64 * k + offset);
                else
                    for (size_t k = 0; k < words; ++k) acc[k] &= BitsAt(vb, 64 * k + offset);
            }
        }
        for (size_t k = 0; k < words; ++k) StoreBigEndian64(outBytes + 8 * k, acc[k]);
        StoreRowBits(outBytes, dst + static_cast<size_t>(dstStride) * y, width);
        const uint32_t code = dilate ? progress.Report(y, height) : progress.Report(i + 1, bandRows);
        if (code) return code;
    }
    return 0;
}

}  // namespace

namespace px {

void MorphRows1BitSweep(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                        uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, bool dilate,
                        const RECT& band) {
    const int64_t hx = elemW / 2, hy = elemH / 2;
    const int64_t maxX = static_cast<int64_t>(width) - 1, maxY = static_cast<int64_t>(height) - 1;
    for (int64_t y = band.top; y < band.bottom; ++y) {
        uint8_t* d = dst + static_cast<size_t>(dstStride) * static_cast<size_t>(y);
        for (int64_t x = 0; x < static_cast<int64_t>(width); ++x) {
            bool value = !dilate;
            for (int64_t j = 0; j < elemH && value == !dilate; ++j) {
                const uint8_t* s = src + static_cast<size_t>(srcStride) *
                                             static_cast<size_t>(std::clamp(y + j - hy, int64_t{0}, maxY));
                const int32_t* e = element + static_cast<size_t>(j) * static_cast<size_t>(elemW);
                for (int64_t i = 0; i < elemW; ++i) {
                    const bool counts = dilate ? e[i] == 1 : e[i] != 0;
                    if (!counts) continue;
                    const bool set = BitAt(s, static_cast<size_t>(std::clamp(x + i - hx, int64_t{0}, maxX)));
                    if (dilate && set) {
                        value = true;
                        break;
                    }
                    if (!dilate && !set) {
                        value = false;
                        break;
                    }
                }
            }
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            d[x >> 3] = value ? (d[x >> 3] | bit) : (d[x >> 3] & ~bit);
        }
    }
}

}  // namespace px

namespace {

bool Args1BitValid(const uint8_t* src, uint32_t width, uint32_t height, const uint8_t* dst, const int32_t* element,
                   int32_t elemW, int32_t elemH) {
    return src && dst && element && width && height && px::ElementSizeValid(elemW) && px::ElementSizeValid(elemH);
}

}  // namespace

bool CPXImgMorphoUtils::Morph1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                                  uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH,
                                  uint32_t flags, bool dilate) {
    OperationScope scope;
    error = 0;
    if (!Args1BitValid(src, width, height, dst, element, elemW, elemH)) return Fail(PX_ERR_BADARG);
    if (!px::WouldUseBands(flags, height)) {
        return dilate ? DilateRows1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags,
                                       nullptr)
                      : ErodeRows1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags,
                                      nullptr);
    }
    const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    error = px::RunJobsOnBands<morphoBaseParams>(whole, false, &ThreadProc1Bit,
                                                 [&](morphoBaseParams& job, const RECT& band) {
                                                     job.src = src;
                                                     job.width = width;
                                                     job.height = height;
                                                     job.srcStride = srcStride;
                                                     job.dst = dst;
                                                     job.dstStride = dstStride;
                                                     job.element = element;
                                                     job.elemW = elemW;
                                                     job.elemH = elemH;
                                                     job.flags = flags;
                                                     job.band = &band;
                                                     job.operation = dilate ? 1 : 0;
                                                 });
    return error == 0;
}

bool CPXImgMorphoUtils::Dilate1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                   uint8_t* dst, uint32_t dstStride, const int32_t* element, int32_t elemW,
                                   int32_t elemH, uint32_t flags) {
    return Morph1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags, true);
}

bool CPXImgMorphoUtils::Erode1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                                  uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH,
                                  uint32_t flags) {
    return Morph1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags, false);
}

namespace {

uint32_t RunBand1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                     uint32_t dstStride, const int32_t* element, int32_t elemW, int32_t elemH, const RECT* band,
                     bool dilate) {
    if (!Args1BitValid(src, width, height, dst, element, elemW, elemH)) return PX_ERR_BADARG;
    OperationScope scope;
    const int32_t top = band ? std::max<int32_t>(0, band->top) : 0;
    const int32_t bottom = band ? std::min<int64_t>(height, band->bottom) : static_cast<int32_t>(height);
    if (bottom <= top) return 0;
    return MorphBandPacked(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, dilate, top, bottom);
}

}  // namespace

bool CPXImgMorphoUtils::DilateRows1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                       uint8_t* dst, uint32_t dstStride, const int32_t* element, int32_t elemW,
                                       int32_t elemH, uint32_t, const RECT* band) {
    error = RunBand1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, band, true);
    return error == 0;
}

bool CPXImgMorphoUtils::ErodeRows1Bit(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                      uint8_t* dst, uint32_t dstStride, const int32_t* element, int32_t elemW,
                                      int32_t elemH, uint32_t, const RECT* band) {
    error = RunBand1Bit(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, band, false);
    return error == 0;
}

void WINAPI CPXImgMorphoUtils::ThreadProc1Bit(CPXThreadData* data) {
    px::RunJobBody<morphoBaseParams>(data, [](morphoBaseParams& job) {
        CPXImgMorphoUtils m;
        if (job.operation)
            m.DilateRows1Bit(job.src, job.width, job.height, job.srcStride, job.dst, job.dstStride, job.element,
                             job.elemW, job.elemH, job.flags, job.band);
        else
            m.ErodeRows1Bit(job.src, job.width, job.height, job.srcStride, job.dst, job.dstStride, job.element,
                            job.elemW, job.elemH, job.flags, job.band);
        return m.error;
    });
}
