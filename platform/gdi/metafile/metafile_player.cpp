// Playback of a record list onto a DC. The player keeps the metafile's own
// mapping (Mapping) and draws in the target DC's device pixels with its
// mapping set to MM_TEXT, so the frame lands on the target rectangle
// whatever map modes the records use. The DC's state is saved first and
// restored after; every object the records made is deleted at the end
// (deletions inside the records are held back until then, since a deleted
// object may still be selected or saved in the DC).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/metafile/metafile_mapping.h"
#include "gdi/metafile/metafile_model.h"

namespace w32meta {

namespace {

// Draws decoded metafile records onto a DC so that the frame fills the target rectangle.
// PlayRecords derives a scale and an offset from the frame and target, prepares the DC and hands
// the records to a Player in order. The Player turns coordinates into reference pixels with its
// Mapping, then scales and shifts them into target pixels. Mapping state, the brush history and
// the DC's own save stack must move together, and the DC must be restored before the Player is
// destroyed.
int32_t Round(double v) {
    // Adding 0.5 before floor sends halves upwards, so 2.5 becomes 3 and -2.5 becomes -2. The
    // limits come before the cast, which is undefined for a double outside the int32_t range.
    v = std::floor(v + 0.5);
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

class Player {
public:
    Player(HDC dc, const Metafile& mf, double sx, double sy, double tx, double ty)
        : dc_(dc), m_(mf.devicePixels, mf.deviceMillimetres), sx_(sx), sy_(sy), tx_(tx), ty_(ty),
          table_(mf.handles), brushSlot_(mf.handles, false), brush_(GetStockObject(WHITE_BRUSH)) {}

    ~Player() {
        for (HGDIOBJ h : table_)
            if (h) DeleteObject(h);
        for (HGDIOBJ h : dropped_) DeleteObject(h);
    }

    void Play(const Record& r);

private:
    // With a scale of 0.5 and an offset of 10, reference pixel 100 lands on 60.
    int32_t X(double x) const { return Round(m_.X(x) * sx_ + tx_); }
    int32_t Y(double y) const { return Round(m_.Y(y) * sy_ + ty_); }
    bool Slot(int32_t index) const { return index > 0 && static_cast<size_t>(index) < table_.size(); }
    void Store(int32_t index, HGDIOBJ h, bool brush) {
        // The replaced handle may still be selected into the DC, so it waits in dropped_ for the
        // destructor.
        if (table_[static_cast<size_t>(index)]) dropped_.push_back(table_[static_cast<size_t>(index)]);
        table_[static_cast<size_t>(index)] = h;
        brushSlot_[static_cast<size_t>(index)] = brush;
    }
    void Bitmap(const Record& r);

    HDC dc_;
    Mapping m_;
    double sx_, sy_, tx_, ty_;
    std::vector<HGDIOBJ> table_;
    std::vector<bool> brushSlot_;
    std::vector<HGDIOBJ> dropped_;
    HGDIOBJ brush_;                       // the brush PATCOPY paints with
    std::vector<HGDIOBJ> savedBrushes_;   // per SaveDC of the records
};

void Player::Play(const Record& r) {
    if (r.op == Op::SaveDC) {
        // The brush and mapping are saved just when the DC save succeeds, which keeps the three
        // stacks in step.
        if (SaveDC(dc_)) {
            savedBrushes_.push_back(brush_);
            m_.Apply(r);
        }
        return;
    }
    if (r.op == Op::RestoreDC) {
        // Levels count within the records' own saves; none below them.
        const int64_t depth = static_cast<int64_t>(savedBrushes_.size());
        const int64_t level = r.v[0];
        const int64_t keep = level < 0 ? depth + level : level - 1;
        if (keep < 0 || keep >= depth) return;
        // The level is passed as a relative one because the DC also holds the state PlayRecords
        // saved beneath these: with depth 3 and keep 1 it is -2.
        if (!RestoreDC(dc_, static_cast<int>(keep - depth))) return;
        brush_ = savedBrushes_[static_cast<size_t>(keep)];
        savedBrushes_.resize(static_cast<size_t>(keep));
        m_.Apply(r);
        return;
    }
    // Mapping records end here and do not reach the DC, which stays in MM_TEXT.
    if (m_.Apply(r)) return;
    switch (r.op) {
    case Op::SetBkColor: SetBkColor(dc_, static_cast<COLORREF>(r.v[0])); break;
    case Op::SetTextColor: SetTextColor(dc_, static_cast<COLORREF>(r.v[0])); break;
    case Op::SetBkMode: SetBkMode(dc_, r.v[0]); break;
    case Op::SetPolyFillMode: SetPolyFillMode(dc_, r.v[0]); break;
    case Op::SetStretchBltMode: SetStretchBltMode(dc_, r.v[0]); break;
    case Op::CreatePen: {
        if (!Slot(r.v[0])) break;
        // The low four bits hold the line style; end cap, join and pen type bits are dropped.
        const int style = r.v[1] & 0xF;
        HGDIOBJ pen;
        if (style == PS_NULL) {
            pen = GetStockObject(NULL_PEN);
        } else {
            // Dashed and inside-frame pens draw solid.
            int width = r.v[2] == 0 ? 0 : std::max(1, Round(std::fabs(r.v[2] * m_.ScaleX() * sx_)));
            pen = CreatePen(PS_SOLID, width, static_cast<COLORREF>(r.v[3]) & 0xFFFFFF);
        }
        if (pen) Store(r.v[0], pen, false);
        break;
    }
    case Op::CreateBrush: {
        if (!Slot(r.v[0])) break;
        HGDIOBJ brush = nullptr;
        if (r.v[1] == BS_SOLID) brush = CreateSolidBrush(static_cast<COLORREF>(r.v[2]) & 0xFFFFFF);
        else if (r.v[1] == BS_NULL) brush = GetStockObject(NULL_BRUSH);
        if (brush) Store(r.v[0], brush, true);  // hatched and pattern brushes are not drawn
        break;
    }
    case Op::SelectObject: {
        const uint32_t index = static_cast<uint32_t>(r.v[0]);
        if (index & kStockFlag) {
            const uint32_t stock = index & ~kStockFlag;
            // Stock numbers up to NULL_PEN are brushes and then pens; later ones, such as fonts,
            // are skipped. NULL_BRUSH is the last of the brushes, so selecting a stock pen leaves
            // brush_ alone.
            if (stock > NULL_PEN) break;
            HGDIOBJ h = GetStockObject(static_cast<int>(stock));
            if (h && SelectObject(dc_, h) && stock <= NULL_BRUSH) brush_ = h;
        } else if (Slot(r.v[0]) && table_[index]) {
            if (SelectObject(dc_, table_[index]) && brushSlot_[index]) brush_ = table_[index];
        }
        break;
    }
    case Op::DeleteObject:
        if (Slot(r.v[0]) && table_[static_cast<size_t>(r.v[0])]) {
            dropped_.push_back(table_[static_cast<size_t>(r.v[0])]);
            table_[static_cast<size_t>(r.v[0])] = nullptr;
        }
        break;
    case Op::Rectangle: Rectangle(dc_, X(r.v[0]), Y(r.v[1]), X(r.v[2]), Y(r.v[3])); break;
    case Op::Ellipse: Ellipse(dc_, X(r.v[0]), Y(r.v[1]), X(r.v[2]), Y(r.v[3])); break;
    case Op::MoveTo: MoveToEx(dc_, X(r.v[0]), Y(r.v[1]), nullptr); break;
    case Op::LineTo: LineTo(dc_, X(r.v[0]), Y(r.v[1])); break;
    case Op::Polygon: case Op::Polyline: case Op::PolyPolygon: {
        std::vector<POINT> pts(r.points.size());
        for (size_t i = 0; i < pts.size(); ++i) pts[i] = {X(r.points[i].x), Y(r.points[i].y)};
        if (pts.size() > 0x7FFFFFFF) break;
        const int n = static_cast<int>(pts.size());
        // PolyPolygon gets no point total and reads as many points as the counts add up to, so a
        // record's counts must not exceed its points.
        if (r.op == Op::Polygon) Polygon(dc_, pts.data(), n);
        else if (r.op == Op::Polyline) Polyline(dc_, pts.data(), n);
        else if (!r.counts.empty() && r.counts.size() <= 0x7FFFFFFF)
            PolyPolygon(dc_, pts.data(), reinterpret_cast<const INT*>(r.counts.data()),
                        static_cast<int>(r.counts.size()));
        break;
    }
    case Op::StretchDIBits: case Op::SetDIBitsToDevice: case Op::StretchBlt: Bitmap(r); break;
    default: break;
    }
}

void Player::Bitmap(const Record& r) {
    if (r.v[8] != DIB_RGB_COLORS) return;
    const DWORD rop = static_cast<DWORD>(r.v[9]);
    const int32_t x0 = X(r.v[0]), y0 = Y(r.v[1]);
    if (r.op == Op::SetDIBitsToDevice) {
        // The size is in device pixels of the recording: only the playback
        // scale applies to it.
        if (r.info.empty()) return;
        const int32_t w = Round(r.v[2] * sx_), h = Round(r.v[3] * sy_);
        std::vector<uint8_t> info = r.info;
        BITMAPINFOHEADER hd;
        std::memcpy(&hd, info.data(), sizeof hd);
        // The record carries v[11] rows rather than the full image, so the copied header is given
        // that height with its top-down or bottom-up sign kept. The source y is shifted by the
        // start scan to match: row 12 of a band starting at 10 becomes 2.
        hd.biHeight = hd.biHeight < 0 ? -r.v[11] : r.v[11];
        hd.biSizeImage = 0;
        std::memcpy(info.data(), &hd, sizeof hd);
        StretchDIBits(dc_, x0, y0, w, h, r.v[4], r.v[5] - r.v[10], r.v[2], r.v[3], r.bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // Both corners are mapped and the size taken as their difference, so neighbouring blits share
    // an edge instead of rounding apart. The sum is done in double because it can exceed int32_t.
    const int32_t x1 = X(static_cast<double>(r.v[0]) + r.v[2]), y1 = Y(static_cast<double>(r.v[1]) + r.v[3]);
    if (rop == PATCOPY) {
        if (!brush_) return;
        // A flipped mapping can put the far corner first, and FillRect expects ordered edges.
        RECT rc{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        FillRect(dc_, &rc, static_cast<HBRUSH>(brush_));
        return;
    }
    if (rop != SRCCOPY || r.info.empty()) return;
    StretchDIBits(dc_, x0, y0, x1 - x0, y1 - y0, r.v[4], r.v[5], r.v[6], r.v[7], r.bits.data(),
                  reinterpret_cast<const BITMAPINFO*>(r.info.data()), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

bool PlayRecords(HDC dc, const Metafile& mf, const RECT& target) {
    if (mf.devicePixels.cx <= 0 || mf.devicePixels.cy <= 0 || mf.deviceMillimetres.cx <= 0 ||
        mf.deviceMillimetres.cy <= 0)
        return false;
    // The frame in the recording device's pixels.
    const double fx = mf.devicePixels.cx / (mf.deviceMillimetres.cx * 100.0);
    const double fy = mf.devicePixels.cy / (mf.deviceMillimetres.cy * 100.0);
    const double left = mf.frame.left * fx, top = mf.frame.top * fy;
    const double width = (static_cast<double>(mf.frame.right) - mf.frame.left) * fx;
    const double height = (static_cast<double>(mf.frame.bottom) - mf.frame.top) * fy;
    if (width <= 0 || height <= 0) return false;
    // A frame 10000 units of 0.01 mm wide, on 1920 pixels over 480 mm, is 400 pixels wide; a
    // target 200 wide then gives 0.5.
    const double sx = (static_cast<double>(target.right) - target.left) / width;
    const double sy = (static_cast<double>(target.bottom) - target.top) / height;
    const int saved = SaveDC(dc);
    if (!saved) return false;
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // The records start from the default drawing state, whatever the caller had selected;
    // WHITE_BRUSH also matches the Player's initial brush_.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SetBkColor(dc, 0xFFFFFF);
    SetBkMode(dc, OPAQUE);
    SetPolyFillMode(dc, ALTERNATE);
    {
        Player player(dc, mf, sx, sy, target.left - left * sx, target.top - top * sy);
        for (const Record& r : mf.records) player.Play(r);
        // Restoring to this numbered state also unwinds saves the records left open, and deselects
        // their objects before the destructor deletes them.
        RestoreDC(dc, saved);
    }  // the player deletes its objects once the DC has let go of them
    return true;
}

}  // namespace w32meta
