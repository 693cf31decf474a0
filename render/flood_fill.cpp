// Flood fills and colour-match masks on 1-byte and 3- or 4-byte pixels,
// grown run by run (render/span_flood.h).
#include "render/flood_fill.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "colour/lut.h"
#include "core/checked_size.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"
#include "render/colour_span.h"
#include "render/span_flood.h"

namespace px {

namespace {

// ---- pixel rules; each takes a pointer to the pixel's first byte ----

// The exact byte rules also test eight pixels at once (Words): true when
// all eight bytes of w pass.
constexpr uint64_t kOnes = 0x0101010101010101ull;

struct ByteEqual {
    uint8_t v;
    bool operator()(const uint8_t* p) const { return *p == v; }
    bool Words(uint64_t w) const { return w == v * kOnes; }
};
struct ByteUnequal {
    uint8_t v;
    bool operator()(const uint8_t* p) const { return *p != v; }
    bool Words(uint64_t w) const {
        const uint64_t t = w ^ (v * kOnes);
        return ((t - kOnes) & ~t & (kOnes << 7)) == 0;  // no byte of t is zero
    }
};

template <typename Rule, typename = void>
struct HasWords : std::false_type {};
template <typename Rule>
struct HasWords<Rule, std::void_t<decltype(std::declval<const Rule&>().Words(uint64_t{0}))>> : std::true_type {};
// |p - v| < tolerance (the like-the-seed rule is strict).
struct ByteWithin {
    int32_t v, tolerance;
    bool operator()(const uint8_t* p) const {
        const int32_t d = *p - v;
        return (d < 0 ? -d : d) < tolerance;
    }
};
// |p - v| > tolerance.
struct ByteBeyond {
    int32_t v, tolerance;
    bool operator()(const uint8_t* p) const {
        const int32_t d = *p - v;
        return (d < 0 ? -d : d) > tolerance;
    }
};

inline uint32_t Key3(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }

// The colour word with its first and third bytes in the pixel's order.
inline uint32_t InPixelOrder(uint32_t colour, uint32_t flags) {
    if (!(flags & 1)) return colour;
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

struct ColourEqual {
    uint32_t v;
    bool operator()(const uint8_t* p) const { return Key3(p) == v; }
};
struct ColourUnequal {
    uint32_t v;
    bool operator()(const uint8_t* p) const { return Key3(p) != v; }
};
// Equal in all 32 bits, or a squared distance of bytes 0 to 2 at most the
// tolerance.
inline bool ColourNear(const uint8_t* p, uint32_t v, uint32_t tolerance) {
    const int32_t d0 = p[0] - static_cast<int32_t>(v & 0xFF);
    const int32_t d1 = p[1] - static_cast<int32_t>((v >> 8) & 0xFF);
    const int32_t d2 = p[2] - static_cast<int32_t>((v >> 16) & 0xFF);
    return static_cast<uint32_t>(d0 * d0 + d1 * d1 + d2 * d2) <= tolerance || Key3(p) == v;
}
struct ColourWithin {
    uint32_t v, tolerance;
    bool operator()(const uint8_t* p) const { return ColourNear(p, v, tolerance); }
};
struct ColourBeyond {
    uint32_t v, tolerance;
    bool operator()(const uint8_t* p) const { return !ColourNear(p, v, tolerance); }
};

// ---- regions ----

// What a marked run does: set mask bytes, paint pixels, or both.
struct Marking {
    uint8_t* mask = nullptr;
    size_t maskStride = 0;
    uint8_t markValue = 1;
    bool paint = false;
    uint8_t colour[4] = {0, 0, 0, 0};
};

template <uint32_t Bpp, typename Rule>
class Region {
public:
    Region(uint8_t* image, size_t stride, const Rule& rule, const Marking& marking)
        : image_(image), stride_(stride), rule_(rule), m_(marking) {}

    struct Row {
        const uint8_t* pixels;
        const uint8_t* mask;
        Rule rule;
        bool operator()(uint32_t x) const {
            if (mask && mask[x]) return false;
            return rule(pixels + static_cast<size_t>(x) * Bpp);
        }
        uint32_t FirstOutside(uint32_t from, uint32_t end) const {
            if constexpr (Bpp == 1 && HasWords<Rule>::value) {
                if (!mask) {
                    for (; end - from >= 8; from += 8) {
                        uint64_t w;
                        std::memcpy(&w, pixels + from, 8);
                        if (!rule.Words(w)) break;
                    }
                }
            }
            while (from < end && (*this)(from)) ++from;
            return from;
        }
    };
    Row At(uint32_t y) const {
        return {RowAt(image_, stride_, y), m_.mask ? RowAt(m_.mask, m_.maskStride, y) : nullptr, rule_};
    }
    void Mark(uint32_t y, uint32_t first, uint32_t last) {
        const size_t n = static_cast<size_t>(last) - first + 1;
        if (m_.mask) std::memset(RowAt(m_.mask, m_.maskStride, y) + first, m_.markValue, n);
        if (!m_.paint) return;
        uint8_t* p = RowAt(image_, stride_, y) + static_cast<size_t>(first) * Bpp;
        if (Bpp != 4) {
            FillPixelSpan(p, n, m_.colour, Bpp);
            return;
        }
        for (size_t i = 0; i < n; ++i, p += Bpp) {  // the fourth byte is left alone
            p[0] = m_.colour[0];
            p[1] = m_.colour[1];
            p[2] = m_.colour[2];
        }
    }

private:
    uint8_t* image_;
    size_t stride_;
    Rule rule_;
    Marking m_;
};

template <uint32_t Bpp, typename Rule>
void Grow(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t x, uint32_t y,
          const Rule& rule, const Marking& marking) {
    Region<Bpp, Rule> region(image, stride, rule, marking);
    SpanFlood(width, height, x, y, region);
}

// Grows the region of the given mode on 1-byte pixels. like: mode 1 (like
// the seed value s), else unlike the value c.
void GrowBytes(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t x, uint32_t y, bool like,
               uint32_t value, uint32_t tolerance, const Marking& marking) {
    const auto v = static_cast<uint8_t>(value);
    const int32_t tol = tolerance > 255 ? 256 : static_cast<int32_t>(tolerance);
    if (like) {
        if (tolerance == 0)
            Grow<1>(image, width, height, stride, x, y, ByteEqual{v}, marking);
        else
            Grow<1>(image, width, height, stride, x, y, ByteWithin{v, tol}, marking);
    } else {
        if (tolerance == 0)
            Grow<1>(image, width, height, stride, x, y, ByteUnequal{v}, marking);
        else
            Grow<1>(image, width, height, stride, x, y, ByteBeyond{v, tol}, marking);
    }
}

template <uint32_t Bpp>
void GrowColoursOf(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t x, uint32_t y,
                   bool like, uint32_t value, uint32_t tolerance, const Marking& marking) {
    if (like) {
        if (tolerance == 0)
            Grow<Bpp>(image, width, height, stride, x, y, ColourEqual{value}, marking);
        else
            Grow<Bpp>(image, width, height, stride, x, y, ColourWithin{value, tolerance}, marking);
    } else {
        if (tolerance == 0)
            Grow<Bpp>(image, width, height, stride, x, y, ColourUnequal{value}, marking);
        else
            Grow<Bpp>(image, width, height, stride, x, y, ColourBeyond{value, tolerance}, marking);
    }
}

// value is in the pixel's byte order.
void GrowColours(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                 uint32_t x, uint32_t y, bool like, uint32_t value, uint32_t tolerance, const Marking& marking) {
    if (bytesPerPixel == 3)
        GrowColoursOf<3>(image, width, height, stride, x, y, like, value, tolerance, marking);
    else
        GrowColoursOf<4>(image, width, height, stride, x, y, like, value, tolerance, marking);
}

// Zero-filled scratch bytes, or NULL.
std::unique_ptr<uint8_t[]> ScratchZeroedBytes(size_t n) {
    if (!ScratchAllocAllowed()) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]());
}

// Clears the mask, grows the region and, with flags bit 1, turns the marks
// into 255 through a table.
template <typename GrowFn>
bool FillMask(uint8_t* mask, uint32_t width, uint32_t height, uint32_t maskStride, uint32_t flags, GrowFn&& grow,
              OperationStatus& st) {
    for (uint32_t y = 0; y < height; ++y) std::memset(RowAt(mask, maskStride, y), 0, maskStride);
    Marking marking;
    marking.mask = mask;
    marking.maskStride = maskStride;
    grow(marking);
    if (!(flags & 2)) return true;
    uint8_t table[256];
    table[0] = 0;
    std::memset(table + 1, 255, 255);
    uint8_t* tables[1] = {table};
    return ApplyChannelLuts<uint8_t>(mask, width, height, 1, maskStride, tables, st);
}

bool MaskArgumentsFit(const uint8_t* image, const uint8_t* mask, uint32_t width, uint32_t height,
                      uint32_t maskStride, uint32_t x, uint32_t y) {
    return image && mask && maskStride >= width && x < width && y < height;
}

void SplitColour(uint32_t colour, uint8_t out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(colour >> (8 * k));
}

}  // namespace

bool ColorMatchMask8(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint8_t* mask,
                     uint32_t maskStride, uint32_t x, uint32_t y, uint32_t colour, uint32_t mode, uint32_t tolerance,
                     uint32_t flags, OperationStatus& st) {
    if (!MaskArgumentsFit(image, mask, width, height, maskStride, x, y)) return SetError(st, PX_ERR_BADARG);
    auto* pixels = const_cast<uint8_t*>(image);  // only read: the marking paints nothing
    const bool like = mode == 1;
    const uint32_t value = like ? RowAt(image, stride, y)[x] : (colour & 0xFF);
    return FillMask(mask, width, height, maskStride, flags, [&](const Marking& marking) {
        GrowBytes(pixels, width, height, stride, x, y, like, value, tolerance, marking);
    }, st);
}

bool ColorMatchMaskRGB(const uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                       uint8_t* mask, uint32_t maskStride, uint32_t x, uint32_t y, uint32_t colour, uint32_t mode,
                       uint32_t tolerance, uint32_t flags, OperationStatus& st) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !MaskArgumentsFit(image, mask, width, height, maskStride, x, y))
        return SetError(st, PX_ERR_BADARG);
    auto* pixels = const_cast<uint8_t*>(image);
    const bool like = mode == 1;
    const uint32_t value =
        like ? Key3(RowAt(image, stride, y) + static_cast<size_t>(x) * bytesPerPixel) : InPixelOrder(colour, flags);
    return FillMask(mask, width, height, maskStride, flags, [&](const Marking& marking) {
        GrowColours(pixels, width, height, bytesPerPixel, stride, x, y, like, value, tolerance, marking);
    }, st);
}

namespace {

// The fills: mode 0 paints in place (a painted pixel equals the colour and
// so no longer belongs to the region); mode 1 marks a scratch mask as it
// paints, since painted pixels may still look like the seed.
// paintedJoins: a painted pixel would still pass the seed rule (mode 1).
template <typename GrowFn>
bool RunFill(uint32_t width, uint32_t height, uint32_t mode, bool paintedJoins, Marking marking, GrowFn&& grow,
             OperationStatus& st) {
    marking.paint = true;
    // Where painted pixels fail the rule, the painting itself records the
    // visit, as in mode 0, and no scratch mask is needed.
    if (mode == 0 || !paintedJoins) {
        grow(marking);
        return true;
    }
    size_t bytes = 0;
    if (!CheckedMul<size_t>(width, height, &bytes)) return SetError(st, PX_ERR_OUTOFMEMORY);
    std::unique_ptr<uint8_t[]> scratch = ScratchZeroedBytes(bytes);
    if (!scratch) return SetError(st, PX_ERR_OUTOFMEMORY);
    marking.mask = scratch.get();
    marking.maskStride = width;
    grow(marking);
    return true;
}

}  // namespace

bool FloodFill8(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t x, uint32_t y,
                uint32_t colour, uint32_t mode, uint32_t tolerance, uint32_t /*flags*/, OperationStatus& st) {
    if (!image || mode > 1 || x >= width || y >= height) return SetError(st, PX_ERR_BADARG);
    const bool like = mode == 1;
    const uint32_t value = like ? RowAt(image, stride, y)[x] : (colour & 0xFF);
    Marking marking;
    marking.colour[0] = static_cast<uint8_t>(colour);
    const int32_t d = static_cast<int32_t>(colour & 0xFF) - static_cast<int32_t>(value);
    const uint32_t distance = static_cast<uint32_t>(d < 0 ? -d : d);
    const bool paintedJoins = tolerance == 0 ? distance == 0 : distance < tolerance;
    return RunFill(width, height, mode, paintedJoins, marking, [&](const Marking& m) {
        GrowBytes(image, width, height, stride, x, y, like, value, tolerance, m);
    }, st);
}

bool FloodFillRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                  uint32_t x, uint32_t y, uint32_t colour, uint32_t mode, uint32_t tolerance, uint32_t flags,
                  OperationStatus& st) {
    if (!image || (bytesPerPixel != 3 && bytesPerPixel != 4) || mode > 1 || x >= width || y >= height)
        return SetError(st, PX_ERR_BADARG);
    const bool like = mode == 1;
    // The fill writes only three bytes, so in mode 0 the colour's fourth
    // byte would keep every painted pixel unlike the colour and the fill
    // from ending: the comparison uses the three bytes that are written.
    const uint32_t painted = InPixelOrder(colour, flags) & 0xFFFFFFu;
    const uint32_t value = like ? Key3(RowAt(image, stride, y) + static_cast<size_t>(x) * bytesPerPixel) : painted;
    Marking marking;
    SplitColour(painted, marking.colour);
    const bool paintedJoins = tolerance == 0 ? painted == value : ColourNear(marking.colour, value, tolerance);
    return RunFill(width, height, mode, paintedJoins, marking, [&](const Marking& m) {
        GrowColours(image, width, height, bytesPerPixel, stride, x, y, like, value, tolerance, m);
    }, st);
}

}  // namespace px
