// The metafile functions of the stand-in: recording DCs, metafile handles
// in the GDI's handle table, loading, conversion and playback.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"
#include "gdi/gdi_recorder.h"
#include "gdi/metafile/metafile_model.h"

namespace w32meta {

using w32gdi::Guard;
using w32gdi::Kind;
using w32gdi::State;

namespace {

// Kinds of the metafile handles, after those of the drawing objects.
constexpr Kind kEnhMetaFileKind = static_cast<Kind>(0x40);
// A kind of its own, so that a lookup for an enhanced metafile does not accept a WMF handle, nor
// the reverse.
constexpr Kind kMetaFileKind = static_cast<Kind>(0x41);

// Holds one metafile in two forms that must stay in step: the bytes are what the Get...Bits and
// header calls hand out, the model is what playback and conversion read.
struct MetafileObject : w32gdi::Object {
    explicit MetafileObject(Kind k) : Object(k) {}
    std::vector<uint8_t> bytes;
    Metafile model;
    // The last WMF made from it (GetWinMetaFileBits is called for the size
    // and then for the bytes).
    std::vector<uint8_t> wmf;
    // Together with the two sizes below, the inputs the cached WMF was made for. They mean nothing
    // while wmf is empty.
    int wmfMode = 0;
    SIZE wmfPixels{}, wmfMillimetres{};
};

// Takes no lock itself. The pointer leads into the handle table, so the caller must hold the State
// lock from the lookup until it has finished with the object; a delete on another thread could
// otherwise free it.
MetafileObject* FindMetafile(HANDLE h, Kind kind) {
    return State::Instance().FindAs<MetafileObject>(h, kind);
}

// Takes the State lock itself, although CloseEnhMetaFile calls it while already holding a Guard.
// The lock therefore has to let the same thread enter it again.
HANDLE AddMetafile(Kind kind, std::vector<uint8_t> bytes, Metafile model) {
    auto o = std::make_unique<MetafileObject>(kind);
    o->bytes = std::move(bytes);
    o->model = std::move(model);
    State& s = State::Instance();
    Guard g(s.lock);
    return s.Add(std::move(o));
}

// Sizes the buffer by seeking to the end. An empty file counts as read and yields no bytes, which
// leaves it to the parser to accept or refuse them.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // ftell reports an error as -1, which must be stopped here before the cast to size_t turns it
    // into a huge size.
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        // An empty vector may have a null data pointer, so fread is skipped for size 0. A short
        // read fails the whole call.
        ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

// The size and copy protocol shared by the Get...Bits functions. A null buffer asks for the size,
// and a buffer that is too small gets nothing at all: 100 bytes into a buffer of 60 returns 0
// without a partial copy.
UINT CopyOut(const std::vector<uint8_t>& bytes, UINT size, void* buffer) {
    if (bytes.size() > 0xFFFFFFFFu) return 0;
    if (!buffer) return static_cast<UINT>(bytes.size());
    if (size < bytes.size()) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<UINT>(bytes.size());
}

// The recorder behind CreateEnhMetaFileA.
class EmfRecorder : public w32gdi::GdiRecorder {
public:
    // Both components of pixels must be positive, because Finish divides by them;
    // CreateEnhMetaFileA checks this. Without a frame, Finish works one out from what was drawn.
    EmfRecorder(SIZE pixels, SIZE mm, const RECT* frame) {
        mf_.devicePixels = pixels;
        mf_.deviceMillimetres = mm;
        if (frame) {
            mf_.frame = *frame;
            haveFrame_ = true;
        }
    }

    // Completes the header fields and moves the metafile out, so it can be called once, after the
    // last record.
    Metafile Finish() {
        // Index 0 is never given to an object, hence the extra one. used_ does not shrink when
        // objects are deleted, so this is the highest index ever used plus one: two slots give 3.
        mf_.handles = static_cast<uint32_t>(used_.size()) + 1;
        ComputeBounds(mf_);
        if (!haveFrame_) {
            const RECT& b = mf_.bounds;
            // Device pixels to hundredths of a millimetre, the unit of the frame. The product is
            // formed in 64 bits and divided last, which keeps both range and precision.
            auto mmX = [&](LONG v) { return static_cast<LONG>(static_cast<int64_t>(v) * mf_.deviceMillimetres.cx * 100 / mf_.devicePixels.cx); };
            auto mmY = [&](LONG v) { return static_cast<LONG>(static_cast<int64_t>(v) * mf_.deviceMillimetres.cy * 100 / mf_.devicePixels.cy); };
            // Bounds with right below left mean that nothing was drawn. Otherwise right and bottom
            // are inclusive, so one is added: pixels 0 to 99 on a device of 1000 pixels and 250 mm
            // give 100 * 250 * 100 / 1000 = 2500, that is 25 mm.
            mf_.frame = b.right < b.left ? RECT{0, 0, 0, 0} : RECT{mmX(b.left), mmY(b.top), mmX(b.right + 1), mmY(b.bottom + 1)};
        }
        return std::move(mf_);
    }

    // Mapping calls are recorded as they come, and drawing calls keep their logical coordinates.
    // ComputeBounds replays the mapping later, so the order of the records matters.
    bool SetMapMode(int mode) override { return Add(Op::SetMapMode, mode); }
    bool SetWindowExtEx(int x, int y) override { return Add(Op::SetWindowExt, x, y); }
    bool SetWindowOrgEx(int x, int y) override { return Add(Op::SetWindowOrg, x, y); }
    bool SetViewportExtEx(int x, int y) override { return Add(Op::SetViewportExt, x, y); }
    bool SetViewportOrgEx(int x, int y) override { return Add(Op::SetViewportOrg, x, y); }
    bool SaveDC() override {
        // The brush is the one selection tracked here, because FillRect has to put it back; the
        // stack must follow the DC's own save levels.
        saved_.push_back(brush_);
        return Add(Op::SaveDC);
    }
    bool RestoreDC(int level) override {
        const int64_t depth = static_cast<int64_t>(saved_.size());
        // A negative level counts back from the top, a positive one is the absolute level starting
        // at 1. With three saves, -1 gives keep 2 and restores the newest, while 1 gives keep 0
        // and drops all three. Level 0 or one out of range leaves the tracked brush alone.
        const int64_t keep = level < 0 ? depth + level : static_cast<int64_t>(level) - 1;
        if (keep >= 0 && keep < depth) {
            brush_ = saved_[static_cast<size_t>(keep)];
            saved_.resize(static_cast<size_t>(keep));
        }
        return Add(Op::RestoreDC, level);
    }
    bool SetBkColor(COLORREF c) override { return Add(Op::SetBkColor, static_cast<int32_t>(c)); }
    bool SetBkMode(int mode) override { return Add(Op::SetBkMode, mode); }
    bool SetTextColor(COLORREF c) override { return Add(Op::SetTextColor, static_cast<int32_t>(c)); }
    bool SetPolyFillMode(int mode) override { return Add(Op::SetPolyFillMode, mode); }
    bool SetStretchBltMode(int mode) override { return Add(Op::SetStretchBltMode, mode); }
    // IndexOf may first append a create record, which puts the creation ahead of the selection
    // that needs it.
    bool SelectObject(const w32gdi::RecordedObject& o) override {
        const int32_t index = IndexOf(o);
        if (index == 0) return false;
        if (!o.isPen) brush_ = index;
        return Add(Op::SelectObject, index);
    }
    // An object that was never selected or used for a fill has no record, so its deletion is not
    // recorded either. Forgetting the handle matters as well: the GDI may give the same value to a
    // new object, which then needs its own create record.
    void DeleteObject(HGDIOBJ handle) override {
        auto it = index_.find(handle);
        if (it == index_.end()) return;
        Add(Op::DeleteObject, it->second);
        used_[static_cast<size_t>(it->second - 1)] = false;
        index_.erase(it);
    }

    bool Rectangle(int l, int t, int r, int b) override { return Add4(Op::Rectangle, l, t, r, b); }
    bool Ellipse(int l, int t, int r, int b) override { return Add4(Op::Ellipse, l, t, r, b); }
    bool Polygon(const POINT* p, int n) override { return AddPoints(Op::Polygon, p, n); }
    bool Polyline(const POINT* p, int n) override { return AddPoints(Op::Polyline, p, n); }
    // The counts are checked and summed in 64 bits before any point is read, since their sum
    // decides how far the point array is read. A polygon with zero points is accepted.
    bool PolyPolygon(const POINT* p, const INT* counts, int polygons) override {
        if (!counts || polygons <= 0) return false;
        int64_t total = 0;
        for (int i = 0; i < polygons; ++i) {
            if (counts[i] < 0) return false;
            total += counts[i];
        }
        if (total > 0x7FFFFFF || !p) return false;
        Record r;
        r.op = Op::PolyPolygon;
        r.points.assign(p, p + total);
        r.counts.assign(counts, counts + polygons);
        mf_.records.push_back(std::move(r));
        return true;
    }
    bool MoveToEx(int x, int y) override { return Add(Op::MoveTo, x, y); }
    bool LineTo(int x, int y) override { return Add(Op::LineTo, x, y); }
    bool FillRect(const RECT& rc, const w32gdi::RecordedObject& brush) override {
        // Painted as a PATCOPY blit with the brush selected for it.
        const int32_t previous = brush_;
        // Resolved before anything else is recorded, so a brush that cannot be recorded leaves no
        // half-finished fill. brush_ is not changed, as the selection lasts for this one blit.
        const int32_t index = IndexOf(brush);
        if (index == 0) return false;
        Add(Op::SelectObject, index);
        Record r;
        r.op = Op::StretchBlt;
        // Right and bottom are exclusive, so the plain difference is the size: 10 to 30 is 20
        // wide.
        r.v[0] = rc.left, r.v[1] = rc.top, r.v[2] = rc.right - rc.left, r.v[3] = rc.bottom - rc.top;
        r.v[6] = r.v[2], r.v[7] = r.v[3];
        r.v[9] = static_cast<int32_t>(PATCOPY);
        mf_.records.push_back(std::move(r));
        // Puts back the brush that the program believes is selected; later shapes would otherwise
        // be filled with the one used here.
        if (previous) Add(Op::SelectObject, previous);
        return true;
    }
    bool StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                       const BITMAPINFO* info, UINT usage, DWORD rop) override {
        Record r;
        r.op = Op::StretchDIBits;
        r.v[0] = x, r.v[1] = y, r.v[2] = w, r.v[3] = h, r.v[4] = sx, r.v[5] = sy, r.v[6] = sw, r.v[7] = sh;
        r.v[8] = static_cast<int32_t>(usage), r.v[9] = static_cast<int32_t>(rop);
        // Copying comes before the push, so a DIB that is refused adds no record. The -1 asks for
        // all the rows the header declares.
        if (!CopyDib(info, bits, -1, usage, r)) return false;
        mf_.records.push_back(std::move(r));
        return true;
    }
    bool SetDIBitsToDevice(int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start, UINT lines,
                           const void* bits, const BITMAPINFO* info, UINT usage) override {
        // These unsigned values are stored in signed 32-bit fields, so larger ones are refused
        // rather than turned negative.
        if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || lines > 0x7FFFFFFF || start > 0x7FFFFFFF) return false;
        Record r;
        r.op = Op::SetDIBitsToDevice;
        // This call does not scale, so width and height serve as both destination and source size.
        r.v[0] = x, r.v[1] = y, r.v[2] = r.v[6] = static_cast<int32_t>(w), r.v[3] = r.v[7] = static_cast<int32_t>(h);
        r.v[4] = sx, r.v[5] = sy, r.v[8] = static_cast<int32_t>(usage);
        r.v[10] = static_cast<int32_t>(start), r.v[11] = static_cast<int32_t>(lines);
        // The caller's bits hold just the band of `lines` rows, so no more than that may be read,
        // even if the header declares a taller image.
        if (!CopyDib(info, bits, lines, usage, r)) return false;
        mf_.records.push_back(std::move(r));
        return true;
    }
    bool Blt(const w32gdi::RecordedBlt& b) override {
        Record r;
        r.op = Op::StretchBlt;
        r.v[0] = b.x, r.v[1] = b.y, r.v[2] = b.width, r.v[3] = b.height;
        r.v[4] = b.sourceX, r.v[5] = b.sourceY, r.v[6] = b.sourceWidth, r.v[7] = b.sourceHeight;
        r.v[9] = static_cast<int32_t>(b.rop);
        // A blit with a DIB carries its own copy of the pixels and no longer depends on the source
        // DC. One without a DIB is just rectangles and a raster operation.
        if (b.info) {
            if (!CopyDib(b.info, b.bits, -1, DIB_RGB_COLORS, r)) return false;
            // The source pixels are the whole DIB now.
            r.v[4] = 0, r.v[5] = 0;
            r.v[6] = b.sourceWidth < 0 ? -b.sourceWidth : b.sourceWidth;
            r.v[7] = b.sourceHeight < 0 ? -b.sourceHeight : b.sourceHeight;
        }
        mf_.records.push_back(std::move(r));
        return true;
    }

private:
    bool Add(Op op, int32_t a = 0, int32_t b = 0) {
        Record r;
        r.op = op;
        r.v[0] = a;
        r.v[1] = b;
        mf_.records.push_back(std::move(r));
        return true;
    }
    bool Add4(Op op, int l, int t, int r, int b) {
        Record rec;
        rec.op = op;
        rec.v[0] = l, rec.v[1] = t, rec.v[2] = r, rec.v[3] = b;
        mf_.records.push_back(std::move(rec));
        return true;
    }
    // The points are copied, so the caller's array need not outlive the call. Zero points are
    // accepted and give an empty record.
    bool AddPoints(Op op, const POINT* p, int n) {
        if (!p || n < 0) return false;
        Record r;
        r.op = op;
        r.points.assign(p, p + n);
        mf_.records.push_back(std::move(r));
        return true;
    }
    // Copies header and pixels into r, or returns false before touching either. A negative `lines`
    // stands for the full height of the DIB.
    bool CopyDib(const BITMAPINFO* info, const void* bits, int64_t lines, UINT usage, Record& r) {
        if (!info || !bits || usage != DIB_RGB_COLORS) return false;
        const uint64_t infoBytes = DibInfoBytes(info->bmiHeader);
        if (infoBytes == 0) return false;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        // A negative height marks a top-down DIB. It is widened before the sign is turned, because
        // the lowest 32-bit value has no positive counterpart.
        const uint64_t height = h.biHeight < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(h.biHeight))
                                               : static_cast<uint64_t>(h.biHeight);
        const uint64_t rows = lines < 0 ? height : static_cast<uint64_t>(lines);
        const uint64_t bytes = DibRowBytes(h) * rows;
        // A band cannot have more rows than the image: a height of -20 allows up to 20. The second
        // test keeps header and pixels, with 256 bytes to spare, within a signed 32-bit size.
        if (rows > height || bytes > 0x7FFFFFFFu - infoBytes - 256) return false;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(info);
        r.info.assign(p, p + infoBytes);
        const uint8_t* q = static_cast<const uint8_t*>(bits);
        r.bits.assign(q, q + bytes);
        return true;
    }
    // The record index of a pen or brush; made (CREATEPEN, CREATEBRUSHINDIRECT)
    // the first time it is selected. 0 when it cannot be recorded.
    int32_t IndexOf(const w32gdi::RecordedObject& o) {
        // Stock objects need no create record and no slot; the flag bit also keeps stock object 0
        // distinct from the failure value 0.
        if (o.stockIndex >= 0) return static_cast<int32_t>(kStockFlag | static_cast<uint32_t>(o.stockIndex));
        if (!o.handle) return 0;
        auto it = index_.find(o.handle);
        if (it != index_.end()) return it->second;
        // Takes the lowest free slot, so indexes are reused: with slots 0 to 2 filled and slot 1
        // released, the next object gets index 2.
        size_t slot = 0;
        while (slot < used_.size() && used_[slot]) ++slot;
        // The last slot allowed is 0xFFFD, which keeps the handle count computed in Finish at
        // 0xFFFF or below, within 16 bits.
        if (slot >= 0xFFFE) return 0;
        if (slot == used_.size()) used_.push_back(true);
        used_[slot] = true;
        const int32_t index = static_cast<int32_t>(slot + 1);
        Record r;
        r.v[0] = index;
        if (o.isPen) {
            r.op = Op::CreatePen;
            r.v[1] = static_cast<int32_t>(o.logPen.lopnStyle);
            r.v[2] = o.logPen.lopnWidth.x;
            r.v[3] = static_cast<int32_t>(o.logPen.lopnColor);
        } else {
            r.op = Op::CreateBrush;
            r.v[1] = static_cast<int32_t>(o.logBrush.lbStyle);
            r.v[2] = static_cast<int32_t>(o.logBrush.lbColor);
            r.v[3] = static_cast<int32_t>(o.logBrush.lbHatch);
        }
        // Must be appended before the index is returned, because the caller's next record refers
        // to it.
        mf_.records.push_back(std::move(r));
        index_[o.handle] = index;
        return index;
    }

    Metafile mf_;
    bool haveFrame_ = false;
    // Live GDI handles and their record indexes. Stock objects never appear here.
    std::unordered_map<HGDIOBJ, int32_t> index_;
    // Slot i belongs to index i + 1; true while the object exists.
    std::vector<bool> used_;
    // Starts as the white stock brush, which a new DC has selected, so FillRect has something to
    // restore even before the first SelectObject.
    int32_t brush_ = static_cast<int32_t>(kStockFlag | WHITE_BRUSH);
    std::vector<int32_t> saved_;
};

}  // namespace

// Without a DC the screen is measured, through a DC that is borrowed and given back here. The
// results are not checked, so callers must test for positive sizes before dividing by them.
void DeviceSizeOf(HDC dc, SIZE& pixels, SIZE& millimetres) {
    HDC screen = dc ? nullptr : GetDC(nullptr);
    HDC d = dc ? dc : screen;
    pixels = {GetDeviceCaps(d, HORZRES), GetDeviceCaps(d, VERTRES)};
    millimetres = {GetDeviceCaps(d, HORZSIZE), GetDeviceCaps(d, VERTSIZE)};
    if (screen) ReleaseDC(nullptr, screen);
}

}  // namespace w32meta

using namespace w32meta;

extern "C" {

W32API HDC WINAPI CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR /*description*/) {
    if (w32::ConsumeFailure("CreateEnhMetaFileA")) return nullptr;
    if (file) return nullptr;  // memory metafiles only
    SIZE px, mm;
    DeviceSizeOf(reference, px, mm);
    if (px.cx <= 0 || px.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) return nullptr;
    return w32gdi::CreateRecordingDC(reference, std::make_unique<EmfRecorder>(px, mm, frame));
}

W32API HENHMETAFILE WINAPI CloseEnhMetaFile(HDC dc) {
    State& s = State::Instance();
    Guard g(s.lock);
    // The type is tested before the DC is closed: a DC that is not recording an EMF stays as it
    // was, and the static_cast below is known to be valid.
    if (!dynamic_cast<EmfRecorder*>(w32gdi::RecorderOf(dc))) return nullptr;
    std::unique_ptr<w32gdi::GdiRecorder> recorder = w32gdi::CloseRecordingDC(dc);
    auto* emf = static_cast<EmfRecorder*>(recorder.get());
    // Finish has to run before WriteEmf, since it fills in the handle count, bounds and frame.
    Metafile model = emf->Finish();
    std::vector<uint8_t> bytes = WriteEmf(model);
    return AddMetafile(kEnhMetaFileKind, std::move(bytes), std::move(model));
}

W32API BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile) {
    State& s = State::Instance();
    Guard g(s.lock);
    // Lookup and removal happen under one Guard, so no other thread can delete the handle in
    // between. A WMF handle is refused here.
    if (!FindMetafile(metafile, kEnhMetaFileKind)) return FALSE;
    s.Remove(metafile);
    return TRUE;
}

W32API BOOL WINAPI DeleteMetaFile(HMETAFILE metafile) {
    State& s = State::Instance();
    Guard g(s.lock);
    if (!FindMetafile(metafile, kMetaFileKind)) return FALSE;
    s.Remove(metafile);
    return TRUE;
}

W32API UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer) {
    State& s = State::Instance();
    Guard g(s.lock);
    MetafileObject* o = FindMetafile(metafile, kEnhMetaFileKind);
    return o ? CopyOut(o->bytes, size, buffer) : 0;
}

W32API UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID buffer) {
    State& s = State::Instance();
    Guard g(s.lock);
    MetafileObject* o = FindMetafile(metafile, kMetaFileKind);
    return o ? CopyOut(o->bytes, size, buffer) : 0;
}

W32API UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, LPENHMETAHEADER header) {
    State& s = State::Instance();
    Guard g(s.lock);
    MetafileObject* o = FindMetafile(metafile, kEnhMetaFileKind);
    if (!o || o->bytes.size() < 8) return 0;
    // An EMF starts with its header record, whose own size is the little-endian field at offset 4:
    // the bytes 6C 00 00 00 give 108.
    UINT headerBytes = o->bytes[4] | (o->bytes[5] << 8) | (o->bytes[6] << 16) | (static_cast<UINT>(o->bytes[7]) << 24);
    // Headers can be longer than the structure, for instance with a description behind it; the
    // clamp keeps the copy within ENHMETAHEADER.
    if (headerBytes > sizeof(ENHMETAHEADER)) headerBytes = sizeof(ENHMETAHEADER);
    if (!header) return headerBytes;
    // Unlike CopyOut, a small buffer here receives as much of the header as fits, and the return
    // value tells how much.
    UINT n = size < headerBytes ? size : headerBytes;
    std::memcpy(header, o->bytes.data(), n);
    return n;
}

W32API UINT WINAPI GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer, INT mapMode,
                                      HDC reference) {
    State& s = State::Instance();
    Guard g(s.lock);
    MetafileObject* o = FindMetafile(metafile, kEnhMetaFileKind);
    if (!o) return 0;
    SIZE px, mm;
    DeviceSizeOf(reference, px, mm);
    if (px.cx <= 0 || px.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) return 0;
    // The mode and the device sizes are the inputs to EmfToWmf besides the model, so a change in
    // one of them forces a new conversion. When they match, the second call copies the very bytes
    // whose size the first one reported.
    if (o->wmf.empty() || o->wmfMode != mapMode || o->wmfPixels.cx != px.cx || o->wmfPixels.cy != px.cy ||
        o->wmfMillimetres.cx != mm.cx || o->wmfMillimetres.cy != mm.cy) {
        o->wmf = WriteWmf(EmfToWmf(o->model, mapMode, px, mm));
        o->wmfMode = mapMode;
        o->wmfPixels = px;
        o->wmfMillimetres = mm;
    }
    return CopyOut(o->wmf, size, buffer);
}

W32API HENHMETAFILE WINAPI SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference,
                                              const METAFILEPICT* picture) {
    if (!bits) return nullptr;
    Metafile wmf;
    if (!ParseWmf(bits, size, wmf)) return nullptr;
    SIZE px, mm;
    DeviceSizeOf(reference, px, mm);
    if (px.cx <= 0 || px.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) return nullptr;
    // Zero extents tell WmfToEmf to derive the frame from the WMF's window. The picture's extents
    // replace them just for the two modes in which they give a size in hundredths of a millimetre.
    LONG extX = 0, extY = 0;
    if (picture && (picture->mm == MM_ANISOTROPIC || picture->mm == MM_ISOTROPIC)) {
        extX = picture->xExt;
        extY = picture->yExt;
    }
    Metafile emf = WmfToEmf(std::move(wmf), extX, extY, px, mm);
    std::vector<uint8_t> bytes = WriteEmf(emf);
    return AddMetafile(kEnhMetaFileKind, std::move(bytes), std::move(emf));
}

// The file's bytes are kept as read, not written anew from the model, so GetEnhMetaFileBits
// returns exactly what the file held.
W32API HENHMETAFILE WINAPI GetEnhMetaFileA(LPCSTR path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    Metafile model;
    if (!ParseEmf(bytes.data(), bytes.size(), model)) return nullptr;
    return AddMetafile(kEnhMetaFileKind, std::move(bytes), std::move(model));
}

W32API HMETAFILE WINAPI GetMetaFileA(LPCSTR path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    Metafile model;
    if (!ParseWmf(bytes.data(), bytes.size(), model)) return nullptr;  // placeable files fail here
    return AddMetafile(kMetaFileKind, std::move(bytes), std::move(model));
}

W32API BOOL WINAPI PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
    State& s = State::Instance();
    Guard g(s.lock);
    MetafileObject* o = FindMetafile(metafile, kEnhMetaFileKind);
    if (!o || !rect || !s.FindAs<w32gdi::DC>(dc, Kind::DC)) return FALSE;
    // The rectangle is in logical units of the target DC, while playback gets device units. With
    // MM_TEXT and a viewport origin of 50, 0 to 100 becomes 50 to 150. A mapping that flips an
    // axis leaves the corners in reverse order.
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    if (!LPtoDP(dc, corners, 2)) return FALSE;
    RECT target{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    // The Guard is held through the whole playback, which keeps the model from being deleted
    // meanwhile.
    return PlayRecords(dc, o->model, target) ? TRUE : FALSE;
}

}  // extern "C"
