// 1-bit dilation and erosion: the drivers that split the rows into bands on
// the worker pool, the band workers and their plain sweep.
//
// The band workers work on whole 64-bit words of packed pixels. Each source
// row is first read into a padded row of words whose left and right
// margins repeat the edge pixels, so that the pixels under offset dx of the
// output word at x are the 64 bits of the padded row starting at bit
// x + margin + dx. Element rows with the same set of horizontal offsets are
// combined first: their source rows are ORed (dilation) or ANDed (erosion)
// word by word; then each offset of the set shifts the combined row once,
// or, for a run of offsets, spans of 2, 4, 8 ... pixels are built by
// doubling and the run is two overlapping spans. The result is the same as
// the pixel-by-pixel sweep, which stays as the test twin.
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

// acc[k] = acc[k] OR (AND) the 64 pixels of v from pixel 64 k + pos on
// (pixel i is bit 63 - i mod 64 of word i / 64), for k < n; the shift is
// the same for every word.
template <bool Dilate>
void CombineShifted(uint64_t* __restrict acc, const uint64_t* __restrict v, size_t pos, size_t n) {
    const uint64_t* p = v + (pos >> 6);
    const unsigned r = static_cast<unsigned>(pos & 63);
    if (r == 0) {
        for (size_t k = 0; k < n; ++k) acc[k] = Dilate ? acc[k] | p[k] : acc[k] & p[k];
        return;
    }
    const unsigned l = 64 - r;
    for (size_t k = 0; k < n; ++k) {
        const uint64_t w = (p[k] << r) | (p[k + 1] >> l);
        acc[k] = Dilate ? acc[k] | w : acc[k] & w;
    }
}

// next[k] = cur[k] OR (AND) the pixels of cur from 64 k + s on, for k < n.
template <bool Dilate>
void DoubleSpan(const uint64_t* __restrict cur, uint64_t* __restrict next, size_t s, size_t n) {
    const uint64_t* p = cur + (s >> 6);
    const unsigned r = static_cast<unsigned>(s & 63);
    if (r == 0) {
        for (size_t k = 0; k < n; ++k) next[k] = Dilate ? cur[k] | p[k] : cur[k] & p[k];
        return;
    }
    const unsigned l = 64 - r;
    for (size_t k = 0; k < n; ++k) {
        const uint64_t w = (p[k] << r) | (p[k + 1] >> l);
        next[k] = Dilate ? cur[k] | w : cur[k] & w;
    }
}

// True when the offsets are one run dx, dx + 1, ... (sorted, unique).
bool IsRun(const std::vector<int32_t>& dxs) { return dxs.back() - dxs.front() + 1 == static_cast<int32_t>(dxs.size()); }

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
    const uint64_t none = dilate ? 0 : ~uint64_t{0};
    PXArray<uint64_t> out;
    if (!px::ScratchZeroed(out, words + 1)) return PX_ERR_OUTOFMEMORY;
    uint64_t* acc = out.Data();

    // Writes acc as the first width pixels of row y of dst.
    const auto store = [&](uint32_t y) {
        uint8_t* d = dst + static_cast<size_t>(dstStride) * y;
        const size_t whole = width / 64;
        for (size_t k = 0; k < whole; ++k) StoreBigEndian64(d + 8 * k, acc[k]);
        const uint32_t rest = width % 64;
        if (rest) {
            uint8_t bytes[8];
            StoreBigEndian64(bytes, acc[whole]);
            StoreRowBits(bytes, d + 8 * whole, rest);
        }
    };

    if (groups.empty()) {
        // No entry counts: dilation gives 0 everywhere, erosion 1.
        std::fill(acc, acc + words, none);
        for (uint32_t i = 0; i < bandRows; ++i) {
            const uint32_t y = static_cast<uint32_t>(top) + i;
            store(y);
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
    // Padded rows of words: a left margin of whole words, the source row,
    // then the right edge repeated to the end (room for the shifted reads
    // of the runs).
    const size_t leftWords = (static_cast<size_t>(-minDx) + 63) / 64;
    const size_t margin = 64 * leftWords;
    const size_t span = static_cast<size_t>(maxDx - minDx) + 1;
    const size_t padWords = leftWords + words + (static_cast<size_t>(maxDx) + 63) / 64 + (span + 63) / 64 + 4;
    // The padded rows live in a ring of as many rows as the element has
    // offsets down, each made when a window first needs it.
    const auto ringRows = static_cast<size_t>(maxDy - minDy + 1);
    PXArray<uint64_t> padded, work;
    if (!px::ScratchZeroed(padded, static_cast<uint64_t>(ringRows) * padWords) ||
        !px::ScratchZeroed(work, 3 * static_cast<uint64_t>(padWords)))
        return PX_ERR_OUTOFMEMORY;
    std::vector<int64_t> heldRow;
    try {
        heldRow.assign(ringRows, -1);
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }
    const auto makeRow = [&](int64_t y, uint64_t* p) {
        const uint8_t* s = src + static_cast<size_t>(srcStride) * static_cast<size_t>(y);
        const uint64_t leftFill = BitAt(s, 0) ? ~uint64_t{0} : 0, rightFill = BitAt(s, width - 1) ? ~uint64_t{0} : 0;
        std::fill(p, p + leftWords, leftFill);
        const size_t wholeWords = rowBytes / 8;
        for (size_t k = 0; k < wholeWords; ++k) p[leftWords + k] = LoadBigEndian64(s + 8 * k);
        if (rowBytes % 8) {
            uint8_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            std::memcpy(tail, s + 8 * wholeWords, rowBytes % 8);
            p[leftWords + wholeWords] = LoadBigEndian64(tail);
        }
        // Pixels from margin + width on repeat the last one.
        const size_t endBit = margin + width;
        const size_t q = endBit / 64;
        const unsigned bit = static_cast<unsigned>(endBit % 64);
        if (bit) {
            const uint64_t mask = ~uint64_t{0} >> bit;
            p[q] = (p[q] & ~mask) | (rightFill & mask);
            std::fill(p + q + 1, p + padWords, rightFill);
        } else {
            std::fill(p + q, p + padWords, rightFill);
        }
    };
    const auto paddedRow = [&](int64_t y) -> const uint64_t* {
        const int64_t r = std::clamp<int64_t>(y, 0, height - 1);
        const auto slot = static_cast<size_t>(r % static_cast<int64_t>(ringRows));
        uint64_t* p = padded.Data() + slot * padWords;
        if (heldRow[slot] != r) {
            makeRow(r, p);
            heldRow[slot] = r;
        }
        return p;
    };
    PXArray<const uint64_t*> rowList;
    if (!px::ScratchZeroed(rowList, ringRows)) return PX_ERR_OUTOFMEMORY;
    const uint64_t** rows = rowList.Data();
    uint64_t* combined = work.Data();
    uint64_t* levelA = combined + padWords;
    uint64_t* levelB = levelA + padWords;

    for (uint32_t i = 0; i < bandRows; ++i) {
        const uint32_t y = static_cast<uint32_t>(top) + i;
        std::fill(acc, acc + words, none);
        for (const OffsetGroup& g : groups) {
            // The rows of the group combined word by word.
            const uint64_t* v = paddedRow(static_cast<int64_t>(y) + g.dys[0]);
            if (g.dys.size() > 1) {
                const size_t n = g.dys.size();
                for (size_t d = 0; d < n; ++d) rows[d] = paddedRow(static_cast<int64_t>(y) + g.dys[d]);
                if (dilate)
                    for (size_t k = 0; k < padWords; ++k) {
                        uint64_t c = rows[0][k];
                        for (size_t d = 1; d < n; ++d) c |= rows[d][k];
                        combined[k] = c;
                    }
                else
                    for (size_t k = 0; k < padWords; ++k) {
                        uint64_t c = rows[0][k];
                        for (size_t d = 1; d < n; ++d) c &= rows[d][k];
                        combined[k] = c;
                    }
                v = combined;
            }
            const size_t base = margin + static_cast<size_t>(static_cast<int64_t>(g.dxs.front()));
            const size_t run = g.dxs.size();
            if (run >= 4 && IsRun(g.dxs)) {
                // A run of offsets: spans of 2, 4, ... pixels by doubling,
                // then the run as two overlapping spans.
                const uint64_t* cur = v;
                uint64_t* next = levelA;
                size_t s = 1;
                while (2 * s <= run) {
                    const size_t limit = padWords - 2 - s / 64;
                    if (dilate)
                        DoubleSpan<true>(cur, next, s, limit);
                    else
                        DoubleSpan<false>(cur, next, s, limit);
                    std::fill(next + limit, next + padWords, none);
                    cur = next;
                    next = next == levelA ? levelB : levelA;
                    s *= 2;
                }
                const size_t second = base + (run - s);
                if (dilate) {
                    CombineShifted<true>(acc, cur, base, words);
                    CombineShifted<true>(acc, cur, second, words);
                } else {
                    CombineShifted<false>(acc, cur, base, words);
                    CombineShifted<false>(acc, cur, second, words);
                }
            } else {
                for (int32_t dx : g.dxs) {
                    const size_t offset = margin + static_cast<size_t>(static_cast<int64_t>(dx));
                    if (dilate)
                        CombineShifted<true>(acc, v, offset, words);
                    else
                        CombineShifted<false>(acc, v, offset, words);
                }
            }
        }
        store(y);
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
