// EMF bytes to the record model and back (MS-EMF record layouts).
#include <cstring>

#include "gdi/metafile/metafile_bytes.h"
#include "gdi/metafile/metafile_model.h"

namespace w32meta {

namespace {

// One record of the file, its size already checked against the file.
struct EmfRecord {
    // Points at the record's type field inside the caller's buffer, so field offsets count from
    // there and the 8 bytes of type and size are part of them. The buffer is not owned and must
    // outlive the record.
    const uint8_t* p;
    uint32_t type;
    uint32_t size;
};

// Reads `count` points starting at offset `at`, as 16-bit or 32-bit pairs. Callers must make sure
// `at` does not exceed the record size, because the subtraction below is unsigned.
bool ReadPoints(const EmfRecord& r, uint32_t at, uint64_t count, bool small, std::vector<POINT>& out) {
    const uint64_t each = small ? 4 : 8;
    // Dividing the room left avoids overflow in count times size, and testing before the resize
    // keeps a huge count from causing a huge allocation. With size 44, `at` 28 and small points,
    // 16 / 4 allows at most 4.
    if (count > (r.size - at) / each) return false;
    out.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* q = r.p + at + i * each;
        out[i].x = small ? I16(q) : I32(q);
        out[i].y = small ? I16(q + 2) : I32(q + 4);
    }
    return true;
}

// Copies the source bitmap of a bitmap record after checking that the two
// ranges lie inside the record and hold a sound DIB of `scans` lines.
bool ReadBitmap(const EmfRecord& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
                int64_t scans, Record& out) {
    // The sums are taken in 64 bits so they cannot wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10
    // in 32 bits and pass.
    if (static_cast<uint64_t>(offBmi) + cbBmi > r.size || static_cast<uint64_t>(offBits) + cbBits > r.size)
        return false;
    // Offsets count from the start of the record, so anything below 8 would overlap its type and
    // size.
    if (offBmi < 8 || offBits < 8) return false;
    // This has to pass before the header is copied, since the copy has no length check of its own.
    if (!DibIsSound(r.p + offBmi, cbBmi, cbBits, scans)) return false;
    BITMAPINFOHEADER h;
    // Copied rather than cast, because offBmi need not be aligned for the structure.
    std::memcpy(&h, r.p + offBmi, sizeof h);
    uint64_t infoBytes = DibInfoBytes(h);
    // Keeps only the bytes that DibInfoBytes derives from the header, not all of cbBmi. WriteEmf
    // later takes the stored size as the new cbBmi.
    out.info.assign(r.p + offBmi, r.p + offBmi + infoBytes);
    out.bits.assign(r.p + offBits, r.p + offBits + cbBits);
    return true;
}

// Decodes one known record; false when its fields do not fit it. Unknown
// records and records that name no usable object set `keep` false.
bool DecodeRecord(const EmfRecord& r, uint32_t handles, Record& rec, bool& keep) {
    // The two results differ in weight: returning false makes ParseEmf reject the whole file,
    // while clearing `keep` drops just this record and the walk goes on.
    keep = true;
    // Each case calls this with the length of its fixed part before it reads a field, as the reads
    // themselves are unchecked.
    auto need = [&](uint32_t bytes) { return r.size >= bytes; };
    const uint8_t* p = r.p;
    // This switch only maps the file's type to an op; the next one reads fields by op, so types
    // with the same layout share a reader. Where 16-bit or BitBlt forms differ, the reader looks
    // at r.type again.
    switch (r.type) {
    case emr::kSetMapMode: rec.op = Op::SetMapMode; break;
    case emr::kSetBkMode: rec.op = Op::SetBkMode; break;
    case emr::kSetPolyFillMode: rec.op = Op::SetPolyFillMode; break;
    case emr::kSetStretchBltMode: rec.op = Op::SetStretchBltMode; break;
    case emr::kSetBkColor: rec.op = Op::SetBkColor; break;
    case emr::kSetTextColor: rec.op = Op::SetTextColor; break;
    case emr::kRestoreDC: rec.op = Op::RestoreDC; break;
    case emr::kSelectObject: rec.op = Op::SelectObject; break;
    case emr::kDeleteObject: rec.op = Op::DeleteObject; break;
    case emr::kSetWindowExtEx: rec.op = Op::SetWindowExt; break;
    case emr::kSetWindowOrgEx: rec.op = Op::SetWindowOrg; break;
    case emr::kSetViewportExtEx: rec.op = Op::SetViewportExt; break;
    case emr::kSetViewportOrgEx: rec.op = Op::SetViewportOrg; break;
    case emr::kMoveToEx: rec.op = Op::MoveTo; break;
    case emr::kLineTo: rec.op = Op::LineTo; break;
    // Has no fields after type and size, so there is nothing left to read.
    case emr::kSaveDC: rec.op = Op::SaveDC; return true;
    case emr::kRectangle: rec.op = Op::Rectangle; break;
    case emr::kEllipse: rec.op = Op::Ellipse; break;
    case emr::kCreatePen: rec.op = Op::CreatePen; break;
    case emr::kCreateBrushIndirect: rec.op = Op::CreateBrush; break;
    case emr::kPolygon: case emr::kPolygon16: rec.op = Op::Polygon; break;
    case emr::kPolyline: case emr::kPolyline16: rec.op = Op::Polyline; break;
    case emr::kPolyPolygon: case emr::kPolyPolygon16: rec.op = Op::PolyPolygon; break;
    case emr::kStretchDIBits: rec.op = Op::StretchDIBits; break;
    case emr::kSetDIBitsToDevice: rec.op = Op::SetDIBitsToDevice; break;
    case emr::kBitBlt: case emr::kStretchBlt: rec.op = Op::StretchBlt; break;
    default: keep = false; return true;
    }
    // For the three bitmap ops the slots of `v` have a fixed meaning whatever the file order: 0-3
    // destination x, y, width, height; 4-7 the same for the source; 8 usage; 9 raster operation;
    // 10 and 11 first scan and scan count. WriteEmf relies on the same slots.
    switch (rec.op) {
    case Op::SetMapMode: case Op::SetBkMode: case Op::SetPolyFillMode: case Op::SetStretchBltMode:
    case Op::SetBkColor: case Op::SetTextColor: case Op::RestoreDC: case Op::SelectObject: case Op::DeleteObject:
        if (!need(12)) return false;
        rec.v[0] = I32(p + 8);
        // Usable indices run from 1 to handles - 1, as slot 0 stands for the metafile itself; with
        // 3 handles, 1 and 2 pass. SelectObject is not filtered this way, since stock objects are
        // named by values with the high bit set.
        if (rec.op == Op::DeleteObject && (rec.v[0] <= 0 || static_cast<uint32_t>(rec.v[0]) >= handles)) keep = false;
        return true;
    case Op::SetWindowExt: case Op::SetWindowOrg: case Op::SetViewportExt: case Op::SetViewportOrg:
    case Op::MoveTo: case Op::LineTo:
        if (!need(16)) return false;
        rec.v[0] = I32(p + 8);
        rec.v[1] = I32(p + 12);
        return true;
    case Op::Rectangle: case Op::Ellipse:
        if (!need(24)) return false;
        for (int i = 0; i < 4; ++i) rec.v[i] = I32(p + 8 + 4 * i);
        return true;
    case Op::CreatePen:  // ihPen, LOGPEN {style, width POINTL, colour}
        if (!need(28)) return false;
        rec.v[0] = I32(p + 8);
        rec.v[1] = I32(p + 12);
        // LOGPEN holds its width as a point of which only x counts, so the y half at offset 20 is
        // skipped and the colour comes from 24.
        rec.v[2] = I32(p + 16);
        rec.v[3] = I32(p + 24);
        if (rec.v[0] <= 0 || static_cast<uint32_t>(rec.v[0]) >= handles) keep = false;
        return true;
    case Op::CreateBrush:  // ihBrush, LOGBRUSH32 {style, colour, hatch}
        if (!need(24)) return false;
        rec.v[0] = I32(p + 8);
        rec.v[1] = I32(p + 12);
        rec.v[2] = I32(p + 16);
        rec.v[3] = I32(p + 20);
        if (rec.v[0] <= 0 || static_cast<uint32_t>(rec.v[0]) >= handles) keep = false;
        return true;
    case Op::Polygon: case Op::Polyline: {  // bounds, count, points
        // 28 is 8 bytes of type and size, 16 of bounds and 4 of count. The bounds are not kept;
        // WriteEmf works them out again from the points.
        if (!need(28)) return false;
        const bool small = r.type == emr::kPolygon16 || r.type == emr::kPolyline16;
        return ReadPoints(r, 28, U32(p + 24), small, rec.points);
    }
    case Op::PolyPolygon: {  // bounds, polygons, points, counts, points
        if (!need(32)) return false;
        const bool small = r.type == emr::kPolyPolygon16;
        uint64_t polys = U32(p + 24), total = U32(p + 28);
        // Keeps the count table inside the record. It also ensures that 32 + 4 * polys stays
        // within r.size, which ReadPoints needs for its start offset.
        if (polys > (r.size - 32) / 4) return false;
        // Summed in 64 bits so that large counts cannot wrap round and match the total by
        // accident.
        uint64_t sum = 0;
        rec.counts.resize(static_cast<size_t>(polys));
        for (size_t i = 0; i < rec.counts.size(); ++i) {
            uint32_t c = U32(p + 32 + 4 * i);
            sum += c;
            // The clamp only keeps the signed conversion from going negative. A clamped count
            // never reaches an accepted record, because so many points could not fit in one and
            // ReadPoints would fail.
            rec.counts[i] = static_cast<int32_t>(c > 0x7FFFFFFF ? 0x7FFFFFFF : c);
        }
        if (sum != total) return false;
        return ReadPoints(r, static_cast<uint32_t>(32 + 4 * polys), total, small, rec.points);
    }
    case Op::StretchDIBits: {
        // bounds; xDest yDest xSrc ySrc cxSrc cySrc; offBmi cbBmi offBits
        // cbBits; usage rop; cxDest cyDest
        if (!need(80)) return false;
        rec.v[0] = I32(p + 24);
        rec.v[1] = I32(p + 28);
        rec.v[4] = I32(p + 32);
        rec.v[5] = I32(p + 36);
        rec.v[6] = I32(p + 40);
        rec.v[7] = I32(p + 44);
        rec.v[8] = I32(p + 64);
        rec.v[9] = I32(p + 68);
        // The destination size comes last in this record, after usage and raster operation, yet
        // goes to slots 2 and 3 like in the other bitmap ops.
        rec.v[2] = I32(p + 72);
        rec.v[3] = I32(p + 76);
        // The record is kept with empty `info` and `bits`, which WriteEmf turns back into zero
        // offsets and sizes.
        if (U32(p + 52) == 0) return true;  // no bitmap: nothing to draw from
        // This record carries no scan count of its own, hence -1 instead of a number of lines.
        return ReadBitmap(r, U32(p + 48), U32(p + 52), U32(p + 56), U32(p + 60), -1, rec);
    }
    case Op::SetDIBitsToDevice: {
        // bounds; xDest yDest xSrc ySrc cxSrc cySrc; offBmi cbBmi offBits
        // cbBits; usage; iStartScan cScans
        if (!need(76)) return false;
        rec.v[0] = I32(p + 24);
        rec.v[1] = I32(p + 28);
        rec.v[4] = I32(p + 32);
        rec.v[5] = I32(p + 36);
        // This call does not stretch, so the one size in the record serves as both source and
        // destination size.
        rec.v[2] = rec.v[6] = I32(p + 40);
        rec.v[3] = rec.v[7] = I32(p + 44);
        rec.v[8] = I32(p + 64);
        rec.v[10] = I32(p + 68);
        rec.v[11] = I32(p + 72);
        // Unlike the other two bitmap ops, this one is refused without a bitmap, so WriteEmf can
        // write its offsets unconditionally.
        if (U32(p + 52) == 0) return false;
        // A negative count must not reach ReadBitmap, where -1 is what the other records pass for
        // having no count.
        if (rec.v[11] < 0) return false;
        return ReadBitmap(r, U32(p + 48), U32(p + 52), U32(p + 56), U32(p + 60), rec.v[11], rec);
    }
    case Op::StretchBlt: {
        // bounds; xDest yDest cxDest cyDest; rop; xSrc ySrc; xform (24);
        // bkColour usage offBmi cbBmi offBits cbBits [cxSrc cySrc]
        const bool stretch = r.type == emr::kStretchBlt;
        // The layouts agree up to offset 100; StretchBlt then adds the two source extents.
        if (!need(stretch ? 108 : 100)) return false;
        for (int i = 0; i < 4; ++i) rec.v[i] = I32(p + 8 + 16 + 4 * i);
        rec.v[9] = I32(p + 40);
        rec.v[4] = I32(p + 44);
        rec.v[5] = I32(p + 48);
        rec.v[8] = I32(p + 80);
        // BitBlt stores no source size, so it takes the destination's. WriteEmf uses this equality
        // to tell the two record types apart.
        rec.v[6] = stretch ? I32(p + 100) : rec.v[2];
        rec.v[7] = stretch ? I32(p + 104) : rec.v[3];
        if (U32(p + 88) == 0) return true;  // no source bitmap
        return ReadBitmap(r, U32(p + 84), U32(p + 88), U32(p + 92), U32(p + 96), -1, rec);
    }
    default: return true;
    }
}

}  // namespace

// Checks the header, then walks the records until the EOF record, which must be present. `out` is
// cleared first and filled along the way, so after a false return it may hold part of a file.
bool ParseEmf(const uint8_t* data, size_t size, Metafile& out) {
    out = Metafile();
    // 88 bytes is the basic header, and every header field read below lies within it.
    if (!data || size < 88) return false;
    if (U32(data) != emr::kHeader) return false;
    const uint32_t headerSize = U32(data + 4);
    if (headerSize < 88 || headerSize % 4 || headerSize > size) return false;
    if (U32(data + 40) != emr::kSignature) return false;
    const uint32_t total = U32(data + 48);
    // The declared length bounds the walk; bytes beyond it in the buffer are ignored. Being at
    // least headerSize, it also keeps the first `total - at` from wrapping.
    if (total < headerSize || total > size) return false;
    out.bounds = {I32(data + 8), I32(data + 12), I32(data + 16), I32(data + 20)};
    out.frame = {I32(data + 24), I32(data + 28), I32(data + 32), I32(data + 36)};
    out.handles = U16(data + 56);
    // Slot 0 is reserved, so the table has at least one entry. With exactly one, every create
    // record is dropped.
    if (out.handles == 0) out.handles = 1;
    const uint32_t nDescription = U32(data + 60), offDescription = U32(data + 64);
    // The description length counts 16-bit characters, hence the factor 2. The text must lie
    // inside the header but is not stored.
    if (nDescription && (offDescription < 88 || static_cast<uint64_t>(offDescription) + 2ull * nDescription > headerSize))
        return false;
    out.devicePixels = {I32(data + 72), I32(data + 76)};
    out.deviceMillimetres = {I32(data + 80), I32(data + 84)};
    if (out.devicePixels.cx <= 0 || out.devicePixels.cy <= 0 || out.deviceMillimetres.cx <= 0 ||
        out.deviceMillimetres.cy <= 0)
        return false;
    size_t at = headerSize;
    while (true) {
        // `at` never passes `total`, since each size is checked against the bytes left, so this
        // unsigned subtraction cannot wrap.
        if (total - at < 8) return false;  // no EOF record
        EmfRecord r{data + at, U32(data + at), U32(data + at + 4)};
        // The minimum of 8 also guarantees that the walk moves forward; a size of 0 would loop
        // forever.
        if (r.size < 8 || r.size % 4 || r.size > total - at) return false;
        if (r.type == emr::kEof) return true;
        if (r.type == emr::kHeader) return false;
        Record rec;
        bool keep = false;
        if (!DecodeRecord(r, out.handles, rec, keep)) return false;
        if (keep) out.records.push_back(std::move(rec));
        // Dropped records advance the position too.
        at += r.size;
    }
}

namespace {

// Writes the type and a zero size, and hands back the start offset so that End can fill the size
// in once the record is complete.
void Begin(ByteWriter& w, size_t& start, uint32_t type) {
    start = w.Size();
    w.U32(type);
    w.U32(0);
}
void End(ByteWriter& w, size_t start, uint32_t& records) {
    // Padding comes before the size is measured so that the size includes it; ParseEmf refuses
    // sizes that are not multiples of 4.
    w.Pad4();
    w.Put32At(start + 4, static_cast<uint32_t>(w.Size() - start));
    ++records;
}

void PointsBounds(const std::vector<POINT>& pts, ByteWriter& w) {
    // An empty list leaves 0, 0, -1, -1, the usual empty rectangle. Otherwise the first point sets
    // all four edges, so these starting values do not affect the result.
    LONG l = 0, t = 0, r = -1, b = -1;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0 || pts[i].x < l) l = pts[i].x;
        if (i == 0 || pts[i].y < t) t = pts[i].y;
        if (i == 0 || pts[i].x > r) r = pts[i].x;
        if (i == 0 || pts[i].y > b) b = pts[i].y;
    }
    w.I32(l), w.I32(t), w.I32(r), w.I32(b);
}

void DestBounds(const Record& rec, ByteWriter& w) {
    // Record bounds include their right and bottom edges, hence the - 1: x 10 with width 5 gives
    // 10 to 14.
    w.I32(rec.v[0]), w.I32(rec.v[1]), w.I32(rec.v[0] + rec.v[2] - 1), w.I32(rec.v[1] + rec.v[3] - 1);
}

}  // namespace

// Writes the header with its totals left at zero, then one record for each entry in the model,
// then EOF, and finally patches the totals.
std::vector<uint8_t> WriteEmf(const Metafile& mf) {
    ByteWriter w;
    uint32_t records = 0;
    size_t s = 0;
    Begin(w, s, emr::kHeader);
    w.I32(mf.bounds.left), w.I32(mf.bounds.top), w.I32(mf.bounds.right), w.I32(mf.bounds.bottom);
    w.I32(mf.frame.left), w.I32(mf.frame.top), w.I32(mf.frame.right), w.I32(mf.frame.bottom);
    w.U32(emr::kSignature);
    w.U32(0x10000);  // version
    w.U32(0);        // bytes, filled in below
    w.U32(0);        // records, filled in below
    w.U16(mf.handles ? mf.handles : 1);
    w.U16(0);
    w.U32(0), w.U32(0);  // no description
    w.U32(0);            // no palette
    w.I32(mf.devicePixels.cx), w.I32(mf.devicePixels.cy);
    w.I32(mf.deviceMillimetres.cx), w.I32(mf.deviceMillimetres.cy);
    w.U32(0), w.U32(0), w.U32(0);  // no pixel format, no OpenGL
    // The device size once more in micrometres: 320 mm becomes 320000. This field brings the
    // header to 108 bytes.
    w.I32(mf.deviceMillimetres.cx * 1000), w.I32(mf.deviceMillimetres.cy * 1000);
    End(w, s, records);

    for (const Record& rec : mf.records) {
        switch (rec.op) {
        case Op::SetMapMode: case Op::SetBkMode: case Op::SetPolyFillMode: case Op::SetStretchBltMode:
        case Op::SetBkColor: case Op::SetTextColor: case Op::RestoreDC: case Op::SelectObject:
        case Op::DeleteObject: {
            // `types` and `ops` are matched by index, so they must keep the same order, and a new
            // case label above needs an entry in both.
            static const uint32_t types[] = {emr::kSetMapMode, emr::kSetBkMode, emr::kSetPolyFillMode,
                                             emr::kSetStretchBltMode, emr::kSetBkColor, emr::kSetTextColor,
                                             emr::kRestoreDC, emr::kSelectObject, emr::kDeleteObject};
            static const Op ops[] = {Op::SetMapMode, Op::SetBkMode, Op::SetPolyFillMode, Op::SetStretchBltMode,
                                     Op::SetBkColor, Op::SetTextColor, Op::RestoreDC, Op::SelectObject,
                                     Op::DeleteObject};
            uint32_t type = 0;
            for (size_t i = 0; i < sizeof ops / sizeof ops[0]; ++i)
                if (ops[i] == rec.op) type = types[i];
            Begin(w, s, type);
            w.I32(rec.v[0]);
            break;
        }
        case Op::SetWindowExt: case Op::SetWindowOrg: case Op::SetViewportExt: case Op::SetViewportOrg:
        case Op::MoveTo: case Op::LineTo: {
            uint32_t type = rec.op == Op::SetWindowExt     ? emr::kSetWindowExtEx
                            : rec.op == Op::SetWindowOrg   ? emr::kSetWindowOrgEx
                            : rec.op == Op::SetViewportExt ? emr::kSetViewportExtEx
                            : rec.op == Op::SetViewportOrg ? emr::kSetViewportOrgEx
                            : rec.op == Op::MoveTo         ? emr::kMoveToEx
                                                           : emr::kLineTo;
            Begin(w, s, type);
            w.I32(rec.v[0]), w.I32(rec.v[1]);
            break;
        }
        case Op::SaveDC: Begin(w, s, emr::kSaveDC); break;
        case Op::Rectangle: case Op::Ellipse:
            Begin(w, s, rec.op == Op::Rectangle ? emr::kRectangle : emr::kEllipse);
            for (int i = 0; i < 4; ++i) w.I32(rec.v[i]);
            break;
        case Op::CreatePen:
            Begin(w, s, emr::kCreatePen);
            // The 0 is the unused y half of the pen width, which DecodeRecord skips.
            w.I32(rec.v[0]), w.I32(rec.v[1]), w.I32(rec.v[2]), w.I32(0), w.I32(rec.v[3]);
            break;
        case Op::CreateBrush:
            Begin(w, s, emr::kCreateBrushIndirect);
            w.I32(rec.v[0]), w.I32(rec.v[1]), w.I32(rec.v[2]), w.I32(rec.v[3]);
            break;
        case Op::Polygon: case Op::Polyline:
            // Points always go out in the 32-bit form, so a record read from a 16-bit type comes
            // back as the wider one.
            Begin(w, s, rec.op == Op::Polygon ? emr::kPolygon : emr::kPolyline);
            PointsBounds(rec.points, w);
            w.U32(static_cast<uint32_t>(rec.points.size()));
            for (const POINT& pt : rec.points) w.I32(pt.x), w.I32(pt.y);
            break;
        case Op::PolyPolygon:
            Begin(w, s, emr::kPolyPolygon);
            PointsBounds(rec.points, w);
            w.U32(static_cast<uint32_t>(rec.counts.size()));
            w.U32(static_cast<uint32_t>(rec.points.size()));
            for (int32_t c : rec.counts) w.I32(c);
            for (const POINT& pt : rec.points) w.I32(pt.x), w.I32(pt.y);
            break;
        case Op::StretchDIBits: {
            Begin(w, s, emr::kStretchDIBits);
            DestBounds(rec, w);
            w.I32(rec.v[0]), w.I32(rec.v[1]), w.I32(rec.v[4]), w.I32(rec.v[5]), w.I32(rec.v[6]), w.I32(rec.v[7]);
            // 80 is the fixed part of this record, matching the check in DecodeRecord. The bitmap
            // header follows it and the bits follow that: 40 bytes of info put the bits at 120.
            const uint32_t offBmi = rec.info.empty() ? 0 : 80;
            const uint32_t offBits = rec.info.empty() ? 0 : static_cast<uint32_t>(80 + rec.info.size());
            w.U32(offBmi), w.U32(static_cast<uint32_t>(rec.info.size()));
            w.U32(offBits), w.U32(static_cast<uint32_t>(rec.bits.size()));
            w.I32(rec.v[8]), w.I32(rec.v[9]), w.I32(rec.v[2]), w.I32(rec.v[3]);
            w.Bytes(rec.info);
            w.Bytes(rec.bits);
            break;
        }
        case Op::SetDIBitsToDevice: {
            Begin(w, s, emr::kSetDIBitsToDevice);
            DestBounds(rec, w);
            w.I32(rec.v[0]), w.I32(rec.v[1]), w.I32(rec.v[4]), w.I32(rec.v[5]), w.I32(rec.v[2]), w.I32(rec.v[3]);
            w.U32(76), w.U32(static_cast<uint32_t>(rec.info.size()));
            w.U32(static_cast<uint32_t>(76 + rec.info.size())), w.U32(static_cast<uint32_t>(rec.bits.size()));
            w.I32(rec.v[8]), w.I32(rec.v[10]), w.I32(rec.v[11]);
            w.Bytes(rec.info);
            w.Bytes(rec.bits);
            break;
        }
        case Op::StretchBlt: {
            // Chosen by size, not by the type once read: a StretchBlt from 100 x 50 to 100 x 50 is
            // written as BitBlt.
            const bool stretch = rec.v[6] != rec.v[2] || rec.v[7] != rec.v[3];
            const uint32_t fixed = stretch ? 108 : 100;
            Begin(w, s, stretch ? emr::kStretchBlt : emr::kBitBlt);
            DestBounds(rec, w);
            for (int i = 0; i < 4; ++i) w.I32(rec.v[i]);
            w.I32(rec.v[9]), w.I32(rec.v[4]), w.I32(rec.v[5]);
            // The model holds no source transform, so the identity is written, each float as its
            // raw 32 bits.
            const float identity[6] = {1, 0, 0, 1, 0, 0};
            for (float f : identity) {
                uint32_t u;
                std::memcpy(&u, &f, 4);
                w.U32(u);
            }
            w.U32(0);  // source background colour
            w.I32(rec.v[8]);
            const bool src = !rec.info.empty();
            w.U32(src ? fixed : 0), w.U32(static_cast<uint32_t>(rec.info.size()));
            w.U32(src ? static_cast<uint32_t>(fixed + rec.info.size()) : 0), w.U32(static_cast<uint32_t>(rec.bits.size()));
            // These two fields make up the difference between 100 and 108, so they must come
            // before the bitmap for the offsets above to hold.
            if (stretch) w.I32(rec.v[6]), w.I32(rec.v[7]);
            w.Bytes(rec.info);
            w.Bytes(rec.bits);
            break;
        }
        }
        // Closes whichever record the switch opened, so each case must call Begin exactly once and
        // leave `s` at its start.
        End(w, s, records);
    }
    Begin(w, s, emr::kEof);
    // Three fields after type and size make 20 bytes, and the last repeats that size, as the
    // format requires of EOF.
    w.U32(0), w.U32(16), w.U32(20);  // no palette entries; their offset; this record's size
    End(w, s, records);
    // Done after the EOF record is closed so that both totals include it. The header starts at
    // offset 0, so 48 and 52 are positions in the file as well as in the record.
    w.Put32At(48, static_cast<uint32_t>(w.Size()));
    w.Put32At(52, records);
    // `out` is a member of `w`, which a plain return would copy.
    return std::move(w.out);
}

}  // namespace w32meta
