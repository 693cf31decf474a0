// Conversions between the two metafile kinds and the bounds of a record list.
//
// EMF to WMF replays the EMF's mapping and writes every coordinate in the
// pixels of the reference device, the frame being the WMF's window; the
// mapping records themselves are not written. WMF has no stock objects, so a
// stock selection becomes a created object of the same look, dropped again
// when the next one of its kind is selected.
//
// WMF to EMF keeps the WMF's records and puts an anisotropic mapping in
// front of them that takes the WMF's window onto the frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "gdi/metafile/metafile_mapping.h"
#include "gdi/metafile/metafile_model.h"

namespace w32meta {

namespace {

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2. The clamp comes before
// the cast because converting an out-of-range double to an integer is undefined.
int32_t Round(double v) {
    v = std::floor(v + 0.5);
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

Record Make(Op op, int32_t a = 0, int32_t b = 0) {
    Record r;
    r.op = op;
    r.v[0] = a;
    r.v[1] = b;
    return r;
}

// The stock pens and brushes as created objects.
bool StockAsObject(uint32_t stock, int32_t index, Record& out, bool& isPen) {
    // Indexed by stock number, from WHITE_BRUSH at 0 to BLACK_BRUSH at 4.
    static const uint32_t brushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    out = Record();
    out.v[0] = index;
    if (stock <= 4 || stock == 5) {
        out.op = Op::CreateBrush;
        out.v[1] = stock == 5 ? BS_NULL : BS_SOLID;
        out.v[2] = stock == 5 ? 0 : static_cast<int32_t>(brushColours[stock]);
        isPen = false;
        return true;
    }
    // WHITE_PEN, BLACK_PEN and NULL_PEN. Width 0 makes a pen one pixel wide at any scale, as the
    // stock pens are.
    if (stock >= 6 && stock <= 8) {
        out.op = Op::CreatePen;
        out.v[1] = stock == 8 ? PS_NULL : PS_SOLID;
        out.v[2] = 0;
        out.v[3] = stock == 6 ? 0xFFFFFF : 0;
        isPen = true;
        return true;
    }
    // Other stock objects, such as fonts, have no replacement here; the caller then drops the
    // selection.
    return false;
}

// A DIB record's header with its height set to the band of `lines` rows
// that a SetDIBitsToDevice record carries.
std::vector<uint8_t> BandInfo(const Record& r) {
    std::vector<uint8_t> info = r.info;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), sizeof h);
    // The sign carries the row order and must survive: a height of -100 with 20 lines becomes -20.
    h.biHeight = h.biHeight < 0 ? -r.v[11] : r.v[11];
    h.biSizeImage = 0;
    std::memcpy(info.data(), &h, sizeof h);
    return info;
}

int32_t AbsHeight(const Record& r) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.info.data(), sizeof h);
    return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

}  // namespace

Metafile EmfToWmf(const Metafile& emf, int mapMode, SIZE refPx, SIZE refMm) {
    Metafile out;
    if (refPx.cx <= 0 || refPx.cy <= 0 || refMm.cx <= 0 || refMm.cy <= 0) return out;
    out.frame = emf.frame;
    out.devicePixels = refPx;
    out.deviceMillimetres = refMm;
    // Built from the EMF's own device, not the reference, because the recorded coordinates were
    // mapped on that device. The step to reference pixels follows separately through kx and ky.
    Mapping m(emf.devicePixels, emf.deviceMillimetres);
    // Reference pixels per EMF device pixel.
    const double kx = static_cast<double>(emf.deviceMillimetres.cx) * refPx.cx /
                      (static_cast<double>(emf.devicePixels.cx) * refMm.cx);
    // An EMF device of 800 pixels over 200 mm and a reference of 1600 pixels over 200 mm give 200
    // * 1600 / (800 * 200) = 2.
    const double ky = static_cast<double>(emf.deviceMillimetres.cy) * refPx.cy /
                      (static_cast<double>(emf.devicePixels.cy) * refMm.cy);
    // Rounds once, after both steps, so that errors do not add up.
    auto X = [&](double x) { return Round(m.X(x) * kx); };
    auto Y = [&](double y) { return Round(m.Y(y) * ky); };
    // Reference pixels per hundredth of a millimetre. With 1000 pixels over 250 mm this is 0.04,
    // so a frame 2500 wide becomes a window of 100.
    const double fx = refPx.cx / (refMm.cx * 100.0), fy = refPx.cy / (refMm.cy * 100.0);
    int32_t extX = Round((emf.frame.right - emf.frame.left) * fx), extY = Round((emf.frame.bottom - emf.frame.top) * fy);
    // A window extent of zero cannot be scaled, so an empty frame gets one unit.
    if (extX == 0) extX = 1;
    if (extY == 0) extY = 1;
    out.records.push_back(Make(Op::SetMapMode, mapMode == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC));
    out.records.push_back(Make(Op::SetWindowOrg, Round(emf.frame.left * fx), Round(emf.frame.top * fy)));
    out.records.push_back(Make(Op::SetWindowExt, extX, extY));

    int32_t next = static_cast<int32_t>(emf.handles);
    int32_t stockPen = 0, stockBrush = 0;  // the created stand-ins in use
    for (const Record& r : emf.records) {
        // Written before Apply sees them, because they cover pens, brushes and colours as well as
        // the mapping.
        if (r.op == Op::SaveDC || r.op == Op::RestoreDC) out.records.push_back(r);
        // Records that Apply takes change the mapping alone; the coordinates written later already
        // include their effect.
        if (m.Apply(r)) continue;
        Record o = r;
        switch (r.op) {
        case Op::CreatePen:
            // A width that scales below half a pixel would round to 0, so it is raised to 1. A
            // recorded width of 0 stays 0.
            if (r.v[2] != 0) o.v[2] = std::max(1, Round(std::fabs(r.v[2] * m.ScaleX() * kx)));
            break;
        case Op::SelectObject:
            if (static_cast<uint32_t>(r.v[0]) & kStockFlag) {
                Record create;
                bool isPen = false;
                if (!StockAsObject(static_cast<uint32_t>(r.v[0]) & ~kStockFlag, next, create, isPen)) continue;
                out.records.push_back(create);
                out.records.push_back(Make(Op::SelectObject, next));
                int32_t& previous = isPen ? stockPen : stockBrush;
                if (previous) out.records.push_back(Make(Op::DeleteObject, previous));
                previous = next++;
                continue;
            }
            break;
        case Op::Rectangle: case Op::Ellipse:
            o.v[0] = X(r.v[0]), o.v[1] = Y(r.v[1]), o.v[2] = X(r.v[2]), o.v[3] = Y(r.v[3]);
            break;
        case Op::MoveTo: case Op::LineTo: o.v[0] = X(r.v[0]), o.v[1] = Y(r.v[1]); break;
        case Op::Polygon: case Op::Polyline: case Op::PolyPolygon:
            for (POINT& p : o.points) p = {X(p.x), Y(p.y)};
            break;
        case Op::StretchDIBits: case Op::StretchBlt: {
            const int32_t x0 = X(r.v[0]), y0 = Y(r.v[1]);
            // The far edge is mapped and the near one subtracted, so neighbouring blits still
            // meet. At scale 0.5, x 1 and width 3 run from 1 to 2, and a blit starting at 4 also
            // starts at 2.
            o.v[0] = x0, o.v[1] = y0, o.v[2] = X(r.v[0] + r.v[2]) - x0, o.v[3] = Y(r.v[1] + r.v[3]) - y0;
            if (r.op == Op::StretchBlt && !r.info.empty()) o.op = Op::StretchDIBits;
            break;
        }
        case Op::SetDIBitsToDevice: {
            // Only the origin follows the mapping; the size is in device pixels.
            o.v[0] = X(r.v[0]), o.v[1] = Y(r.v[1]);
            const bool unscaled = std::fabs(kx - 1) < 1e-9 && std::fabs(ky - 1) < 1e-9;
            // The record can stay as it is if pixels match one to one and it carries the whole
            // image. In other cases it becomes a stretch, which can scale and needs no start row.
            if (!unscaled || r.v[10] != 0 || r.v[11] != AbsHeight(r)) {
                o.op = Op::StretchDIBits;
                o.v[2] = Round(r.v[2] * kx), o.v[3] = Round(r.v[3] * ky);
                o.v[6] = r.v[2], o.v[7] = r.v[3];
                // The source row is counted from the start of the band: row 30 in a band starting
                // at 20 becomes 10. BandInfo gives the header the matching height.
                o.v[5] = r.v[5] - r.v[10];
                o.v[9] = static_cast<int32_t>(SRCCOPY);
                o.info = BandInfo(r);
            }
            break;
        }
        default: break;
        }
        out.records.push_back(std::move(o));
    }
    out.handles = static_cast<uint32_t>(next);
    ComputeBounds(out);
    return out;
}

Metafile WmfToEmf(Metafile wmf, LONG extX, LONG extY, SIZE refPx, SIZE refMm) {
    Metafile out;
    out.devicePixels = refPx;
    out.deviceMillimetres = refMm;
    out.handles = wmf.handles;
    if (refPx.cx <= 0 || refPx.cy <= 0 || refMm.cx <= 0 || refMm.cy <= 0) return out;
    int64_t winX = 0, winY = 0;
    // The first window extent decides; later ones stay in the record list and take effect during
    // playback.
    for (const Record& r : wmf.records)
        if (r.op == Op::SetWindowExt) {
            winX = r.v[0], winY = r.v[1];
            break;
        }
    if (winX == 0 || winY == 0) {
        // No window: the drawing's own extent in logical units.
        Metafile probe;
        probe.devicePixels = refPx;
        probe.deviceMillimetres = refMm;
        // A copy, because the original records are moved into the result further down.
        probe.records = wmf.records;
        ComputeBounds(probe);
        // Bounds are inclusive, so one is added. A drawing with no output has right at -1, which
        // gives 0 and is then raised to 1.
        winX = probe.bounds.right + 1;
        winY = probe.bounds.bottom + 1;
        if (winX <= 0) winX = 1;
        if (winY <= 0) winY = 1;
    }
    if (extX > 0 && extY > 0) {
        out.frame = {0, 0, extX, extY};
    } else {
        // Window units are taken as reference pixels: 500 on a device of 1000 pixels and 250 mm
        // gives 500 * 250 * 100 / 1000 = 12500. The sign is dropped here, as it gives direction
        // and not size.
        out.frame = {0, 0, static_cast<LONG>(std::llabs(winX) * refMm.cx * 100 / refPx.cx),
                     static_cast<LONG>(std::llabs(winY) * refMm.cy * 100 / refPx.cy)};
    }
    // The frame turned back into pixels: 12500 * 1000 / 25000 = 500.
    const int32_t viewX = std::max(1, Round(out.frame.right * refPx.cx / (refMm.cx * 100.0)));
    const int32_t viewY = std::max(1, Round(out.frame.bottom * refPx.cy / (refMm.cy * 100.0)));
    // The mode must come first, because extents have no effect in the fixed modes, and all three
    // must precede the WMF's own records.
    out.records.push_back(Make(Op::SetMapMode, MM_ANISOTROPIC));
    out.records.push_back(Make(Op::SetWindowExt, static_cast<int32_t>(winX), static_cast<int32_t>(winY)));
    out.records.push_back(Make(Op::SetViewportExt, viewX, viewY));
    out.records.insert(out.records.end(), std::make_move_iterator(wmf.records.begin()),
                       std::make_move_iterator(wmf.records.end()));
    ComputeBounds(out);
    return out;
}

void ComputeBounds(Metafile& mf) {
    Mapping m(mf.devicePixels, mf.deviceMillimetres);
    bool any = false;
    // Right below left is the mark for nothing drawn, which EmfRecorder::Finish tests for.
    RECT b{0, 0, -1, -1};
    // The current position is kept in logical units and mapped when a line uses it. A move alone
    // adds nothing to the bounds.
    double curX = 0, curY = 0;
    auto add = [&](double lx, double ly) {
        const int32_t x = Round(m.X(lx)), y = Round(m.Y(ly));
        // The first point replaces the empty rectangle; merging with it would pull the origin into
        // every drawing.
        if (!any) {
            b = {x, y, x, y};
            any = true;
            return;
        }
        if (x < b.left) b.left = x;
        if (y < b.top) b.top = y;
        if (x > b.right) b.right = x;
        if (y > b.bottom) b.bottom = y;
    };
    for (const Record& r : mf.records) {
        if (m.Apply(r)) continue;
        switch (r.op) {
        case Op::Rectangle: case Op::Ellipse:
            add(r.v[0], r.v[1]);
            // Right and bottom edges are exclusive: a rectangle from 10 to 20 covers 10 to 19.
            add(r.v[2] - 1, r.v[3] - 1);
            break;
        case Op::MoveTo: curX = r.v[0], curY = r.v[1]; break;
        case Op::LineTo:
            add(curX, curY);
            add(r.v[0], r.v[1]);
            curX = r.v[0], curY = r.v[1];
            break;
        case Op::Polygon: case Op::Polyline: case Op::PolyPolygon:
            for (const POINT& p : r.points) add(p.x, p.y);
            break;
        case Op::StretchDIBits: case Op::StretchBlt:
            add(r.v[0], r.v[1]);
            // Added as doubles, since the integer sum could overflow.
            add(static_cast<double>(r.v[0]) + r.v[2] - 1, static_cast<double>(r.v[1]) + r.v[3] - 1);
            break;
        case Op::SetDIBitsToDevice: {
            add(r.v[0], r.v[1]);
            // The size is in device pixels, so it is added after the mapping: an origin mapped to
            // 40 with width 16 ends at 55. The add before it makes sure b already holds a real
            // point.
            const int32_t x = Round(m.X(r.v[0])) + r.v[2] - 1, y = Round(m.Y(r.v[1])) + r.v[3] - 1;
            if (x > b.right) b.right = x;
            if (y > b.bottom) b.bottom = y;
            break;
        }
        default: break;
        }
    }
    mf.bounds = b;
}

}  // namespace w32meta
