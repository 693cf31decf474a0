// DIB transfers onto DCs (StretchDIBits, SetDIBitsToDevice), StretchBlt and
// the PATCOPY and mapped forms of BitBlt. One stretch core serves them all:
// each destination pixel takes the source pixels that fall on it, combined
// by the DC's stretch mode when the image shrinks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/fail_hooks.h"
#include "gdi/gdi_paint.h"
#include "gdi/gdi_rop.h"

using namespace w32gdi;

namespace {

DC* FindDC(HDC handle) { return State::Instance().FindAs<DC>(handle, Kind::DC); }

// Rows of a source image as B, G, R, X words, top-down row y.
class SourceRows {
public:
    virtual ~SourceRows() = default;
    int32_t width = 0;
    int32_t height = 0;
    virtual bool Has(int32_t y) const { return y >= 0 && y < height; }
    virtual void Read(int32_t y, int32_t x0, int32_t n, uint32_t* out) = 0;
};

// A packed DIB whose `bits` hold DIB lines [firstLine, firstLine + lines),
// lines counted from the bottom of the image (top-down DIBs too, as gdi32
// counts them), the rows in the memory order of the header: from the
// lowest line for bottom-up DIBs, from the highest for top-down ones.
class DibRows : public SourceRows {
public:
    DibRows(const DibFormat& f, const uint8_t* bits, int64_t firstLine, int64_t lines)
        : f_(f), bits_(bits), first_(firstLine), lines_(lines) {
        width = f.width;
        height = f.height;
    }
    bool Has(int32_t y) const override {
        if (y < 0 || y >= height) return false;
        const int64_t line = static_cast<int64_t>(height) - 1 - y;
        return line >= first_ && line < first_ + lines_;
    }
    void Read(int32_t y, int32_t x0, int32_t n, uint32_t* out) override {
        const int64_t line = static_cast<int64_t>(height) - 1 - y;
        const int64_t row = f_.topDown ? first_ + lines_ - 1 - line : line - first_;
        DecodeDibRow(f_, bits_ + static_cast<size_t>(row) * f_.stride, x0, n, out);
    }

private:
    const DibFormat& f_;
    const uint8_t* bits_;
    int64_t first_, lines_;
};

// A DC's surface, with the monochrome conversions of BitBlt.
class SurfaceRows : public SourceRows {
public:
    SurfaceRows(Bitmap* b, bool toMono, bool fromMono, uint32_t background, uint32_t monoBlack, uint32_t monoWhite)
        : b_(b), toMono_(toMono), fromMono_(fromMono), bg_(background), black_(monoBlack), white_(monoWhite) {
        width = b->width;
        height = b->height;
    }
    void Read(int32_t y, int32_t x0, int32_t n, uint32_t* out) override {
        ReadPixels(b_, y, x0, n, out);
        if (toMono_)
            for (int32_t i = 0; i < n; ++i) out[i] = out[i] == bg_ ? kWhite : 0;
        else if (fromMono_)
            for (int32_t i = 0; i < n; ++i) out[i] = (out[i] & kRgbMask) ? white_ : black_;
    }

private:
    Bitmap* b_;
    bool toMono_, fromMono_;
    uint32_t bg_, black_, white_;
};

bool IsMonochrome(const Bitmap* b) { return b->section ? b->format.bitCount == 1 : b->bitsPixel == 1; }
bool IsMonochromeDdb(const Bitmap* b) { return !b->section && b->bitsPixel == 1; }

// One axis of a transfer. A positive extent covers [start, start + extent),
// a negative one [start + extent + 1, start + 1); the image is mirrored
// when the signs of the two extents differ. `fromFar` walks the source from
// its high end (the rows of bottom-up DIBs, which are laid out from the
// bottom), which decides where the pixels that a shrink drops fall.
struct Axis {
    int64_t destStart = 0, destExtent = 0;
    int64_t sourceStart = 0, sourceExtent = 0;
    bool fromFar = false;
};

// For each destination pixel of the axis that lies in [0, limit): the
// source pixels [first, last) that fall on it and the one it takes when
// pixels are dropped (`pick`), in source coordinates; pixels outside
// [0, sourceSize) are cut off (pick -1 when it is outside).
struct AxisMap {
    int64_t destLow = 0;  // first destination pixel kept
    std::vector<int64_t> first, last, pick;
};

// floor(a * b / c) and (a * b) mod c for 0 <= a, 0 <= b, 0 < c, with
// products past 64 bits split (a < c in every use, so the result fits).
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    int64_t p;
    if (!__builtin_mul_overflow(a, b, &p)) return p / c;
    return static_cast<int64_t>((static_cast<long double>(a) * static_cast<long double>(b)) / c);
}
int64_t MulMod(int64_t a, int64_t b, int64_t c) {
    int64_t p;
    if (!__builtin_mul_overflow(a, b, &p)) return p % c;
    // Russian-peasant multiplication modulo c (c < 2^62).
    int64_t result = 0;
    a %= c;
    while (b > 0) {
        if (b & 1) result = (result + a) % c;
        a = (a * 2) % c;
        b >>= 1;
    }
    return result;
}

void Normalise(int64_t start, int64_t extent, int64_t* low, int64_t* size) {
    *low = extent < 0 ? start + extent + 1 : start;
    *size = extent < 0 ? -extent : extent;
}

AxisMap MapAxis(const Axis& a, int64_t limit, int64_t sourceSize) {
    AxisMap m;
    int64_t d0, d, s0, s;
    Normalise(a.destStart, a.destExtent, &d0, &d);
    Normalise(a.sourceStart, a.sourceExtent, &s0, &s);
    const bool mirror = (a.destExtent < 0) != (a.sourceExtent < 0);
    const int64_t lo = std::max<int64_t>(d0, 0), hi = std::min<int64_t>(d0 + d, limit);
    m.destLow = lo;
    if (lo >= hi || d == 0 || s == 0) return m;
    const size_t n = static_cast<size_t>(hi - lo);
    m.first.resize(n);
    m.last.resize(n);
    m.pick.resize(n);
    // Pixel k of the destination (counted in the source's walking order)
    // takes source pixels (x(k - 1), x(k)] when shrinking, x(k) being the
    // last source pixel whose error term reaches the next destination
    // pixel; when stretching, the source pixel under its centre.
    auto last = [&](int64_t k) -> int64_t {
        if (k < 0) return -1;
        // ceil(((k + 1) * s - d / 2) / d) - 1, the product taken apart so
        // that it cannot overflow: (k + 1) * s = q * d + r.
        const int64_t q = ((k + 1) / d) * s + MulDiv((k + 1) % d, s, d);
        const int64_t r = MulMod((k + 1) % d, s, d);
        const int64_t num = r - d / 2;  // in (-d, d)
        return q + (num > 0 ? 1 : 0) - 1;
    };
    for (int64_t x = lo; x < hi; ++x) {
        const int64_t local = x - d0;
        const int64_t k = (a.fromFar != mirror) ? d - 1 - local : local;
        int64_t pf, pl;
        if (s >= d) {
            pf = last(k - 1) + 1;
            pl = last(k);
        } else {
            pf = pl = MulDiv(2 * k + 1, s, 2 * d);  // s < d here
        }
        pf = std::clamp<int64_t>(pf, 0, s - 1);
        pl = std::clamp<int64_t>(pl, pf, s - 1);
        int64_t f = a.fromFar ? s - 1 - pl : pf;
        int64_t l = a.fromFar ? s - 1 - pf : pl;
        int64_t pick = a.fromFar ? s - 1 - pl : pl;
        f += s0, l += s0 + 1, pick += s0;
        const size_t i = static_cast<size_t>(x - lo);
        m.pick[i] = (pick >= 0 && pick < sourceSize) ? pick : -1;
        m.first[i] = std::clamp<int64_t>(f, 0, sourceSize);
        m.last[i] = std::clamp<int64_t>(l, 0, sourceSize);
    }
    return m;
}

// True when every destination pixel of the axis takes at most one source
// pixel, the one it picks: always for COLORONCOLOR; for the other modes when
// the axis does not shrink.
bool OnePixelEach(const AxisMap& m, int mode) {
    if (mode == COLORONCOLOR) return true;
    for (size_t i = 0; i < m.first.size(); ++i) {
        const int64_t k = m.last[i] - m.first[i];
        if (k > 1 || (k == 1) != (m.pick[i] >= 0) || (k == 1 && m.pick[i] != m.first[i])) return false;
    }
    return true;
}

// Combines the source pixels of each destination pixel by the stretch mode
// and writes them through the raster operation; destination pixels without
// source pixels stay.
void StretchCore(Bitmap* dest, const Axis& ax, const Axis& ay, int mode, SourceRows& src, DWORD rop = SRCCOPY) {
    const AxisMap mx = MapAxis(ax, dest->width, src.width);
    const AxisMap my = MapAxis(ay, dest->height, src.height);
    if (mx.first.empty() || my.first.empty()) return;
    const size_t n = mx.first.size();
    int64_t c0 = INT64_MAX, c1 = INT64_MIN;
    for (size_t i = 0; i < n; ++i) {
        if (mx.first[i] < mx.last[i]) {
            c0 = std::min(c0, mx.first[i]);
            c1 = std::max(c1, mx.last[i]);
        }
        if (mx.pick[i] >= 0) {
            c0 = std::min(c0, mx.pick[i]);
            c1 = std::max(c1, mx.pick[i] + 1);
        }
    }
    if (c0 >= c1) return;
    const int32_t span = static_cast<int32_t>(c1 - c0);
    std::vector<uint32_t> line(static_cast<size_t>(span)), out(n);
    std::vector<uint64_t> sums(mode == HALFTONE ? n * 4 : 0);
    std::vector<uint8_t> have(n);
    RopWriter writer(dest, rop);
    int64_t decoded = -1;
    auto decode = [&](int64_t y) {
        if (y == decoded) return;
        src.Read(static_cast<int32_t>(y), static_cast<int32_t>(c0), span, line.data());
        decoded = y;
    };
    if (OnePixelEach(mx, mode) && OnePixelEach(my, mode)) {
        // Each destination pixel takes one source pixel (COLORONCOLOR, or no
        // axis shrinks): a gather through the column map, and a destination
        // row that takes the source row of the row before it writes the
        // same pixels again.
        std::vector<int32_t> at(n);
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = 0; i < n; ++i) {
            at[i] = mx.pick[i] >= 0 ? static_cast<int32_t>(mx.pick[i] - c0) : -1;
            if (at[i] < 0) continue;
            if (!runs.empty() && runs.back().second == i)
                runs.back().second = i + 1;
            else
                runs.emplace_back(i, i + 1);
        }
        int64_t gathered = -1;
        for (size_t r = 0; r < my.pick.size(); ++r) {
            const int64_t sy = my.pick[r];
            if (sy < 0 || !src.Has(static_cast<int32_t>(sy))) continue;
            if (sy != gathered) {
                decode(sy);
                for (const auto& run : runs)
                    for (size_t i = run.first; i < run.second; ++i) out[i] = line[static_cast<size_t>(at[i])];
                gathered = sy;
            }
            const int64_t y = my.destLow + static_cast<int64_t>(r);
            for (const auto& run : runs)
                writer.Write(static_cast<int32_t>(y), static_cast<int32_t>(mx.destLow + static_cast<int64_t>(run.first)),
                             static_cast<int32_t>(run.second - run.first), out.data() + run.first);
        }
        return;
    }
    for (size_t r = 0; r < my.first.size(); ++r) {
        const int64_t y = my.destLow + static_cast<int64_t>(r);
        int64_t rowFirst = my.first[r], rowLast = my.last[r];
        if (mode == COLORONCOLOR) {
            rowFirst = my.pick[r];
            rowLast = rowFirst < 0 ? rowFirst : rowFirst + 1;
        }
        std::fill(have.begin(), have.end(), 0);
        std::fill(sums.begin(), sums.end(), 0);
        for (int64_t sy = rowFirst; sy < rowLast; ++sy) {
            if (!src.Has(static_cast<int32_t>(sy))) continue;
            decode(sy);
            for (size_t i = 0; i < n; ++i) {
                int64_t f = mx.first[i], l = mx.last[i];
                if (mode == COLORONCOLOR) {
                    f = mx.pick[i];
                    l = f + 1;
                    if (f < 0) continue;
                }
                if (f >= l) continue;
                const uint32_t* p = line.data() + (f - c0);
                const int64_t k = l - f;
                if (mode == HALFTONE) {
                    uint64_t* acc = &sums[i * 4];
                    for (int64_t j = 0; j < k; ++j) {
                        acc[0] += p[j] & 0xFF;
                        acc[1] += (p[j] >> 8) & 0xFF;
                        acc[2] += (p[j] >> 16) & 0xFF;
                    }
                    acc[3] += static_cast<uint64_t>(k);
                    have[i] = 1;
                    continue;
                }
                uint32_t v = p[0];
                if (mode == WHITEONBLACK)
                    for (int64_t j = 1; j < k; ++j) v |= p[j];
                else if (mode != COLORONCOLOR)
                    for (int64_t j = 1; j < k; ++j) v &= p[j];
                if (!have[i])
                    out[i] = v;
                else if (mode == WHITEONBLACK)
                    out[i] |= v;
                else
                    out[i] &= v;
                have[i] = 1;
            }
        }
        if (mode == HALFTONE)
            for (size_t i = 0; i < n; ++i) {
                if (!have[i]) continue;
                const uint64_t* acc = &sums[i * 4];
                const uint64_t c = acc[3], h = c / 2;
                out[i] = static_cast<uint32_t>(((acc[0] + h) / c) | (((acc[1] + h) / c) << 8) | (((acc[2] + h) / c) << 16));
            }
        // Runs of pixels with a source.
        size_t i = 0;
        while (i < n) {
            if (!have[i]) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && have[j]) ++j;
            writer.Write(static_cast<int32_t>(y), static_cast<int32_t>(mx.destLow + static_cast<int64_t>(i)),
                         static_cast<int32_t>(j - i), out.data() + i);
            i = j;
        }
    }
}

// The source rows of a DIB transfer. The source rectangle is measured from
// the DIB's lower-left corner, top-down DIBs included (as gdi32 does), so
// in top-down rows it covers [height - y - extent, height - y); a negative
// extent covers the same rows mirrored. Shrinking walks the rows from the
// bottom.
void SourceAxisOfDib(const DibFormat& f, int64_t sourceY, int64_t extent, Axis* ay) {
    ay->sourceExtent = extent;
    ay->fromFar = true;
    ay->sourceStart = static_cast<int64_t>(f.height) - sourceY - extent - (extent < 0 ? 1 : 0);
}

// The destination axes of a logical rectangle.
void DestAxes(const DC* dc, int x, int y, int64_t width, int64_t height, Axis* ax, Axis* ay) {
    const POINT a = LogicalToDevice(dc->attributes, x, y);
    const POINT b = LogicalToDevice(dc->attributes, static_cast<double>(x) + static_cast<double>(width),
                                    static_cast<double>(y) + static_cast<double>(height));
    ax->destStart = a.x;
    ax->destExtent = static_cast<int64_t>(b.x) - a.x;
    ay->destStart = a.y;
    ay->destExtent = static_cast<int64_t>(b.y) - a.y;
}

// The recording form of BitBlt and StretchBlt: the source rectangle as a
// bottom-up 32-bit DIB, or the brush for PATCOPY.
BOOL RecordBlt(DC* dd, DC* sd, bool stretched, int x, int y, int width, int height, int sourceX, int sourceY,
               int sourceWidth, int sourceHeight, DWORD rop) {
    RecordedBlt r;
    r.stretched = stretched;
    r.x = x, r.y = y, r.width = width, r.height = height;
    r.sourceX = sourceX, r.sourceY = sourceY, r.sourceWidth = sourceWidth, r.sourceHeight = sourceHeight;
    r.rop = rop;
    r.brush = DescribeObject(dd->brush).logBrush;
    BITMAPINFO info{};
    std::vector<uint32_t> pixels;
    if (rop == SRCCOPY) {
        Bitmap* sb = SurfaceOf(sd);
        if (!sb) return FALSE;
        r.sourceBkColor = sd->backgroundColor;
        r.sourceTextColor = sd->textColor;
        const int64_t w = sourceWidth < 0 ? -static_cast<int64_t>(sourceWidth) : sourceWidth;
        const int64_t h = sourceHeight < 0 ? -static_cast<int64_t>(sourceHeight) : sourceHeight;
        const int64_t left = sourceWidth < 0 ? static_cast<int64_t>(sourceX) + sourceWidth : sourceX;
        const int64_t top = sourceHeight < 0 ? static_cast<int64_t>(sourceY) + sourceHeight : sourceY;
        if (w == 0 || h == 0 || w * h > (int64_t{1} << 26)) return FALSE;
        pixels.assign(static_cast<size_t>(w * h), 0);
        const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + w, sb->width);
        for (int64_t row = 0; row < h && x0 < x1; ++row) {
            const int64_t sy = top + row;
            if (sy < 0 || sy >= sb->height) continue;
            uint32_t* to = pixels.data() + static_cast<size_t>((h - 1 - row) * w + (x0 - left));
            ReadPixels(sb, static_cast<int32_t>(sy), static_cast<int32_t>(x0), static_cast<int32_t>(x1 - x0), to);
        }
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(w);
        info.bmiHeader.biHeight = static_cast<LONG>(h);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(w * h * 4);
        r.info = &info;
        r.bits = pixels.data();
        r.bitsSize = pixels.size() * 4;
    }
    return dd->recorder->Blt(r) ? TRUE : FALSE;
}

// StretchBlt onto a DC with a surface (PATCOPY or a source operation).
BOOL DrawBlt(DC* dd, DC* sd, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
             int sourceHeight, DWORD rop) {
    Bitmap* db = SurfaceOf(dd);
    if (!db) return FALSE;
    Axis ax, ay;
    DestAxes(dd, x, y, width, height, &ax, &ay);
    if (rop == PATCOPY) {
        const Brush* b = State::Instance().FindAs<Brush>(dd->brush, Kind::Brush);
        if (!b || b->logBrush.lbStyle != BS_SOLID) return TRUE;
        SpanPainter fill(db, SurfaceColor(db, b->logBrush.lbColor));
        int64_t left, width, top, height;
        Normalise(ax.destStart, ax.destExtent, &left, &width);
        Normalise(ay.destStart, ay.destExtent, &top, &height);
        const int64_t bottom = std::min<int64_t>(top + height, db->height);
        for (int64_t r = std::max<int64_t>(top, 0); r < bottom; ++r) fill.Span(r, left, left + width);
        return TRUE;
    }
    Bitmap* sb = SurfaceOf(sd);
    if (!sb) return FALSE;
    const POINT s0 = LogicalToDevice(sd->attributes, sourceX, sourceY);
    const POINT s1 = LogicalToDevice(sd->attributes, static_cast<double>(sourceX) + sourceWidth,
                                     static_cast<double>(sourceY) + sourceHeight);
    ax.sourceStart = s0.x;
    ax.sourceExtent = static_cast<int64_t>(s1.x) - s0.x;
    ay.sourceStart = s0.y;
    ay.sourceExtent = static_cast<int64_t>(s1.y) - s0.y;
    SurfaceRows rows(sb, IsMonochromeDdb(db) && !IsMonochrome(sb), !IsMonochrome(db) && IsMonochromeDdb(sb),
                     ColorrefToBgrx(sd->backgroundColor), ColorrefToBgrx(dd->textColor),
                     ColorrefToBgrx(dd->backgroundColor));
    // The same surface as source and destination goes through a copy.
    if (sb == db) {
        auto copy = MakeDdb(sb->width, sb->height, 32, false);
        if (!copy) return FALSE;
        for (int32_t r = 0; r < sb->height; ++r) rows.Read(r, 0, sb->width, copy->DdbRow(r));
        SurfaceRows copied(copy.get(), false, false, 0, 0, 0);
        StretchCore(db, ax, ay, dd->attributes.stretchMode, copied, rop);
        return TRUE;
    }
    StretchCore(db, ax, ay, dd->attributes.stretchMode, rows, rop);
    return TRUE;
}

}  // namespace

namespace w32gdi {

// BitBlt's way into the recording, PATCOPY and mapped cases (gdi_blit.cpp).
bool BitBltThroughStretch(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD rop, BOOL* result) {
    DC* dd = FindDC(dest);
    if (!dd) return false;
    const DrawAttributes& a = dd->attributes;
    const bool identity = a.windowOrg.x == 0 && a.windowOrg.y == 0 && a.viewportOrg.x == 0 && a.viewportOrg.y == 0 &&
                          a.windowExt.cx == a.viewportExt.cx && a.windowExt.cy == a.viewportExt.cy;
    if (!dd->recorder && IsSourceRop(rop) && identity) return false;
    DC* sd = rop != PATCOPY ? FindDC(source) : nullptr;
    // Recording DCs take SRCCOPY and PATCOPY only.
    if ((rop != PATCOPY && !sd) || (dd->recorder && rop != SRCCOPY && rop != PATCOPY)) {
        *result = FALSE;
        return true;
    }
    if (dd->recorder)
        *result = RecordBlt(dd, sd, false, x, y, width, height, sourceX, sourceY, width, height, rop);
    else
        *result = DrawBlt(dd, sd, x, y, width, height, sourceX, sourceY, width, height, rop);
    return true;
}

}  // namespace w32gdi

extern "C" {

W32API int WINAPI StretchDIBits(HDC handle, int x, int y, int width, int height, int sourceX, int sourceY,
                                int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                                UINT usage, DWORD rop) {
    if (w32::ConsumeFailure("StretchDIBits")) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !info || !bits || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    if (sourceWidth == 0 || sourceHeight == 0) return 0;
    if (dc->recorder)
        return dc->recorder->StretchDIBits(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits,
                                           info, usage, rop)
                   ? std::abs(info->bmiHeader.biHeight)
                   : 0;
    DibFormat f;
    if (!ParseDibFormat(info, &f)) return 0;  // RLE and other compressions included
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return 0;
    Axis ax, ay;
    DestAxes(dc, x, y, width, height, &ax, &ay);
    ax.sourceStart = sourceX;
    ax.sourceExtent = sourceWidth;
    SourceAxisOfDib(f, sourceY, sourceHeight, &ay);
    DibRows rows(f, static_cast<const uint8_t*>(bits), 0, f.height);
    StretchCore(surface, ax, ay, dc->attributes.stretchMode, rows);
    return f.height;
}

W32API int WINAPI SetDIBitsToDevice(HDC handle, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                                    UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (w32::ConsumeFailure("SetDIBitsToDevice")) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dc = FindDC(handle);
    if (!dc || !info || !bits || usage != DIB_RGB_COLORS) return 0;
    if (dc->recorder)
        return dc->recorder->SetDIBitsToDevice(x, y, width, height, sourceX, sourceY, start, lines, bits, info,
                                               usage)
                   ? static_cast<int>(lines)
                   : 0;
    DibFormat f;
    if (!ParseDibFormat(info, &f)) return 0;
    Bitmap* surface = SurfaceOf(dc);
    if (!surface) return 0;
    // No scaling: the origin goes through the mapping, the size is in pixels.
    const POINT origin = LogicalToDevice(dc->attributes, x, y);
    Axis ax, ay;
    ax.destStart = origin.x;
    ax.destExtent = static_cast<int64_t>(width);
    ax.sourceStart = sourceX;
    ax.sourceExtent = static_cast<int64_t>(width);
    ay.destStart = origin.y;
    ay.destExtent = static_cast<int64_t>(height);
    SourceAxisOfDib(f, sourceY, static_cast<int64_t>(height), &ay);
    // The lines given, cut to the DIB; gdi32 refuses top-down lines past
    // its top, and counts the lines below the source rectangle's bottom
    // (a negative source y) as not set.
    const int64_t total = f.height;
    if (f.topDown && static_cast<int64_t>(start) + lines > total) return 0;
    const int64_t given = start >= total ? 0 : std::min<int64_t>(lines, total - start);
    DibRows rows(f, static_cast<const uint8_t*>(bits), start, given);
    StretchCore(surface, ax, ay, COLORONCOLOR, rows);
    const int64_t set = f.topDown ? given : given - std::max<int64_t>(0, -static_cast<int64_t>(sourceY));
    return static_cast<int>(std::max<int64_t>(set, 0));
}

W32API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, DWORD rop) {
    if (w32::ConsumeFailure("StretchBlt")) return FALSE;
    if (!IsSourceRop(rop) && rop != PATCOPY) return FALSE;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* dd = FindDC(dest);
    DC* sd = rop != PATCOPY ? FindDC(source) : nullptr;
    if (!dd || (rop != PATCOPY && !sd)) return FALSE;
    if (dd->recorder && rop != SRCCOPY && rop != PATCOPY) return FALSE;
    if (dd->recorder)
        return RecordBlt(dd, sd, true, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, rop);
    return DrawBlt(dd, sd, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

}  // extern "C"
