/*
 * Resamples 8-bit, 1-bit or palette images by separable convolution. A kernel and its support are
 * chosen by kind, BuildContributions turns them into normalised weight lists, and CPXFilterResize
 * applies the lists horizontally into a byte tile and then vertically into the destination. Resize
 * validates, builds the row lists and calls Setup before RunBanded starts ResizeColumns on ranges
 * of columns. The bands share the fields and row lists read-only and keep their tiles and column
 * lists local. CPXImgFilterResizeT adapts this to image views.
 */
#include "geometry/resize/filter_resize.h"

#include <algorithm>
#include <cmath>

#include "core/banding.h"
#include "core/progress.h"
#include "geometry/resize/resize_rows.h"

namespace px {

// ---- the kernels ----

namespace {
constexpr double kPi = 3.14159265358979323846;

// The value at 0 is the limit of sin(px) / px; without the test it would be 0 / 0.
inline double Sinc(double x) {
    const double px = kPi * x;
    return px == 0.0 ? 1.0 : std::sin(px) / px;
}
}  // namespace

double BoxFilter(double x) { return x > -0.5 && x <= 0.5 ? 1.0 : 0.0; }

double TriangleFilter(double x) {
    const double a = std::fabs(x);
    return a < 1.0 ? 1.0 - a : 0.0;
}

// Has no cutoff of its own and relies on the support of 1 to bound it; at that edge it is still
// 0.54 - 0.46 = 0.08.
double HammingFilter(double x) { return 0.54 + 0.46 * std::cos(kPi * x); }

// The constant factor cancels when the weights are divided by their sum. The tail is cut by the
// support of 1.25, not by the function.
double GaussianFilter(double x) { return std::exp(-2.0 * x * x) * std::sqrt(0.6366197723675814); }

// The two pieces meet at 0.5 with the value 0.5, and the outer one falls to 0 at 1.5.
double QuadraticFilter(double x) {
    const double a = std::fabs(x);
    if (a < 0.5) return 0.75 - a * a;
    if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
    return 0.0;
}

// Worth 2/3 at 0 and 1/6 at 1, so it smooths even at unchanged size, where a pixel gets weights
// 1/6, 2/3, 1/6.
double BSplineFilter(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
    if (a < 2.0) return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
    return 0.0;
}

// Is 1 at 0 and 0 at distance 1, so a destination that falls exactly on a source sample reproduces
// it.
double HermiteFilter(double x) {
    const double a = std::fabs(x);
    return a < 1.0 ? 2.0 * a * a * a - 3.0 * a * a + 1.0 : 0.0;
}

double Lanczos3Filter(double x) {
    if (x == 0.0) return 1.0;
    const double a = std::fabs(x);
    return a < 3.0 ? Sinc(a) * Sinc(a / 3.0) : 0.0;
}

// Both pieces give 1/18 at distance 1. Beyond it the weights turn negative, about -0.035 at 1.5,
// which is why sums can leave the byte range.
double MitchellFilter(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return (7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0;
    if (a < 2.0) return (-(7.0 / 3.0) * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0;
    return 0.0;
}

// Unbounded; the support of 4 in the table is what ends it.
double SincFilter(double x) { return Sinc(x); }

double HanningFilter(double x) { return 0.5 + 0.5 * std::cos(kPi * x); }

// Passes through the samples (1 at 0, 0 at 1 and 2) and is negative between 1 and 2, -0.0625 at
// 1.5.
double CatmullRomFilter(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return 0.5 * ((3.0 * a - 5.0) * a * a + 2.0);
    if (a < 2.0) return 0.5 * (((5.0 - a) * a - 8.0) * a + 4.0);
    return 0.0;
}

uint32_t SelectResizeFilter(ResizeKernel* kernel, double* support, uint32_t kind) {
    struct Entry {
        ResizeKernel kernel;
        double support;
    };
    // The position in the table is the kind, so entries must keep the order of ResizeFilterKind.
    // Kinds 5 and 7 share one kernel, as do 6 and 11.
    static const Entry kTable[14] = {
        {BoxFilter, 0.5},      {TriangleFilter, 1.0}, {HammingFilter, 1.0},  {GaussianFilter, 1.25},
        {QuadraticFilter, 1.5}, {BSplineFilter, 2.0},  {HermiteFilter, 1.0},  {BSplineFilter, 2.0},
        {Lanczos3Filter, 3.0}, {MitchellFilter, 2.0}, {SincFilter, 4.0},     {HermiteFilter, 1.0},
        {HanningFilter, 1.0},  {CatmullRomFilter, 2.0},
    };
    if (kind > 13) return PX_ERR_BADARG;
    *kernel = kTable[kind].kernel;
    *support = kTable[kind].support;
    return 0;
}

// Rounds the support up to a whole number: 0.5 gives 1, 1.25 gives 2 and 3.0 stays 3.
int32_t LeastFilterSize(double support) { return static_cast<int32_t>(support + 0.999999999); }

// ---- contribution lists ----

void BuildContributions(ResizeContributionList& list, uint32_t i, double scale, double support, ResizeKernel kernel,
                        uint32_t srcLength, uint32_t channels) {
    // Worked example: 8 samples to 4 with the triangle has scale 0.5, so index 1 has centre 2 and
    // width 2 and covers sources 0 to 4. With f = 2 the weights are 0, 0.25, 0.5, 0.25 and 0,
    // already summing to 1.
    const double centre = i / scale;
    const bool shrink = scale < 1.0;
    const double width = shrink ? support / scale : support;
    const double f = 1.0 / scale;
    // Both ends are inclusive, hence the + 1 in the size below. The smallest support, 0.5, still
    // spans a length of 1, so the range holds a whole number and the list has an entry for
    // RoundedSum to start from.
    const auto lo = static_cast<int64_t>(std::ceil(centre - width));
    const auto hi = static_cast<int64_t>(std::floor(centre + width));
    const auto n = static_cast<int64_t>(srcLength);
    list.count = 0;
    list.items.resize(static_cast<size_t>(hi - lo + 1));
    double sum = 0.0;
    for (int64_t j = lo; j <= hi; ++j) {
        const double d = centre - static_cast<double>(j);
        const double weight = shrink ? kernel(d / f) / f : kernel(d);
        // One reflection at the edges, then kept inside lines shorter than
        // the kernel's reach.
        int64_t r = j < 0 ? -j : (j >= n ? 2 * n - j - 1 : j);
        // With n = 2, j = -3 reflects to 3 and is clamped to 1. An index may thus occur several
        // times in a list; the entries stay separate and their weights add up.
        r = std::clamp<int64_t>(r, 0, n - 1);
        ResizeContribution& c = list.items[static_cast<size_t>(list.count++)];
        c.index = static_cast<int32_t>(r);
        c.offset = static_cast<int32_t>(r * channels);
        c.weight = weight;
        // Bits run from the high end of a byte: pixel 10 is byte 1, mask 0x20.
        c.bitMask = 0x80u >> (r & 7);
        c.byteIndex = static_cast<int32_t>(r >> 3);
        sum += weight;
    }
    // Dividing by the sum keeps brightness level whatever the kernel's own scale; a zero sum is
    // left alone to avoid dividing by it.
    if (sum != 0.0)
        for (int32_t k = 0; k < list.count; ++k) list.items[static_cast<size_t>(k)].weight /= sum;
}

// The catch covers the outer vector as well as the items each list allocates. The channel count
// affects only the offsets, which the vertical taps do not use.
uint32_t BuildRowContributions(ResizeKernel kernel, double support, std::vector<ResizeContributionList>& lists,
                               uint32_t srcHeight, uint32_t dstHeight, uint32_t channels) {
    try {
        lists.resize(dstHeight);
        const double scale = static_cast<double>(dstHeight) / srcHeight;
        for (uint32_t y = 0; y < dstHeight; ++y)
            BuildContributions(lists[y], y, scale, support, kernel, srcHeight, channels);
    } catch (...) {
        return PX_ERR_OUTOFMEMORY;
    }
    return 0;
}

namespace {

// The weighted sum of a list's samples rounded to a byte: the sample
// itself when the list has one contribution or all its samples are equal,
// else the double sum in list order truncated and clamped to 0..255.
template <typename Sample>
inline uint8_t RoundedSum(const ResizeContributionList& list, Sample&& sample) {
    const ResizeContribution* c = list.items.data();
    const uint8_t first = sample(c[0]);
    double sum = first * c[0].weight;
    bool flat = true;
    for (int32_t k = 1; k < list.count; ++k) {
        const uint8_t s = sample(c[k]);
        flat = flat && s == first;
        sum += s * c[k].weight;
    }
    // Normalised weights add up to 1 only within rounding, so a flat 200 could sum to just under
    // 200 and truncate to 199.
    if (flat) return first;
    const double t = std::trunc(sum);
    // Clamped before the cast because converting an out-of-range double to a byte is undefined.
    return t <= 0 ? 0 : (t >= 255 ? 255 : static_cast<uint8_t>(t));
}

}  // namespace

// ---- the operation ----

CPXFilterResize::CPXFilterResize() = default;
CPXFilterResize::~CPXFilterResize() = default;

// Stores borrowed pointers without checking them, and must run before ResizeColumns, which reads
// its input from these fields.
void CPXFilterResize::Setup(const uint8_t* srcData, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dstData,
                            uint32_t dstWidth, uint32_t dstHeight, uint32_t channels, uint32_t srcStride,
                            uint32_t dstStride, const RGBQUAD* palette, uint32_t flags, uint32_t inputKind) {
    srcData_ = srcData;
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    dstData_ = dstData;
    dstWidth_ = dstWidth;
    dstHeight_ = dstHeight;
    channels_ = channels;
    srcStride_ = srcStride;
    dstStride_ = dstStride;
    palette_ = palette;
    flags_ = flags;
    inputKind_ = inputKind;
    // The table is indexed by a row byte masked to one bit, so the index is 0 or a single power of
    // two such as 0x20. Filling all of 1 to 255 alike saves shifting the bit down.
    if (inputKind == kFilterInputOneBit) {
        const bool setIsWhite = (flags & 1) != 0;
        bitToSample_[0] = setIsWhite ? 0 : 255;
        for (int i = 1; i < 256; ++i) bitToSample_[i] = setIsWhite ? 255 : 0;
    }
}

// Handles full-height columns, so bands write disjoint parts of each destination row and read the
// whole source height.
uint32_t CPXFilterResize::ResizeColumns(ResizeKernel kernel, double support,
                                        const std::vector<ResizeContributionList>& rowLists, uint32_t first,
                                        uint32_t end) const {
    if (inputKind_ > kFilterInputPalette) return PX_ERR_UNSUPPORTED;
    const uint32_t ch = channels_;
    const double scale = static_cast<double>(dstWidth_) / srcWidth_;
    const uint32_t columns = end - first;
    RowProgress progress(columns);
    // Columns go in blocks: the horizontal pass fills a tile of source rows
    // x block columns, the vertical pass reads it. Every sample is computed
    // as it would be one column at a time; with a progress callback the
    // blocks are single columns, so a cancel leaves later columns unwritten.
    const uint32_t block = progress.Active() ? 1u : 64u;
    std::vector<ResizeContributionList> lists;
    std::vector<uint8_t> tile;
    std::vector<FilterTap> hTaps, vTaps;
    std::vector<uint32_t> hStarts, vStarts;
    std::vector<double> scratch;
    try {
        // A narrow band gets a tile no wider than itself, and at least one column so the sizes
        // below are not zero.
        lists.resize(std::min(block, std::max(columns, 1u)));
        tile.resize(static_cast<size_t>(srcHeight_) * lists.size() * ch);
        scratch.resize(2 * lists.size() * ch);
        // The vertical taps of every destination row, their offsets the
        // tile rows they read.
        vStarts.push_back(0);
        // Flattens the row lists: the taps of destination row y are vStarts[y] up to vStarts[y +
        // 1], which needs one more start than there are rows.
        for (const ResizeContributionList& list : rowLists) {
            for (int32_t k = 0; k < list.count; ++k)
                vTaps.push_back({list.items[static_cast<size_t>(k)].index, list.items[static_cast<size_t>(k)].weight});
            vStarts.push_back(static_cast<uint32_t>(vTaps.size()));
        }
    } catch (...) {
        return PX_ERR_OUTOFMEMORY;
    }
    const FilterRowKernels& kernels = PickFilterRowKernels();
    // The tile stride stays that of a full block even when the last block is narrower: 150 columns
    // run as 64, 64 and 22 with the stride for 64.
    const size_t tileRow = lists.size() * ch;
    const bool bgr = (flags_ & 1) != 0;
    OperationStatus st;
    for (uint32_t x0 = first; x0 < end; x0 += block) {
        const uint32_t n = std::min(block, end - x0);
        try {
            hTaps.clear();
            hStarts.assign(1, 0);
            for (uint32_t i = 0; i < n; ++i) {
                // Uses the absolute column x0 + i, so the weights do not depend on how columns are
                // split into bands or blocks.
                BuildContributions(lists[i], x0 + i, scale, support, kernel, srcWidth_, ch);
                for (int32_t k = 0; k < lists[i].count; ++k)
                    hTaps.push_back({lists[i].items[static_cast<size_t>(k)].offset,
                                     lists[i].items[static_cast<size_t>(k)].weight});
                hStarts.push_back(static_cast<uint32_t>(hTaps.size()));
            }
        } catch (...) {
            return PX_ERR_OUTOFMEMORY;
        }
        // Horizontal pass.
        for (uint32_t y = 0; y < srcHeight_; ++y) {
            const uint8_t* row = srcData_ + static_cast<size_t>(y) * srcStride_;
            uint8_t* t = tile.data() + y * tileRow;
            // Channel input needs no lookup, so the row kernel handles the whole block; the other
            // kinds convert each sample through a table first.
            if (inputKind_ == kFilterInputChannels) {
                kernels.horizontal(row, hTaps.data(), hStarts.data(), n, ch, t);
                continue;
            }
            for (uint32_t i = 0; i < n; ++i) {
                const ResizeContributionList& list = lists[i];
                uint8_t* o = t + static_cast<size_t>(i) * ch;
                if (inputKind_ == kFilterInputOneBit) {
                    o[0] = RoundedSum(list, [row, this](const ResizeContribution& k) {
                        return bitToSample_[row[k.byteIndex] & k.bitMask];
                    });
                } else {
                    // Colours are looked up before weighting, since indices cannot be averaged.
                    // Three samples are written per pixel, so the channel count must be at least 3
                    // for this kind.
                    const RGBQUAD* pal = palette_;
                    const auto red = [row, pal](const ResizeContribution& k) { return pal[row[k.index]].rgbRed; };
                    const auto green = [row, pal](const ResizeContribution& k) { return pal[row[k.index]].rgbGreen; };
                    const auto blue = [row, pal](const ResizeContribution& k) { return pal[row[k.index]].rgbBlue; };
                    o[0] = bgr ? RoundedSum(list, blue) : RoundedSum(list, red);
                    o[1] = RoundedSum(list, green);
                    o[2] = bgr ? RoundedSum(list, red) : RoundedSum(list, blue);
                }
            }
        }
        // Vertical pass: every sample of the block's columns at once.
        for (uint32_t y = 0; y < dstHeight_; ++y) {
            uint8_t* out = dstData_ + static_cast<size_t>(y) * dstStride_ + static_cast<size_t>(x0) * ch;
            kernels.vertical(tile.data(), tileRow, vTaps.data() + vStarts[y], vStarts[y + 1] - vStarts[y],
                             static_cast<size_t>(n) * ch, scratch.data(), out);
        }
        // Progress is counted relative to the band's first column, after the block has been
        // written.
        for (uint32_t i = 0; i < n; ++i)
            if (!progress.Continue(x0 + i - first, st)) return st.error;
    }
    return 0;
}

// Resets the error first, so one object can serve several calls. The row lists are built once here
// because they are the same for all bands.
bool CPXFilterResize::Resize(const uint8_t* srcData, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dstData,
                             uint32_t dstWidth, uint32_t dstHeight, uint32_t channels, uint32_t filterKind,
                             uint32_t srcStride, uint32_t dstStride, const RGBQUAD* palette, uint32_t flags,
                             uint32_t inputKind) {
    error = 0;
    if (!srcData || !dstData || !channels || !srcWidth || !srcHeight || !dstWidth || !dstHeight) {
        error = PX_ERR_BADARG;
        return false;
    }
    ResizeKernel kernel = HermiteFilter;
    double support = 1.0;
    error = SelectResizeFilter(&kernel, &support, filterKind);
    if (error) return false;
    const int32_t least = LeastFilterSize(support);
    // Lanczos3, for example, refuses a destination 2 pixels wide, as its least size is 3. The
    // 64-bit casts keep large unsigned sizes from comparing as negative.
    if (static_cast<int64_t>(dstWidth) < least || static_cast<int64_t>(dstHeight) < least) {
        error = PX_ERR_KERNELSIZE;
        return false;
    }
    std::vector<ResizeContributionList> rowLists;
    error = BuildRowContributions(kernel, support, rowLists, srcHeight, dstHeight, channels);
    if (error) return false;
    Setup(srcData, srcWidth, srcHeight, dstData, dstWidth, dstHeight, channels, srcStride, dstStride, palette, flags,
          inputKind);
    // The image is split by columns: only the left and right of a band are used. The lambda refers
    // to local row lists, so they must outlive the run.
    error = RunBanded(
        flags, dstWidth, dstHeight,
        [&](const RECT& band) {
            return ResizeColumns(kernel, support, rowLists, static_cast<uint32_t>(band.left),
                                 static_cast<uint32_t>(band.right));
        },
        true);
    return error == 0;
}

// ---- the 8-bit resize class ----

CPXImgFilterResizeT::CPXImgFilterResizeT(uint32_t kind) : filterKind(kind) {
    // The depth is raised by the CPXFilterResize of the call instead.
    delete scope;
    scope = nullptr;
}

// The views hold plain samples, so the palette is null and the input kind is channels. The result
// comes from the error field, not the returned bool.
bool CPXImgFilterResizeT::Resize(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst,
                                 uint32_t flags) {
    if (src->channels != dst->channels) return Done(PX_ERR_UNSUPPORTED);
    if (!ViewsAreUsable(src, dst)) return Done(PX_ERR_BADARG);
    CPXFilterResize resize;
    resize.Resize(src->ConstData(), src->width, src->height, dst->Data(), dst->width, dst->height, src->channels,
                  filterKind, src->stride, dst->stride, nullptr, flags, kFilterInputChannels);
    return Done(resize.error);
}

}  // namespace px
