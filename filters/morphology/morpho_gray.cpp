// Gray dilation and erosion: the drivers that split the rows into bands on
// the worker pool, the band workers and their plain sweep.
//
// The band workers take one of two paths with the sweep's results:
// - an element whose members fill a rectangle and share one value (every
//   flat rectangle, additive elements of one value) is separable: each
//   source row gets the extremum over the rectangle's columns (spans of 3
//   samples, then up to three times as wide at each step), then the rows
//   of the window are combined: windows of up to 3 rows directly, taller
//   ones by block-wise running extrema (van Herk / Gil-Werman): within
//   blocks of as many rows as the window, prefix and suffix extrema, so
//   that each output row is the extremum of one suffix row and one prefix
//   row. The value is added (dilation) or subtracted (erosion) at the end;
// - any other element adds each member's clamped candidate row to the
//   output row.
// Offsets beyond the image read its edge like the largest offset that stays
// inside, so they are clamped first.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/banding.h"
#include "core/thread_state.h"
#include "filters/filter_frame.h"
#include "filters/morphology/gray_rows.h"
#include "filters/morphology/morpho_scratch.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"

namespace {

using px::GrayRowKernels;

int32_t ClampOffsetValue(int64_t e) { return static_cast<int32_t>(std::clamp<int64_t>(e, -255, 255)); }

struct Member {
    int32_t dx, dy, e;
};

// The element's members with clamped offsets, one per offset (the largest
// value wins: it gives the larger dilation candidate and the smaller
// erosion candidate).
std::vector<Member> GrayMembers(const int32_t* element, int32_t size, bool flat, uint32_t width, uint32_t height) {
    const int64_t h = size / 2;
    const int64_t maxX = static_cast<int64_t>(width) - 1, maxY = static_cast<int64_t>(height) - 1;
    std::vector<Member> members;
    for (int64_t j = 0; j < size; ++j)
        for (int64_t i = 0; i < size; ++i) {
            const int32_t e = element[static_cast<size_t>(j) * static_cast<size_t>(size) + static_cast<size_t>(i)];
            if (flat && e == 0) continue;
            members.push_back(Member{static_cast<int32_t>(std::clamp(i - h, -maxX, maxX)),
                                     static_cast<int32_t>(std::clamp(j - h, -maxY, maxY)),
                                     flat ? 0 : ClampOffsetValue(e)});
        }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.dy != b.dy ? a.dy < b.dy : (a.dx != b.dx ? a.dx < b.dx : a.e > b.e);
    });
    members.erase(std::unique(members.begin(), members.end(),
                              [](const Member& a, const Member& b) { return a.dx == b.dx && a.dy == b.dy; }),
                  members.end());
    return members;
}

struct RectShape {
    bool rect = false;
    int32_t xa = 0, xb = 0, ya = 0, yb = 0;  // offsets, clamped to the image
    int32_t value = 0;                       // every member's value
};

RectShape FindRect(const int32_t* element, int32_t size, bool flat, uint32_t width, uint32_t height) {
    RectShape r;
    int64_t iMin = size, iMax = -1, jMin = size, jMax = -1, count = 0;
    bool first = true, same = true;
    int32_t value = 0;
    for (int64_t j = 0; j < size; ++j)
        for (int64_t i = 0; i < size; ++i) {
            const int32_t e = element[static_cast<size_t>(j) * static_cast<size_t>(size) + static_cast<size_t>(i)];
            if (flat && e == 0) continue;
            ++count;
            iMin = std::min(iMin, i), iMax = std::max(iMax, i), jMin = std::min(jMin, j), jMax = std::max(jMax, j);
            if (!flat) {
                if (first) value = e;
                same = same && e == value;
                first = false;
            }
        }
    if (count == 0 || !same || count != (iMax - iMin + 1) * (jMax - jMin + 1)) return r;
    const int64_t h = size / 2;
    const int64_t maxX = static_cast<int64_t>(width) - 1, maxY = static_cast<int64_t>(height) - 1;
    r.rect = true;
    r.xa = static_cast<int32_t>(std::clamp(iMin - h, -maxX, maxX));
    r.xb = static_cast<int32_t>(std::clamp(iMax - h, -maxX, maxX));
    r.ya = static_cast<int32_t>(std::clamp(jMin - h, -maxY, maxY));
    r.yb = static_cast<int32_t>(std::clamp(jMax - h, -maxY, maxY));
    r.value = ClampOffsetValue(value);
    return r;
}

// Row y of the source with `left` and `right` edge samples repeated.
void PadRow(const uint8_t* s, uint32_t width, size_t left, size_t right, uint8_t* out) {
    std::memset(out, s[0], left);
    std::memcpy(out + left, s, width);
    std::memset(out + left + width, s[width - 1], right);
}

struct Band {
    const uint8_t* src;
    uint32_t width, height, srcStride;
    uint8_t* dst;
    uint32_t dstStride;
    int32_t top, bottom;
    bool dilate;
};

// Reports row i of the band as done. Returns an error code.
uint32_t FinishRow(const Band& b, const px::FilterProgress& progress, uint32_t i) {
    return progress.Report(i + 1, static_cast<uint32_t>(b.bottom - b.top));
}

size_t RowStrideFor(size_t n) {
    size_t stride = (n + 63) / 64 * 64;
    while (stride % 4096 < 1024 || stride % 4096 > 3072) stride += 64;
    return stride;
}

using ExtremaFn = void (*)(const uint8_t*, const uint8_t*, uint8_t*, size_t);

using Extrema3Fn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t);

// out[i] = ext(p(i), p(i + 1), p(i + 2)) for i < n, where p(i) is sample
// i - left of the row s of `width` samples with its edges repeated: the
// first step of the wide spans, straight from the source row.
void TripleExtrema(Extrema3Fn ext3, bool dilate, const uint8_t* s, size_t width, size_t left, size_t n,
                   uint8_t* out) {
    const auto at = [&](size_t i) { return s[i < left ? 0 : std::min(i - left, width - 1)]; };
    const auto one = [&](size_t i) {
        const uint8_t a = at(i), c = at(i + 1), d = at(i + 2);
        out[i] = dilate ? std::max({a, c, d}) : std::min({a, c, d});
    };
    // Positions whose three samples all lie inside the row.
    const size_t innerEnd = width >= 3 ? std::min(n, left + width - 2) : left;
    for (size_t i = 0; i < std::min(left, n); ++i) one(i);
    if (innerEnd > left) ext3(s, s + 1, s + 2, out + left, innerEnd - left);
    for (size_t i = std::max(innerEnd, left); i < n; ++i) one(i);
}

// The separable path (see the top of the file).
uint32_t MorphBandRect(const GrayRowKernels& k, const Band& b, const RectShape& r) {
    const px::FilterProgress progress;
    const ExtremaFn ext = b.dilate ? k.maxRows : k.minRows;
    const auto ext3 = b.dilate ? k.max3Rows : k.min3Rows;
    const size_t w = b.width;
    const size_t left = static_cast<size_t>(std::max(0, -r.xa)), right = static_cast<size_t>(std::max(0, r.xb));
    const size_t padLen = left + w + right;
    const size_t spanH = static_cast<size_t>(r.xb - r.xa + 1);
    const size_t spanV = static_cast<size_t>(r.yb - r.ya + 1);
    const auto bandRows = static_cast<uint32_t>(b.bottom - b.top);
    const int32_t offset = b.dilate ? r.value : ClampOffsetValue(-static_cast<int64_t>(r.value));

    // Rows: two doubling rows, 2 blocks of column extrema, the suffix and
    // prefix blocks, one output row.
    // A row stride of 64-byte lines that keeps rows next to each other far
    // from a multiple of 4096 bytes apart, so that the store to one row and
    // the loads from its neighbour do not look alike to the processor.
    const size_t rowStride = RowStrideFor(padLen);
    const uint64_t rows = 2 + 4 * static_cast<uint64_t>(spanV) + 1;
    PXArray<uint8_t> scratch;
    PXArray<const uint8_t*> pointers;
    if (!px::ScratchZeroed(scratch, rows * rowStride) || !px::ScratchZeroed(pointers, 4 * uint64_t{spanV}))
        return PX_ERR_OUTOFMEMORY;
    uint8_t* levelA = scratch.Data();
    uint8_t* levelB = levelA + rowStride;
    uint8_t* blocks[2] = {levelB + rowStride, levelB + rowStride + spanV * rowStride};
    uint8_t* suffix = blocks[1] + spanV * rowStride;
    uint8_t* prefix = suffix + spanV * rowStride;
    uint8_t* outRow = prefix + spanV * rowStride;
    // Where each row of the two blocks, the suffix and the prefix lies (a
    // source row is used where it is itself the result).
    const uint8_t** blockRows[2] = {pointers.Data(), pointers.Data() + spanV};
    const uint8_t** suffixRows = pointers.Data() + 2 * spanV;
    const uint8_t** prefixRows = pointers.Data() + 3 * spanV;

    // The column extrema of virtual row q (source row clamped): into
    // `room`, or the source row itself for a one-column span at offset 0.
    // Spans up to 3 read the source row straight, wider ones go through
    // the doubling rows.
    const auto columnExtrema = [&](int64_t q, uint8_t* room) -> const uint8_t* {
        const int64_t y = std::clamp<int64_t>(q, 0, static_cast<int64_t>(b.height) - 1);
        const uint8_t* s = b.src + static_cast<size_t>(b.srcStride) * static_cast<size_t>(y);
        if (spanH == 1 && r.xa == 0) return s;
        if (spanH <= 3) {
            const int64_t last = static_cast<int64_t>(w) - 1;
            const auto one = [&](int64_t x) {
                uint8_t m = s[std::clamp<int64_t>(x + r.xa, 0, last)];
                for (int64_t t = 1; t < static_cast<int64_t>(spanH); ++t) {
                    const uint8_t v = s[std::clamp<int64_t>(x + r.xa + t, 0, last)];
                    m = b.dilate ? std::max(m, v) : std::min(m, v);
                }
                room[x] = m;
            };
            // Columns whose taps all lie inside the row.
            const int64_t lo = std::max<int64_t>(0, -r.xa);
            const int64_t hi = std::min<int64_t>(last, last - static_cast<int64_t>(spanH) + 1 - r.xa);
            for (int64_t x = 0; x < std::min<int64_t>(lo, last + 1); ++x) one(x);
            if (hi >= lo) {
                const uint8_t* a = s + lo + r.xa;
                const auto n = static_cast<size_t>(hi - lo + 1);
                if (spanH == 1)
                    std::memcpy(room + lo, a, n);
                else if (spanH == 2)
                    ext(a, a + 1, room + lo, n);
                else
                    ext3(a, a + 1, a + 2, room + lo, n);
            }
            for (int64_t x = std::max(lo, hi + 1); x <= last; ++x) one(x);
            return room;
        }
        // Spans of 3, then up to three times as wide at each step (two or
        // three spans of the previous width side by side), the last step
        // straight into `room`.
        const size_t start = left + static_cast<size_t>(static_cast<int64_t>(r.xa));
        TripleExtrema(ext3, b.dilate, s, w, left, padLen - 2, levelA);
        uint8_t* cur = levelA;
        uint8_t* next = levelB;
        size_t span = 3;
        while (span < spanH) {
            const size_t wider = std::min(3 * span, spanH), d = wider - span;
            const bool last = wider == spanH;
            const uint8_t* from = last ? cur + start : cur;
            uint8_t* to = last ? room : next;
            const size_t n = last ? w : padLen - wider + 1;
            if (d <= span)
                ext(from, from + d, to, n);
            else
                ext3(from, from + d / 2, from + d, to, n);
            std::swap(cur, next);
            span = wider;
        }
        return room;
    };

    // Output row i: the extrema computed into the row given by `target`
    // (the destination row itself when no value is added).
    const auto dstRow = [&](uint32_t i) {
        return b.dst + static_cast<size_t>(b.dstStride) * (static_cast<size_t>(b.top) + i);
    };
    const auto target = [&](uint32_t i) { return offset ? outRow : dstRow(i); };
    const auto finish = [&](uint32_t i) -> uint32_t {
        if (offset) k.addClamped(outRow, dstRow(i), w, offset);
        return FinishRow(b, progress, i);
    };

    const int64_t q0 = static_cast<int64_t>(b.top) + r.ya;
    if (spanV == 1) {
        for (uint32_t i = 0; i < bandRows; ++i) {
            uint8_t* t = target(i);
            const uint8_t* h = columnExtrema(q0 + i, t);
            if (h != t) std::memcpy(t, h, w);
            if (const uint32_t code = finish(i)) return code;
        }
        return 0;
    }
    if (spanV <= 3) {
        // Windows of 2 or 3 rows: each output row straight from the column
        // extrema of its rows, kept in a ring (one per virtual row).
        const uint8_t** ring = blockRows[0];
        int64_t heldRow[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
        const auto rowOf = [&](int64_t q) {
            const auto slot = static_cast<size_t>(((q % 3) + 3) % 3);
            if (heldRow[slot] != q) {
                ring[slot] = columnExtrema(q, blocks[0] + slot * rowStride);
                heldRow[slot] = q;
            }
            return ring[slot];
        };
        for (uint32_t i = 0; i < bandRows; ++i) {
            const int64_t q = q0 + i;
            const uint8_t* h0 = rowOf(q);
            const uint8_t* h1 = rowOf(q + 1);
            if (spanV == 2)
                ext(h0, h1, target(i), w);
            else
                ext3(h0, h1, rowOf(q + 2), target(i), w);
            if (const uint32_t code = finish(i)) return code;
        }
        return 0;
    }

    // Rows of each slot's block computed so far, and the block it holds.
    size_t done[2] = {0, 0};
    int64_t held[2] = {-1, -1};
    const auto ensure = [&](int64_t block, size_t count) {
        const int slot = static_cast<int>(block & 1);
        if (held[slot] != block) held[slot] = block, done[slot] = 0;
        for (; done[slot] < count; ++done[slot])
            blockRows[slot][done[slot]] =
                columnExtrema(q0 + block * static_cast<int64_t>(spanV) + static_cast<int64_t>(done[slot]),
                              blocks[slot] + done[slot] * rowStride);
        return slot;
    };

    for (int64_t j = 0; j * static_cast<int64_t>(spanV) < bandRows; ++j) {
        const auto first = static_cast<uint32_t>(j * static_cast<int64_t>(spanV));
        const auto rowsOut = static_cast<size_t>(std::min<int64_t>(spanV, bandRows - first));
        const uint8_t** h = blockRows[ensure(j, spanV)];
        // Suffix extrema of the block; the first one is output row `first`.
        suffixRows[spanV - 1] = h[spanV - 1];
        for (size_t i = spanV - 1; i-- > 1;) {
            ext(h[i], suffixRows[i + 1], suffix + i * rowStride, w);
            suffixRows[i] = suffix + i * rowStride;
        }
        ext(h[0], suffixRows[1], target(first), w);
        if (const uint32_t code = finish(first)) return code;
        if (rowsOut < 2) continue;
        // Prefix extrema of the next block, in full when it has output rows
        // of its own.
        const bool nextHasRows = first + spanV < bandRows;
        const uint8_t** n = blockRows[ensure(j + 1, nextHasRows ? spanV : rowsOut - 1)];
        prefixRows[0] = n[0];
        for (size_t i = 1; i + 1 < rowsOut; ++i) {
            ext(prefixRows[i - 1], n[i], prefix + i * rowStride, w);
            prefixRows[i] = prefix + i * rowStride;
        }
        for (size_t i = 1; i < rowsOut; ++i) {
            const auto row = first + static_cast<uint32_t>(i);
            ext(suffixRows[i], prefixRows[i - 1], target(row), w);
            if (const uint32_t code = finish(row)) return code;
        }
    }
    return 0;
}

// The member-by-member path.
uint32_t MorphBandMembers(const GrayRowKernels& k, const Band& b, const std::vector<Member>& members) {
    const px::FilterProgress progress;
    const auto bandRows = static_cast<uint32_t>(b.bottom - b.top);
    const size_t w = b.width;
    if (members.empty()) {
        // A flat element without members: 0 for dilation, 255 for erosion.
        for (uint32_t i = 0; i < bandRows; ++i) {
            std::memset(b.dst + static_cast<size_t>(b.dstStride) * (static_cast<size_t>(b.top) + i), b.dilate ? 0 : 255,
                        w);
            if (const uint32_t code = FinishRow(b, progress, i)) return code;
        }
        return 0;
    }
    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    for (const Member& m : members) {
        minDx = std::min(minDx, m.dx), maxDx = std::max(maxDx, m.dx);
        minDy = std::min(minDy, m.dy), maxDy = std::max(maxDy, m.dy);
    }
    const size_t left = static_cast<size_t>(-minDx), right = static_cast<size_t>(maxDx);
    const size_t padLen = left + w + right;
    const auto ring = static_cast<size_t>(maxDy - minDy + 1);
    PXArray<uint8_t> scratch;
    if (!px::ScratchZeroed(scratch, (static_cast<uint64_t>(ring) + 1) * padLen)) return PX_ERR_OUTOFMEMORY;
    std::vector<int64_t> heldRow;
    try {
        heldRow.assign(ring, -1);
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }
    uint8_t* acc = scratch.Data() + ring * padLen;
    const auto paddedRow = [&](int64_t y) {
        const int64_t q = std::clamp<int64_t>(y, 0, static_cast<int64_t>(b.height) - 1);
        const auto slot = static_cast<size_t>(q % static_cast<int64_t>(ring));
        uint8_t* row = scratch.Data() + slot * padLen;
        if (heldRow[slot] != q) {
            PadRow(b.src + static_cast<size_t>(b.srcStride) * static_cast<size_t>(q), b.width, left, right, row);
            heldRow[slot] = q;
        }
        return row;
    };
    for (uint32_t i = 0; i < bandRows; ++i) {
        const int64_t y = static_cast<int64_t>(b.top) + i;
        std::memset(acc, b.dilate ? 0 : 255, w);
        for (const Member& m : members) {
            const uint8_t* in = paddedRow(y + m.dy) + left + static_cast<size_t>(static_cast<int64_t>(m.dx));
            if (b.dilate)
                k.maxOffset(acc, in, w, m.e);
            else
                k.minOffset(acc, in, w, -m.e);
        }
        std::memcpy(b.dst + static_cast<size_t>(b.dstStride) * static_cast<size_t>(y), acc, w);
        if (const uint32_t code = FinishRow(b, progress, i)) return code;
    }
    return 0;
}

bool GrayArgsValid(const uint8_t* src, uint32_t width, uint32_t height, const int32_t* element, int32_t size,
                   const uint8_t* dst) {
    return src && dst && element && width && height && px::ElementSizeValid(size);
}

uint32_t RunBandGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                     int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, const RECT* band, bool dilate) {
    if (!GrayArgsValid(src, width, height, element, size, dst)) return PX_ERR_BADARG;
    OperationScope scope;
    Band b{src, width, height, srcStride, dst, dstStride, 0, static_cast<int32_t>(height), dilate};
    if (band) {
        b.top = std::max<int32_t>(0, band->top);
        b.bottom = static_cast<int32_t>(std::min<int64_t>(height, band->bottom));
    }
    if (b.bottom <= b.top) return 0;
    const bool flat = (flags & px::kMorphoGrayFlat) != 0;
    const GrayRowKernels& k = px::PickGrayRowKernels();
    const RectShape r = FindRect(element, size, flat, width, height);
    if (r.rect) return MorphBandRect(k, b, r);
    try {
        return MorphBandMembers(k, b, GrayMembers(element, size, flat, width, height));
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }
}

}  // namespace

namespace px {

void MorphRowsGraySweep(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, const int32_t* element,
                        int32_t size, uint8_t* dst, uint32_t dstStride, uint32_t flags, bool dilate, const RECT& band) {
    const bool flat = (flags & kMorphoGrayFlat) != 0;
    const int64_t h = size / 2;
    const int64_t maxX = static_cast<int64_t>(width) - 1, maxY = static_cast<int64_t>(height) - 1;
    for (int64_t y = band.top; y < band.bottom; ++y) {
        for (int64_t x = 0; x < static_cast<int64_t>(width); ++x) {
            int64_t r = dilate ? 0 : 255;
            bool stop = false;
            for (int64_t j = 0; j < size && !stop; ++j) {
                const uint8_t* s =
                    src + static_cast<size_t>(srcStride) * static_cast<size_t>(std::clamp(y + j - h, int64_t{0}, maxY));
                const int32_t* e = element + static_cast<size_t>(j) * static_cast<size_t>(size);
                for (int64_t i = 0; i < size; ++i) {
                    if (flat && e[i] == 0) continue;
                    const int64_t v = s[std::clamp(x + i - h, int64_t{0}, maxX)];
                    const int64_t c = flat ? v : (dilate ? v + e[i] : v - e[i]);
                    if (dilate && c > r) r = c;
                    if (!dilate && c < r) r = c;
                    if (dilate && r >= 255) {
                        r = 255;
                        stop = true;
                        break;
                    }
                    if (!dilate && r <= 0) {
                        r = 0;
                        stop = true;
                        break;
                    }
                }
            }
            dst[static_cast<size_t>(dstStride) * static_cast<size_t>(y) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(r);
        }
    }
}

}  // namespace px

bool CPXImgMorphoUtils::MorphGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                  const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                  uint32_t flags, bool dilate) {
    OperationScope scope;
    error = 0;
    if (!GrayArgsValid(src, width, height, element, size, dst)) return Fail(PX_ERR_BADARG);
    if (!px::WouldUseBands(flags, height)) {
        return dilate ? DilateRowsGray(src, width, height, srcStride, element, size, dst, dstStride, flags, nullptr)
                      : ErodeRowsGray(src, width, height, srcStride, element, size, dst, dstStride, flags, nullptr);
    }
    const RECT whole{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    error = px::RunJobsOnBands<morphoBaseParams>(whole, false, &ThreadProcGray,
                                                 [&](morphoBaseParams& job, const RECT& band) {
                                                     job.src = src;
                                                     job.width = width;
                                                     job.height = height;
                                                     job.srcStride = srcStride;
                                                     job.dst = dst;
                                                     job.dstStride = dstStride;
                                                     job.element = element;
                                                     job.elemW = size;
                                                     job.elemH = size;
                                                     job.flags = flags;
                                                     job.band = &band;
                                                     job.operation = dilate ? 1 : 0;
                                                 });
    return error == 0;
}

bool CPXImgMorphoUtils::DilateGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                   const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                   uint32_t flags) {
    return MorphGray(src, width, height, srcStride, element, size, dst, dstStride, flags, true);
}

bool CPXImgMorphoUtils::ErodeGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                  const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                  uint32_t flags) {
    return MorphGray(src, width, height, srcStride, element, size, dst, dstStride, flags, false);
}

bool CPXImgMorphoUtils::DilateRowsGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                       const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                       uint32_t flags, const RECT* band) {
    error = RunBandGray(src, width, height, srcStride, element, size, dst, dstStride, flags, band, true);
    return error == 0;
}

bool CPXImgMorphoUtils::ErodeRowsGray(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                      const int32_t* element, int32_t size, uint8_t* dst, uint32_t dstStride,
                                      uint32_t flags, const RECT* band) {
    error = RunBandGray(src, width, height, srcStride, element, size, dst, dstStride, flags, band, false);
    return error == 0;
}

void WINAPI CPXImgMorphoUtils::ThreadProcGray(CPXThreadData* data) {
    px::RunJobBody<morphoBaseParams>(data, [](morphoBaseParams& job) {
        CPXImgMorphoUtils m;
        if (job.operation)
            m.DilateRowsGray(job.src, job.width, job.height, job.srcStride, job.element, job.elemW, job.dst,
                             job.dstStride, job.flags, job.band);
        else
            m.ErodeRowsGray(job.src, job.width, job.height, job.srcStride, job.element, job.elemW, job.dst,
                            job.dstStride, job.flags, job.band);
        return m.error;
    });
}
