// The double median on an ordered map along a serpentine path.
#include "filters/median/median_double.h"

#include <cstdint>
#include <map>

#include "core/banding.h"
#include "filters/filter_frame.h"
#include "filters/median/channel_median.h"
#include "px6/px6_errors.h"

namespace {

// A total order on doubles: every NaN above every number and equal to the
// other NaNs, so that a NaN sample cannot break the map's ordering.
struct SampleLess {
    // std::map needs a strict weak ordering. Plain a < b is false both ways for a NaN, which would
    // make it equivalent to every number at once.
    bool operator()(double a, double b) const {
        if (a != a) return false;
        if (b != b) return true;
        return a < b;
    }
};

// The window's values with their counts and the median standing in it. A
// value whose count falls to 0 leaves the map, except the median's own
// entry, which stays (count 0) until the median moves on.
class RunningMap {
public:
    // rank counts from 1 and must not exceed the number of values held, or the walks would run off
    // the end of the map.
    explicit RunningMap(uint64_t rank) : rank_(rank) {}

    // Until Start has run there is no median to compare with, so below_ is left alone. A value
    // equal to the median changes only its count. Inserting into a map leaves median_ valid.
    void Add(double v) {
        auto it = counts_.try_emplace(v, 0).first;
        ++it->second;
        if (started_ && less_(v, median_->first)) ++below_;
    }

    // Call only after Start, because median_ is read here. Several removals and additions may come
    // before the next Median call: below_ stays exact for the entry median_ stands on, even if
    // that is no longer the median.
    void Remove(double v) {
        auto it = counts_.find(v);
        if (it == counts_.end()) return;
        --it->second;
        if (less_(v, median_->first)) --below_;
        if (it->second == 0 && it != median_) counts_.erase(it);
    }

    // The first median: the walk up the map to the value at which the
    // running count reaches the rank.
    void Start() {
        // With values 1, 1, 4, 7, 9 and rank 3 the walk passes both 1s, which makes below_ 2, and
        // stops at 4, since 2 + 1 reaches 3.
        below_ = 0;
        median_ = counts_.begin();
        while (below_ + median_->second < rank_) below_ += (median_++)->second;
        started_ = true;
    }

    // Moves the median until fewer than rank values lie below it and at
    // least rank up to and including it.
    double Median() {
        // below_ is at least 1 here, so an entry before median_ exists. Stepping back subtracts
        // the count of the entry arrived at, and the old entry is erased only once the iterator
        // has left it.
        while (below_ >= rank_) {
            auto old = median_--;
            below_ -= median_->second;
            if (old->second == 0) counts_.erase(old);
        }
        // Stepping forward adds the count of the entry left behind. As below_ is now under rank_,
        // an entry with count 0 cannot end this loop, so the value returned is one the window
        // really holds.
        while (below_ + median_->second < rank_) {
            auto old = median_++;
            below_ += old->second;
            if (old->second == 0) counts_.erase(old);
        }
        return median_->first;
    }

private:
    std::map<double, uint64_t, SampleLess> counts_;
    std::map<double, uint64_t, SampleLess>::iterator median_;
    uint64_t rank_;
    uint64_t below_ = 0;
    bool started_ = false;
    SampleLess less_;
};

}  // namespace

// Gives each selected channel one window, filled once and then only updated along the path. Rows
// outside the band are read but not written, so separate bands give the same medians as a single
// run. src and dst must not overlap: a sample leaving the window is read from src again and must
// still have the value that was added.
bool MedianFilterPlanes(const double* src, uint32_t width, uint32_t height, double* dst, uint32_t channels,
                        uint32_t srcStride, uint32_t dstStride, uint32_t k, int32_t /*threshold*/,
                        double /*amount*/, uint32_t flags, const RECT* band, uint32_t* error) {
    uint32_t dummy = 0;
    uint32_t& code = error ? *error : dummy;
    code = 0;
    if (!src || !dst || !width || !height) {
        code = PX_ERR_BADARG;
        return false;
    }
    k = px::OddWindow(k);
    if (k > px::kMaxMedianWindow) {
        code = PX_ERR_OUTOFMEMORY;
        return false;
    }
    int64_t top = 0, bottom = height;
    // Only top and bottom count, clipped to the image. A band with no rows left succeeds without
    // writing.
    if (band) {
        top = band->top < 0 ? 0 : band->top;
        bottom = band->bottom > static_cast<int64_t>(height) ? height : band->bottom;
    }
    if (top >= bottom) return true;
    const int64_t h = k / 2, lastX = int64_t{width} - 1, lastY = int64_t{height} - 1;
    // Counted from 1: k = 3 gives 9 / 2 + 1 = 5, the fifth of nine values.
    const uint64_t rank = uint64_t{k} * k / 2 + 1;

    for (uint32_t c = 0; c < channels && c < px::kMaxFilterChannels; ++c) {
        if (!px::ChannelSelected(flags, c)) continue;
        auto at = [&](int64_t x, int64_t y) {
            x = px::ClampIndex(x, lastX);
            y = px::ClampIndex(y, lastY);
            return src[static_cast<size_t>(y) * srcStride + static_cast<size_t>(x) * channels + c];
        };
        auto put = [&](int64_t x, int64_t y, double v) {
            dst[static_cast<size_t>(y) * dstStride + static_cast<size_t>(x) * channels + c] = v;
        };
        RunningMap window(rank);
        // Edge samples are added as often as they are repeated, so the window holds k * k values;
        // later steps exchange values one for one and keep that total.
        for (int64_t dy = -h; dy <= h; ++dy)
            for (int64_t dx = -h; dx <= h; ++dx) window.Add(at(dx, top + dy));
        window.Start();
        int64_t x = 0, y = top, dir = 1;
        put(x, y, window.Median());
        for (;;) {
            const int64_t next = x + dir;
            if (next >= 0 && next <= lastX) {
                // The trailing column leaves and the one beyond the leading edge enters. From x =
                // 4 with h = 1, moving right drops column 3 and takes 6; moving left drops 5 and
                // takes 2.
                const int64_t gone = x - dir * h, in = next + dir * h;
                for (int64_t dy = -h; dy <= h; ++dy) {
                    const double a = at(gone, y + dy), b = at(in, y + dy);
                    // Equal samples would cancel out, so two map searches are saved. A NaN never
                    // equals itself and goes through both calls, which keeps the counts right as
                    // well.
                    if (a == b) continue;
                    window.Remove(a);
                    window.Add(b);
                }
                x = next;
            } else {
                if (y + 1 >= bottom) break;
                // x stays put at the row's end, so going down costs k exchanges like a step
                // sideways, and turning round avoids refilling the window at the other side.
                for (int64_t dx = -h; dx <= h; ++dx) {
                    const double a = at(x + dx, y - h), b = at(x + dx, y + 1 + h);
                    if (a == b) continue;
                    window.Remove(a);
                    window.Add(b);
                }
                ++y;
                dir = -dir;
            }
            put(x, y, window.Median());
        }
    }
    return true;
}

// The bool result is dropped because the code already tells success, as 0, from failure.
void WINAPI MedianFilterDoubleThreadProc(CPXThreadData* data) {
    px::RunJobBody<doubleMedianFilterStruct>(data, [](doubleMedianFilterStruct& job) {
        uint32_t code = 0;
        MedianFilterPlanes(job.src, job.width, job.height, job.dst, job.channels, job.srcStride, job.dstStride,
                           job.k, 0, job.amount, job.flags, job.band, &code);
        return code;
    });
}

// The window limit is not tested here but in MedianFilterPlanes, so with bands it is each job that
// reports it.
bool MedianFilterDouble(const double* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                        double* dst, uint32_t dstStride, uint32_t k, double threshold, double amount, uint32_t flags,
                        OperationStatus& st) {
    st.error = 0;
    if (!src || !dst || !width || !height) return px::SetError(st, PX_ERR_BADARG);
    constexpr uint32_t kLongMax = 0x7FFFFFFFu;
    // RECT edges are signed 32-bit values, so a larger width or height takes the undivided call
    // below.
    if (width <= kLongMax && height <= kLongMax && px::WouldUseBands(flags, height)) {
        const RECT area = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        return px::SetError(st, px::RunJobsOnBands<doubleMedianFilterStruct>(
                                    area, false, &MedianFilterDoubleThreadProc,
                                    [&](doubleMedianFilterStruct& job, const RECT& band) {
                                        job.src = src;
                                        job.width = width;
                                        job.height = height;
                                        job.channels = channels;
                                        job.srcStride = srcStride;
                                        job.dst = dst;
                                        job.dstStride = dstStride;
                                        job.k = k;
                                        job.threshold = threshold;
                                        job.amount = amount;
                                        job.flags = flags;
                                        // The job keeps a pointer and not a copy, so the rectangle
                                        // must outlive the job.
                                        job.band = &band;
                                    }));
    }
    uint32_t code = 0;
    MedianFilterPlanes(src, width, height, dst, channels, srcStride, dstStride, k, 0, amount, flags, nullptr, &code);
    return px::SetError(st, code);
}
