/*
 * Fills the masked pixels of an image by marching a front from the hole's edge inwards, after
 * copying the whole source to the destination. FastMarchingInpaint builds a framed state plane (0
 * known, 1 queued, 2 hole), derives the band of known pixels touching the hole and queues it at
 * distance 0. March then pops the nearest pixel, and ArrivalDistance gives each unreached
 * neighbour its distance from SolveEikonal. An estimator supplies the samples from pixels already
 * known or filled, so the visiting order shapes the result. For Telea's estimate, MarchOuterRing
 * must first write the distances outside the hole, because that estimator reads them.
 */
#include "colour/inpaint/fast_marching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/inpaint/inpaint_estimators.h"
#include "core/thread_state.h"
#include "filters/morphology/morpho_utils.h"
#include "px6/px6_errors.h"

namespace px {

// The count becomes the limit on entries held at once, so the plane passed here must cover every
// pixel that may later wait in the queue, not just the first ones pushed.
bool NarrowBand::Init(const CPXImgBuf<unsigned char>& plane) {
    size_t count = 0;
    for (uint32_t y = 0; y < plane.height; ++y) {
        const uint8_t* row = plane.ConstRow(y);
        for (uint32_t x = 0; x < plane.width; ++x) count += row[x] != 0;
    }
    heap_.clear();
    pushes_ = 0;
    capacity_ = count;
    if (!count) return false;
    try {
        // With the room reserved here and Push refusing to go past the capacity, later pushes do
        // not reallocate.
        heap_.reserve(count);
    } catch (...) {
        return false;
    }
    return true;
}

// Adds to whatever is queued and relies on an earlier Init for the capacity; the plane may differ
// from the one counted there, as with the outer queue.
bool NarrowBand::AddNonZero(const CPXImgBuf<unsigned char>& plane) {
    for (uint32_t y = 0; y < plane.height; ++y) {
        const uint8_t* row = plane.ConstRow(y);
        for (uint32_t x = 0; x < plane.width; ++x)
            if (row[x] && !Push(static_cast<int32_t>(y), static_cast<int32_t>(x), 0.0f)) return false;
    }
    return true;
}

bool NarrowBand::Push(int32_t row, int32_t column, float distance) {
    if (heap_.size() >= capacity_) return false;
    // The running push number breaks ties between equal distances, which keeps the visiting order,
    // and so the filled values, repeatable.
    heap_.push_back(Entry{distance, pushes_++, row, column});
    std::push_heap(heap_.begin(), heap_.end(), After);
    return true;
}

bool NarrowBand::Pop(int32_t* row, int32_t* column) {
    if (heap_.empty()) return false;
    // After ranks larger distances lower, so the heap's top is the nearest pixel; pop_heap moves
    // it to the back, where it is read before being removed.
    std::pop_heap(heap_.begin(), heap_.end(), After);
    *row = heap_.back().row;
    *column = heap_.back().column;
    heap_.pop_back();
    return true;
}

float SolveEikonal(int32_t row1, int32_t column1, int32_t row2, int32_t column2,
                   const CPXImgBuf<unsigned char>& state, const CPXImgBuf<float>& distance) {
    const double a = distance.GetSample(static_cast<uint32_t>(column1), static_cast<uint32_t>(row1), 0);
    const double b = distance.GetSample(static_cast<uint32_t>(column2), static_cast<uint32_t>(row2), 0);
    const double m = std::min(a, b);
    // States 0, 1 and 3 all count as known: a queued pixel already has its distance.
    const bool firstKnown = state.GetSample(static_cast<uint32_t>(column1), static_cast<uint32_t>(row1), 0) != 2;
    const bool secondKnown = state.GetSample(static_cast<uint32_t>(column2), static_cast<uint32_t>(row2), 0) != 2;
    if (firstKnown && secondKnown) {
        // When the two distances differ by 1 or more the front arrives from the nearer side alone.
        // For 0 and 1,000,000 (a frame pixel) the result is 1.
        if (std::fabs(a - b) >= 1.0) return static_cast<float>(1.0 + m);
        // The larger root of (t - a)^2 + (t - b)^2 = 1. For a = b = 0 it is sqrt(2) / 2, about
        // 0.707; for 0 and 0.5 about 0.911.
        return static_cast<float>((a + b + std::sqrt(2.0 - (a - b) * (a - b))) * 0.5);
    }
    if (firstKnown) return static_cast<float>(1.0 + a);
    if (secondKnown) return static_cast<float>(1.0 + b);
    return static_cast<float>(1.0 + m);
}

namespace {

using Plane8 = CPXImgBuf<unsigned char>;
using PlaneF = CPXImgBuf<float>;

// Initial distance of every plane cell. A pair with neither side reached yields 1,000,001, which
// loses the minimum in ArrivalDistance to any pair with a reached side.
constexpr float kFar = 1000000.0f;

// The smallest arrival distance over the four (vertical, horizontal)
// neighbour pairs of (i, j).
float ArrivalDistance(int32_t i, int32_t j, const Plane8& state, const PlaneF& distance) {
    // Each neighbour takes part in two pairs. With the upper and left ones at 0 and the others
    // unreached, the pairs give 0.707, 1,000,001, 1 and 1, so the result is 0.707.
    const float d1 = SolveEikonal(i - 1, j, i, j - 1, state, distance);
    const float d2 = SolveEikonal(i + 1, j, i, j + 1, state, distance);
    const float d3 = SolveEikonal(i - 1, j, i, j + 1, state, distance);
    const float d4 = SolveEikonal(i + 1, j, i, j - 1, state, distance);
    return std::min(std::min(d1, d2), std::min(d3, d4));
}

// plane = max(plane - other, 0), two 8-bit planes of one size.
void SubtractClamped(Plane8& plane, const Plane8& other) {
    for (uint32_t y = 0; y < plane.height; ++y) {
        uint8_t* p = plane.Row(y);
        const uint8_t* o = other.ConstRow(y);
        for (uint32_t x = 0; x < plane.width; ++x) p[x] = p[x] > o[x] ? static_cast<uint8_t>(p[x] - o[x]) : 0;
    }
}

// Dilating a hole at the image's edge spills into the frame, which has no image pixel behind it;
// clearing keeps those cells out of the queues.
void ClearFrame(Plane8& plane) {
    std::memset(plane.Row(0), 0, plane.width);
    std::memset(plane.Row(plane.height - 1), 0, plane.width);
    for (uint32_t y = 0; y < plane.height; ++y) plane.Row(y)[0] = plane.Row(y)[plane.width - 1] = 0;
}

// The order up, left, down, right decides which of several equally distant neighbours is queued,
// and later visited, first.
const int32_t kNeighbours[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The march outwards from the band through the known pixels of the ring:
// their distances from the band, stored negated.
void MarchOuterRing(Plane8& ring, PlaneF& distance, NarrowBand& queue) {
    const auto rows = static_cast<int32_t>(ring.height), columns = static_cast<int32_t>(ring.width);
    int32_t i, j;
    while (queue.Pop(&i, &j)) {
        // 3 marks a cell taken from the queue, so the final pass can tell marched cells from the
        // rest.
        ring.Row(static_cast<uint32_t>(i))[j] = 3;
        for (const auto& n : kNeighbours) {
            const int32_t ni = i + n[0], nj = j + n[1];
            if (ni < 0 || nj < 0 || ni >= rows || nj >= columns) continue;
            uint8_t& s = ring.Row(static_cast<uint32_t>(ni))[nj];
            if (s != 2) continue;
            // Ring cells lie inside the frame, so their neighbours exist.
            const float d = ArrivalDistance(ni, nj, ring, distance);
            distance.Row(static_cast<uint32_t>(ni))[nj] = d;
            // Leaving state 2 at once means a cell is queued only once; its distance is not
            // revised when another neighbour is popped later.
            s = 1;
            queue.Push(ni, nj, d);
        }
    }
    // The sign is changed only after the march, since ArrivalDistance needs distances that grow
    // outwards. Cells that were not reached keep their initial distance.
    for (uint32_t y = 0; y < ring.height; ++y) {
        uint8_t* r = ring.Row(y);
        float* d = distance.Row(y);
        for (uint32_t x = 0; x < ring.width; ++x)
            if (r[x] == 3) {
                r[x] = 0;
                d[x] = -d[x];
            }
    }
}

// The march itself: pixels taken by distance, their hole neighbours given
// their distance and estimate, then queued.
template <typename T, typename Estimate>
void March(NarrowBand& queue, Plane8& state, PlaneF& distance, CPXImgBufBase<T>& dst, int32_t radius,
           bool keepFourth, Estimate estimate) {
    const auto rows = static_cast<int32_t>(state.height), columns = static_cast<int32_t>(state.width);
    // The field points into the live planes and the destination, so each estimate sees the pixels
    // filled before it.
    inpaint::Field<T> field{state.ConstData(), state.stride, distance.ConstData(), distance.stride,
                            dst.Data(), dst.stride, dst.channels,
                            static_cast<int32_t>(dst.width), static_cast<int32_t>(dst.height), radius};
    int32_t i, j;
    while (queue.Pop(&i, &j)) {
        state.Row(static_cast<uint32_t>(i))[j] = 0;
        for (const auto& n : kNeighbours) {
            const int32_t ni = i + n[0], nj = j + n[1];
            // Frame cells are skipped; a pixel that passes has all four neighbours in the plane
            // and a matching image pixel.
            if (ni < 1 || nj < 1 || ni > rows - 2 || nj > columns - 2) continue;
            uint8_t& s = state.Row(static_cast<uint32_t>(ni))[nj];
            if (s != 2) continue;
            const float d = ArrivalDistance(ni, nj, state, distance);
            // Stored before the estimate, because Telea's estimator reads the distance of the
            // pixel being filled.
            distance.Row(static_cast<uint32_t>(ni))[nj] = d;
            // Plane positions are one row and one column ahead of the image: plane (1, 1) is image
            // pixel (0, 0).
            T* px = dst.Row(static_cast<uint32_t>(ni - 1)) + static_cast<size_t>(nj - 1) * dst.channels;
            for (uint32_t c = 0; c < dst.channels; ++c) {
                if (c == 3 && keepFourth) continue;
                px[c] = inpaint::StoreEstimate<T>(estimate(field, ni, nj, c));
            }
            // Set only after all channels are estimated. While the state is 2 the estimators leave
            // the pixel itself out; otherwise its stale sample would count, and Telea's weight
            // would divide by a zero length.
            s = 1;
            // The result can be ignored: the capacity counts band and hole pixels together, and
            // each is queued at most once.
            queue.Push(ni, nj, d);
        }
    }
}

bool NewPlane8(Plane8& p, uint32_t w, uint32_t h) {
    if (!p.Allocate(w, h, 1) || !p.Data()) return false;
    std::memset(p.Data(), 0, static_cast<size_t>(p.stride) * h);
    return true;
}

}  // namespace

template <typename T>
bool FastMarchingInpaint(const CPXImgBufBase<T>& source, const CPXImgBufBase<unsigned char>& mask,
                         CPXImgBufBase<T>& destination, int32_t radius, uint32_t flags, uint32_t& error) {
    const auto fail = [&](uint32_t code) {
        error = code;
        return false;
    };
    OperationScope scope;
    const uint32_t w = source.width, h = source.height, ch = source.channels;
    if (mask.width != w || mask.height != h || destination.width != w || destination.height != h ||
        destination.channels != ch || mask.channels != 1 || (ch != 1 && ch != 3 && ch != 4))
        return fail(PX_ERR_BADARG);
    // The estimators read one more row and column beside every neighbour.
    if (w < 2 || h < 2 || !source.ConstData() || !mask.ConstData() || !destination.Data()) return fail(PX_ERR_BADARG);
    // Leaves room for the two frame rows and columns within int32_t, the type the marches use for
    // positions.
    if (w > 0x7FFFFFF0u || h > 0x7FFFFFF0u) return fail(PX_ERR_BADARG);
    // Held to 1 to 100, with zero and negative values becoming 1; this also bounds the square
    // kernel below to 201 x 201.
    radius = radius < 2 ? 1 : (radius >= 100 ? 100 : radius);
    // The cross reaches only the four direct neighbours, the same ones the march steps through.
    const int32_t cross[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};

    const uint32_t pw = w + 2, ph = h + 2;
    Plane8 state, band;
    PlaneF distance;
    if (!NewPlane8(state, pw, ph) || !NewPlane8(band, pw, ph) || !distance.Allocate(pw, ph, 1) || !distance.Data())
        return fail(PX_ERR_OUTOFMEMORY);

    // Copied row by row since the strides may differ. The march later overwrites only hole pixels,
    // so the known ones keep their source values.
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(destination.Row(y), source.ConstRow(y), static_cast<size_t>(w) * ch * sizeof(T));
    size_t holes = 0;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* m = mask.ConstRow(y);
        uint8_t* s = state.Row(y + 1) + 1;
        for (uint32_t x = 0; x < w; ++x)
            if (m[x]) {
                // Any non-zero mask value marks a hole. The value 2 also makes the subtractions
                // below exact: 2 - 2 clears a cell and 2 - 0 keeps it at 2.
                s[x] = 2;
                ++holes;
            }
    }
    // Nothing to fill: the copy is the result. Everything to fill: there is
    // nothing to fill from.
    if (holes == 0) return true;
    if (holes == static_cast<size_t>(w) * h) return fail(PX_ERR_BADARG);
    std::fill(distance.Data(), distance.Data() + static_cast<size_t>(distance.stride) * ph, kFar);

    CPXImgMorphoUtils morpho;
    if (!morpho.DilateGrayImage(state, cross, 3, band, 1)) return fail(morpho.error ? morpho.error : PX_ERR_BADARG);
    NarrowBand queue;
    // Must precede the subtraction: the dilated plane still holds the hole, so the capacity covers
    // it too. One hole pixel away from the edge counts 5 cells, 4 of the band and the hole itself.
    if (!queue.Init(band)) return fail(PX_ERR_OUTOFMEMORY);
    SubtractClamped(band, state);
    ClearFrame(band);
    if (!queue.AddNonZero(band)) return fail(PX_ERR_OUTOFMEMORY);
    for (uint32_t y = 0; y < ph; ++y) {
        const uint8_t* b = band.ConstRow(y);
        float* d = distance.Row(y);
        // The band is the front's starting line; the frame and the holes keep the far distance.
        for (uint32_t x = 0; x < pw; ++x)
            if (b[x]) d[x] = 0.0f;
    }

    const bool keepFourth = flags & 2;
    // Only Telea's estimator reads distances outside the hole, so the Navier-Stokes branch skips
    // the ring.
    if (flags & 1) {
        Plane8 ring;
        std::vector<int32_t> square;
        try {
            // A square of side 2 * radius + 1 covers every known pixel that an estimate can reach
            // from a hole.
            square.assign(static_cast<size_t>(2 * radius + 1) * (2 * radius + 1), 1);
        } catch (...) {
            return fail(PX_ERR_OUTOFMEMORY);
        }
        if (!NewPlane8(ring, pw, ph)) return fail(PX_ERR_OUTOFMEMORY);
        if (!morpho.DilateGrayImage(state, square.data(), 2 * radius + 1, ring, 1))
            return fail(morpho.error ? morpho.error : PX_ERR_BADARG);
        SubtractClamped(ring, state);
        NarrowBand outer;
        // Counted while the ring still includes the band, so there is room for both; only the band
        // is queued as the start.
        if (!outer.Init(ring) || !outer.AddNonZero(band)) return fail(PX_ERR_OUTOFMEMORY);
        // Band cells drop to 0 and so count as known at distance 0, while the remaining ring cells
        // stay at 2, waiting to be reached.
        SubtractClamped(ring, band);
        ClearFrame(ring);
        // Gives the outside negative distances, so the field rises steadily from outside through 0
        // at the band into the hole, which the gradient in Telea's estimate depends on.
        MarchOuterRing(ring, distance, outer);
        March<T>(queue, state, distance, destination, radius, keepFourth,
                 [](const inpaint::Field<T>& f, int32_t i, int32_t j, uint32_t c) {
                     return inpaint::TeleaEstimate(f, i, j, c);
                 });
    } else {
        March<T>(queue, state, distance, destination, radius, keepFourth,
                 [](const inpaint::Field<T>& f, int32_t i, int32_t j, uint32_t c) {
                     return inpaint::NavierStokesEstimate(f, i, j, c);
                 });
    }
    error = 0;
    return true;
}

// The template's body is in this source file, so other sources can link only against the sample
// types instantiated here.
template bool FastMarchingInpaint<unsigned char>(const CPXImgBufBase<unsigned char>&,
                                                 const CPXImgBufBase<unsigned char>&, CPXImgBufBase<unsigned char>&,
                                                 int32_t, uint32_t, uint32_t&);
template bool FastMarchingInpaint<unsigned short>(const CPXImgBufBase<unsigned short>&,
                                                  const CPXImgBufBase<unsigned char>&, CPXImgBufBase<unsigned short>&,
                                                  int32_t, uint32_t, uint32_t&);
template bool FastMarchingInpaint<float>(const CPXImgBufBase<float>&, const CPXImgBufBase<unsigned char>&,
                                         CPXImgBufBase<float>&, int32_t, uint32_t, uint32_t&);
template bool FastMarchingInpaint<double>(const CPXImgBufBase<double>&, const CPXImgBufBase<unsigned char>&,
                                          CPXImgBufBase<double>&, int32_t, uint32_t, uint32_t&);

}  // namespace px
