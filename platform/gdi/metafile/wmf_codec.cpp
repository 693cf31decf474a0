// WMF bytes to the record model and back (MS-WMF record layouts). A WMF
// object goes into the lowest free slot of its object table; the model
// names slot k as object index k + 1, as an EMF would.
#include <cstring>

#include "gdi/metafile/metafile_bytes.h"
#include "gdi/metafile/metafile_model.h"

namespace w32meta {

namespace {

// Creation records of objects the engine does not draw with: they take a
// slot all the same.
bool CreatesOtherObject(uint16_t fn) {
    switch (fn) {
    case 0x00F7:  // META_CREATEPALETTE
    case 0x01F9:  // META_CREATEPATTERNBRUSH
    case 0x0142:  // META_DIBCREATEPATTERNBRUSH
    case 0x02FB:  // META_CREATEFONTINDIRECT
    case 0x06FF:  // META_CREATEREGION
        return true;
    default: return false;
    }
}

// Replays the object table while a file is parsed. WMF creation records carry no index, so the
// slot an object gets follows from the creations and deletions before it.
class SlotTable {
public:
    explicit SlotTable(size_t n) : used_(n, false) {}
    // The slot taken, or -1 when the table is full.
    int Take() {
        // The search must start at the bottom: with slots 0, 1 and 2 taken and 1 freed, the next
        // object gets 1, and later records refer to it by that number.
        for (size_t i = 0; i < used_.size(); ++i)
            if (!used_[i]) {
                used_[i] = true;
                return static_cast<int>(i);
            }
        return -1;
    }
    void Free(size_t i) {
        if (i < used_.size()) used_[i] = false;
    }
    size_t Size() const { return used_.size(); }

private:
    std::vector<bool> used_;
};

// The DIB at the end of a bitmap record: header and colour table, then rows.
bool ReadTrailingDib(const uint8_t* p, uint64_t bytes, int64_t scans, Record& rec) {
    // The fixed header has to be present before it can be copied out; the copy also avoids reading
    // the struct through a pointer that may be unaligned.
    if (bytes < 40) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    uint64_t info = DibInfoBytes(h);
    if (info == 0 || info > bytes) return false;
    // The bytes are split at the end of the colour table, so the rows are measured against what is
    // left of the record. A negative scans asks for the full height.
    if (!DibIsSound(p, info, bytes - info, scans)) return false;
    uint64_t lines = scans < 0 ? static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight)
                               : static_cast<uint64_t>(scans);
    // DibIsSound has already bounded this product and compared it with the bytes available, so it
    // neither wraps nor reaches past the record. Padding after the last row is left out of
    // rec.bits.
    uint64_t rows = DibRowBytes(h) * lines;
    rec.info.assign(p, p + info);
    rec.bits.assign(p + info, p + info + rows);
    return true;
}

}  // namespace

// Walks the records in file order, mapping each function word to an Op, checking its length and
// then unpacking its parameters. The order matters because SlotTable has to see creations and
// deletions as they happen. The output is cleared first, and after a false return it may hold the
// records read before the failure, so callers should not use it then.
bool ParseWmf(const uint8_t* data, size_t size, Metafile& out) {
    out = Metafile();
    if (!data || size < meta::kHeaderBytes) return false;
    const uint16_t type = U16(data), headerWords = U16(data + 2), version = U16(data + 4);
    // The header length is counted in 16-bit words, so 9 is the 18 bytes of kHeaderBytes. Data
    // that begins with kPlaceableKey is refused here, because its first word is neither 1 nor 2.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) return false;
    SlotTable slots(U16(data + 10));
    // One more than the slot count, since slot k becomes index k + 1 and index 0 is reserved: 5
    // slots give 6 handles.
    out.handles = static_cast<uint32_t>(slots.Size()) + 1;
    size_t at = meta::kHeaderBytes;
    while (at < size) {
        // Six bytes are the smallest record: a 32-bit size followed by the 16-bit function word.
        if (size - at < 6) return false;
        const uint8_t* p = data + at;
        // Record sizes are in words and include the size field itself. The 64-bit product keeps a
        // huge size from wrapping to a small one.
        const uint64_t bytes = 2ull * U32(p);
        const uint16_t fn = U16(p + 4);
        // The lower bound guarantees that the loop advances; the upper bound keeps the parameter
        // reads inside the data.
        if (bytes < 6 || bytes > size - at) return false;
        if (fn == meta::kEof) return true;
        const uint64_t params = (bytes - 6) / 2;  // 16-bit words after the function
        const uint8_t* q = p + 6;
        // Reads parameter word i as signed. It does no checking, so it is called after the length
        // tests below.
        auto w = [&](size_t i) { return I16(q + 2 * i); };
        Record rec;
        bool keep = true;
        // Minimum number of parameter words. For polygons it covers just the leading count, and
        // for bitmaps just the fixed fields; the cases below check the variable part themselves.
        size_t needWords = 0;
        switch (fn) {
        case meta::kSetMapMode: rec.op = Op::SetMapMode; needWords = 1; break;
        case meta::kSetBkMode: rec.op = Op::SetBkMode; needWords = 1; break;
        case meta::kSetPolyFillMode: rec.op = Op::SetPolyFillMode; needWords = 1; break;
        case meta::kSetStretchBltMode: rec.op = Op::SetStretchBltMode; needWords = 1; break;
        case meta::kRestoreDC: rec.op = Op::RestoreDC; needWords = 1; break;
        case meta::kSetBkColor: rec.op = Op::SetBkColor; needWords = 2; break;
        case meta::kSetTextColor: rec.op = Op::SetTextColor; needWords = 2; break;
        case meta::kSaveDC: rec.op = Op::SaveDC; break;
        case meta::kSetWindowOrg: rec.op = Op::SetWindowOrg; needWords = 2; break;
        case meta::kSetWindowExt: rec.op = Op::SetWindowExt; needWords = 2; break;
        case meta::kSetViewportOrg: rec.op = Op::SetViewportOrg; needWords = 2; break;
        case meta::kSetViewportExt: rec.op = Op::SetViewportExt; needWords = 2; break;
        case meta::kMoveTo: rec.op = Op::MoveTo; needWords = 2; break;
        case meta::kLineTo: rec.op = Op::LineTo; needWords = 2; break;
        case meta::kRectangle: rec.op = Op::Rectangle; needWords = 4; break;
        case meta::kEllipse: rec.op = Op::Ellipse; needWords = 4; break;
        case meta::kSelectObject: rec.op = Op::SelectObject; needWords = 1; break;
        case meta::kDeleteObject: rec.op = Op::DeleteObject; needWords = 1; break;
        case meta::kCreatePenIndirect: rec.op = Op::CreatePen; needWords = 5; break;
        case meta::kCreateBrushIndirect: rec.op = Op::CreateBrush; needWords = 4; break;
        case meta::kPolygon: rec.op = Op::Polygon; needWords = 1; break;
        case meta::kPolyline: rec.op = Op::Polyline; needWords = 1; break;
        case meta::kPolyPolygon: rec.op = Op::PolyPolygon; needWords = 1; break;
        case meta::kStretchDib: rec.op = Op::StretchDIBits; needWords = 11; break;
        case meta::kSetDibToDev: rec.op = Op::SetDIBitsToDevice; needWords = 9; break;
        case meta::kDibBitBlt: rec.op = Op::StretchBlt; needWords = 8; break;
        case meta::kDibStretchBlt: rec.op = Op::StretchBlt; needWords = 10; break;
        default:
            keep = false;
            // Skipping the slot would shift the objects that follow, and later select and delete
            // records would then name the wrong ones.
            if (CreatesOtherObject(fn)) slots.Take();
            break;
        }
        if (keep && params < needWords) return false;
        if (keep) {
            switch (rec.op) {
            case Op::SetMapMode: case Op::SetBkMode: case Op::SetPolyFillMode: case Op::SetStretchBltMode:
                rec.v[0] = U16(q);
                break;
            case Op::RestoreDC: rec.v[0] = w(0); break;
            case Op::SetBkColor: case Op::SetTextColor: rec.v[0] = static_cast<int32_t>(U32(q)); break;
            case Op::SetWindowOrg: case Op::SetWindowExt: case Op::SetViewportOrg: case Op::SetViewportExt:
            case Op::MoveTo: case Op::LineTo:
                // WMF stores these parameters last to first, so y comes before x.
                rec.v[0] = w(1);
                rec.v[1] = w(0);
                break;
            case Op::Rectangle: case Op::Ellipse:  // bottom, right, top, left
                rec.v[0] = w(3), rec.v[1] = w(2), rec.v[2] = w(1), rec.v[3] = w(0);
                break;
            case Op::SelectObject: case Op::DeleteObject: {
                const uint16_t slot = U16(q);
                if (slot >= slots.Size()) {
                    keep = false;  // no such object: ignored
                    break;
                }
                rec.v[0] = slot + 1;
                // Freed here as well as recorded, so that the next creation record reuses this
                // slot number.
                if (rec.op == Op::DeleteObject) slots.Free(slot);
                break;
            }
            case Op::CreatePen: case Op::CreateBrush: {
                int slot = slots.Take();
                // A full table drops the creation record but does not fail the file.
                if (slot < 0) {
                    keep = false;
                    break;
                }
                rec.v[0] = slot + 1;
                if (rec.op == Op::CreatePen) {  // style, width (x, y), colour
                    rec.v[1] = U16(q);
                    // The pen width is stored as a point; its y in w(2) is skipped, which is why
                    // the colour starts at byte 6.
                    rec.v[2] = w(1);
                    rec.v[3] = static_cast<int32_t>(U32(q + 6));
                } else {  // style, colour, hatch
                    rec.v[1] = U16(q);
                    rec.v[2] = static_cast<int32_t>(U32(q + 2));
                    rec.v[3] = U16(q + 6);
                }
                break;
            }
            case Op::Polygon: case Op::Polyline: {
                const uint64_t n = U16(q);
                // The count word is known to exist, so params - 1 cannot wrap. A triangle needs 6
                // words after the count, hence at least 7 parameters.
                if (n * 2 > params - 1) return false;
                rec.points.resize(static_cast<size_t>(n));
                for (size_t i = 0; i < rec.points.size(); ++i) rec.points[i] = {w(1 + 2 * i), w(2 + 2 * i)};
                break;
            }
            case Op::PolyPolygon: {
                const uint64_t polys = U16(q);
                // This test comes before the resize and before the subtraction below, so a large
                // count can neither force an allocation the record cannot fill nor make params - 1
                // - polys wrap.
                if (polys > params - 1) return false;
                uint64_t total = 0;
                rec.counts.resize(static_cast<size_t>(polys));
                // Sums the counts while storing them, in 64 bits. The points are then sized to
                // that sum, which is the agreement PolyPolygon playback relies on.
                for (size_t i = 0; i < rec.counts.size(); ++i) total += rec.counts[i] = U16(q + 2 + 2 * i);
                if (total * 2 > params - 1 - polys) return false;
                rec.points.resize(static_cast<size_t>(total));
                // The points follow the count word and one word per polygon: with 2 polygons they
                // start at word 3.
                const size_t base = static_cast<size_t>(1 + polys);
                for (size_t i = 0; i < rec.points.size(); ++i)
                    rec.points[i] = {w(base + 2 * i), w(base + 2 * i + 1)};
                break;
            }
            case Op::StretchDIBits:
                // rop (2 words), usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, DIB
                rec.v[9] = static_cast<int32_t>(U32(q));
                rec.v[8] = U16(q + 4);
                rec.v[7] = w(3), rec.v[6] = w(4), rec.v[5] = w(5), rec.v[4] = w(6);
                rec.v[3] = w(7), rec.v[2] = w(8), rec.v[1] = w(9), rec.v[0] = w(10);
                // The 11 fixed words take 22 bytes and the size and function 6 more; needWords has
                // made sure the subtraction stays at or above zero.
                if (!ReadTrailingDib(q + 22, bytes - 6 - 22, -1, rec)) return false;
                break;
            case Op::SetDIBitsToDevice:
                // usage, scans, start, yDib, xDib, height, width, yDest, xDest, DIB
                rec.v[8] = U16(q);
                rec.v[11] = U16(q + 2);
                rec.v[10] = U16(q + 4);
                rec.v[5] = w(3), rec.v[4] = w(4);
                // This call does not stretch, so the one stored size serves as both source and
                // destination.
                rec.v[3] = rec.v[7] = w(5);
                rec.v[2] = rec.v[6] = w(6);
                rec.v[1] = w(7), rec.v[0] = w(8);
                // The record holds rows for the stated scan count, not for the full height in the
                // header, so that count decides how many bytes are required.
                if (!ReadTrailingDib(q + 18, bytes - 6 - 18, rec.v[11], rec)) return false;
                break;
            case Op::StretchBlt: {
                // With a DIB: rop, [srcH, srcW,] ySrc, xSrc, [destH, destW | height, width], yDest, xDest, DIB.
                // Without one the record is exactly its fields plus one reserved word after the rop.
                const bool stretch = fn == meta::kDibStretchBlt;
                const size_t fields = stretch ? 10 : 8;
                // A DIB adds at least 20 words for its header, so a record just one word longer
                // than its fields cannot contain one. The lengths without a DIB are 11 words for
                // the stretching form and 9 for the other.
                const bool withDib = params != fields + 1;
                rec.v[9] = static_cast<int32_t>(U32(q));
                // Starts after the two-word raster operation, and after the reserved word too when
                // there is no DIB.
                size_t i = withDib ? 2 : 3;
                if (stretch) {
                    rec.v[7] = w(i++);
                    rec.v[6] = w(i++);
                }
                rec.v[5] = w(i++);
                rec.v[4] = w(i++);
                rec.v[3] = w(i++);
                rec.v[2] = w(i++);
                rec.v[1] = w(i++);
                rec.v[0] = w(i++);
                // The plain blit stores a single size, copied here so that both forms leave the
                // same fields filled in.
                if (!stretch) rec.v[6] = rec.v[2], rec.v[7] = rec.v[3];
                // By now i counts the words consumed, so 2 * i is the DIB's byte offset: 20 for
                // the stretching form and 16 for the plain one.
                if (withDib && !ReadTrailingDib(q + 2 * i, bytes - 6 - 2 * i, -1, rec)) return false;
                break;
            }
            default: break;
            }
        }
        if (keep) out.records.push_back(std::move(rec));
        at += static_cast<size_t>(bytes);
    }
    return at == size;  // ends with the data when there is no EOF record
}

namespace {

// Frames records in the output. Begin and End must be paired without nesting, because start_
// remembers a single open record.
class RecordWriter {
public:
    explicit RecordWriter(ByteWriter& w) : w_(w) {}
    void Begin(uint16_t fn) {
        start_ = w_.Size();
        // Placeholder for the record size, which is unknown until End patches it.
        w_.U32(0);
        w_.U16(fn);
    }
    void End() {
        // Sizes are in words, so an odd byte count, possible after raw bitmap data, is padded
        // before the division. A record without parameters is 6 bytes and gets size 3.
        if (w_.Size() % 2) w_.out.push_back(0);
        uint32_t words = static_cast<uint32_t>((w_.Size() - start_) / 2);
        w_.Put32At(start_, words);
        // Remembered for the header, which states the size of the largest record.
        if (words > maxWords) maxWords = words;
    }
    uint32_t maxWords = 0;

private:
    ByteWriter& w_;
    size_t start_ = 0;
};

}  // namespace

// Writes a header with blank totals, then the records in list order, an end record and finally the
// totals. Object indices are translated to slots along the way, so a creation must come before the
// records that use it; uses of an index without a slot are left out.
std::vector<uint8_t> WriteWmf(const Metafile& mf) {
    ByteWriter w;
    w.U16(1), w.U16(9), w.U16(0x0300);
    w.U32(0);  // size in words, below
    w.U16(0);  // objects, below
    w.U32(0);  // largest record, below
    w.U16(0);
    RecordWriter rw(w);
    // Slot held by each model index, or -1 while it has none.
    std::vector<int> slotOf(mf.handles + 1, -1);
    // Grows when no slot is free and does not shrink, so its final size is the table size the
    // header must announce.
    std::vector<bool> used;
    auto take = [&]() {
        // Has to follow the same lowest-free rule as SlotTable::Take, because the creation record
        // does not state the slot and the reader works it out.
        for (size_t i = 0; i < used.size(); ++i)
            if (!used[i]) {
                used[i] = true;
                return static_cast<int>(i);
            }
        used.push_back(true);
        return static_cast<int>(used.size() - 1);
    };
    auto slotFor = [&](int32_t index) -> int {
        // Stock indices have their top bit set and are therefore negative as int32_t, so they give
        // -1 here.
        if (index <= 0 || static_cast<size_t>(index) >= slotOf.size()) return -1;
        return slotOf[static_cast<size_t>(index)];
    };
    for (const Record& r : mf.records) {
        switch (r.op) {
        case Op::SetMapMode: case Op::SetBkMode: case Op::SetPolyFillMode: case Op::SetStretchBltMode:
        case Op::RestoreDC: {
            const uint16_t fn = r.op == Op::SetMapMode        ? meta::kSetMapMode
                                : r.op == Op::SetBkMode       ? meta::kSetBkMode
                                : r.op == Op::SetPolyFillMode ? meta::kSetPolyFillMode
                                : r.op == Op::RestoreDC       ? meta::kRestoreDC
                                                              : meta::kSetStretchBltMode;
            rw.Begin(fn);
            w.S16(r.v[0]);
            rw.End();
            break;
        }
        case Op::SetBkColor: case Op::SetTextColor:
            rw.Begin(r.op == Op::SetBkColor ? meta::kSetBkColor : meta::kSetTextColor);
            w.U32(static_cast<uint32_t>(r.v[0]));
            rw.End();
            break;
        case Op::SaveDC: rw.Begin(meta::kSaveDC); rw.End(); break;
        case Op::SetWindowOrg: case Op::SetWindowExt: case Op::SetViewportOrg: case Op::SetViewportExt:
        case Op::MoveTo: case Op::LineTo: {
            const uint16_t fn = r.op == Op::SetWindowOrg     ? meta::kSetWindowOrg
                                : r.op == Op::SetWindowExt   ? meta::kSetWindowExt
                                : r.op == Op::SetViewportOrg ? meta::kSetViewportOrg
                                : r.op == Op::SetViewportExt ? meta::kSetViewportExt
                                : r.op == Op::MoveTo         ? meta::kMoveTo
                                                             : meta::kLineTo;
            rw.Begin(fn);
            w.S16(r.v[1]), w.S16(r.v[0]);
            rw.End();
            break;
        }
        case Op::Rectangle: case Op::Ellipse:
            rw.Begin(r.op == Op::Rectangle ? meta::kRectangle : meta::kEllipse);
            w.S16(r.v[3]), w.S16(r.v[2]), w.S16(r.v[1]), w.S16(r.v[0]);
            rw.End();
            break;
        case Op::CreatePen: case Op::CreateBrush: {
            if (r.v[0] <= 0 || static_cast<size_t>(r.v[0]) >= slotOf.size()) break;
            if (slotOf[static_cast<size_t>(r.v[0])] >= 0) used[static_cast<size_t>(slotOf[r.v[0]])] = false;
            slotOf[static_cast<size_t>(r.v[0])] = take();
            if (r.op == Op::CreatePen) {
                rw.Begin(meta::kCreatePenIndirect);
                // The zero is the unused y half of the width, which ParseWmf skips.
                w.U16(static_cast<uint16_t>(r.v[1])), w.S16(r.v[2]), w.S16(0), w.U32(static_cast<uint32_t>(r.v[3]));
            } else {
                rw.Begin(meta::kCreateBrushIndirect);
                w.U16(static_cast<uint16_t>(r.v[1])), w.U32(static_cast<uint32_t>(r.v[2]));
                w.U16(static_cast<uint16_t>(r.v[3]));
            }
            rw.End();
            break;
        }
        case Op::SelectObject: case Op::DeleteObject: {
            const int slot = slotFor(r.v[0]);
            if (slot < 0) break;  // stock objects and unknown indices have no WMF form
            rw.Begin(r.op == Op::SelectObject ? meta::kSelectObject : meta::kDeleteObject);
            w.U16(static_cast<uint16_t>(slot));
            rw.End();
            if (r.op == Op::DeleteObject) {
                // Released after the record is written, so the file names the slot while it is
                // still occupied and the next creation can take it.
                used[static_cast<size_t>(slot)] = false;
                slotOf[static_cast<size_t>(r.v[0])] = -1;
            }
            break;
        }
        case Op::Polygon: case Op::Polyline: {
            // A longer list is left out whole rather than written with a shortened count.
            if (r.points.size() > 0x7FFF) break;
            rw.Begin(r.op == Op::Polygon ? meta::kPolygon : meta::kPolyline);
            w.U16(static_cast<uint16_t>(r.points.size()));
            for (const POINT& p : r.points) w.S16(p.x), w.S16(p.y);
            rw.End();
            break;
        }
        case Op::PolyPolygon: {
            if (r.points.size() > 0x7FFF || r.counts.size() > 0x7FFF) break;
            rw.Begin(meta::kPolyPolygon);
            w.U16(static_cast<uint16_t>(r.counts.size()));
            for (int32_t c : r.counts) w.U16(static_cast<uint16_t>(c));
            for (const POINT& p : r.points) w.S16(p.x), w.S16(p.y);
            rw.End();
            break;
        }
        case Op::StretchDIBits:
            // ParseWmf rejects a file whose stretch record lacks a DIB, so a record without one is
            // not written.
            if (r.info.empty()) break;
            rw.Begin(meta::kStretchDib);
            w.U32(static_cast<uint32_t>(r.v[9])), w.U16(static_cast<uint16_t>(r.v[8]));
            w.S16(r.v[7]), w.S16(r.v[6]), w.S16(r.v[5]), w.S16(r.v[4]);
            w.S16(r.v[3]), w.S16(r.v[2]), w.S16(r.v[1]), w.S16(r.v[0]);
            w.Bytes(r.info);
            w.Bytes(r.bits);
            rw.End();
            break;
        case Op::SetDIBitsToDevice:
            rw.Begin(meta::kSetDibToDev);
            w.U16(static_cast<uint16_t>(r.v[8])), w.U16(static_cast<uint16_t>(r.v[11]));
            w.U16(static_cast<uint16_t>(r.v[10]));
            w.S16(r.v[5]), w.S16(r.v[4]), w.S16(r.v[3]), w.S16(r.v[2]), w.S16(r.v[1]), w.S16(r.v[0]);
            w.Bytes(r.info);
            w.Bytes(r.bits);
            rw.End();
            break;
        case Op::StretchBlt:
            // Plain blits read from a WMF also come out in the stretching form; the parser gave
            // them a source size equal to the destination, so the picture area is the same.
            rw.Begin(meta::kDibStretchBlt);
            w.U32(static_cast<uint32_t>(r.v[9]));
            // This reserved word is what marks the missing DIB: 2 words of raster operation, 1
            // reserved and 8 of coordinates make 11, the length ParseWmf tests for.
            if (r.info.empty()) w.U16(0);
            w.S16(r.v[7]), w.S16(r.v[6]), w.S16(r.v[5]), w.S16(r.v[4]);
            w.S16(r.v[3]), w.S16(r.v[2]), w.S16(r.v[1]), w.S16(r.v[0]);
            w.Bytes(r.info);
            w.Bytes(r.bits);
            rw.End();
            break;
        }
    }
    // The end record goes through the same writer, so it is included in both the total and the
    // largest record size.
    rw.Begin(meta::kEof);
    rw.End();
    // The total counts words and includes the 9-word header, so it has to be taken after the last
    // record.
    w.Put32At(6, static_cast<uint32_t>(w.Size() / 2));
    // The object count goes in at bytes 10 and 11, low byte first, where ParseWmf reads it to size
    // its SlotTable.
    w.out[10] = static_cast<uint8_t>(used.size());
    w.out[11] = static_cast<uint8_t>(used.size() >> 8);
    w.Put32At(12, rw.maxWords);
    return std::move(w.out);
}

}  // namespace w32meta
