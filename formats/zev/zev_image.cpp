// ZEV files over data sources and destinations: the readers (identifier,
// dimensions, palette, whole image, lines) and the writers (whole image,
// lines), with the thread's identifier, texts and tags.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/thread_state.h"
#include "formats/format_frame.h"
#include "formats/zev/zev_codec.h"
#include "formats/zev/zev_reader.h"
#include "formats/zev/zev_writer.h"

namespace px {

// One ZEV file open for reading. The whole-image functions hold it for a single call and the line
// functions behind a handle. Its reader calls back into the data source, so the source must
// outlive it.
struct ZevLineReader : FormatLineHandle {
    ZevLineReader() : FormatLineHandle(kLineKindZevReader) {}
    CZevmillRead reader;
    std::vector<uint8_t> stored;  // one stored row (pixel type x width)
    std::vector<uint8_t> rgb;     // the row as 3 x width bytes
    uint32_t paletteCount = 0;
    // The type number is also the count of bytes per stored pixel, so pixelType * 8 is the depth:
    // type 2 gives 16 bits.
    uint32_t pixelType = 0;
};

// One ZEV file being written, used by the whole-image and the line functions alike. OpenZevWriter
// prepares it, WriteRow feeds it and FinishZevWriter closes it.
struct ZevLineWriter : FormatLineHandle {
    ZevLineWriter() : FormatLineHandle(kLineKindZevWriter) {}
    CZevmillWrite writer;
    // Scratch row for the red and blue swap, type x width bytes.
    std::vector<uint8_t> row;
    uint32_t pixelType = 0;
    uint32_t rowsWritten = 0;  // rows given, whatever their result
    uint32_t rowsStored = 0;   // rows written in full
    bool bgr = false;
};

namespace {

// The failure results of the bodies: the code in st, then NULL or 0.
std::nullptr_t FailNull(OperationStatus& st, uint32_t code) {
    st.error = code;
    return nullptr;
}
uint32_t FailZero(OperationStatus& st, uint32_t code) {
    st.error = code;
    return 0;
}


// Callbacks that join the ZEV classes to CPXIO. The user pointer must be the CPXIO passed to
// SetReadCallback or SetWriteCallback.
bool ReadFromSource(void* data, uint32_t n, void* user) { return static_cast<CPXIO*>(user)->ReadExact(data, n) != 0; }
bool WriteToDest(const void* data, uint32_t n, void* user) {
    return static_cast<CPXIO*>(user)->WriteBytes(data, n) != 0;
}

// Sets the library code of a class code; true when it is 0.
bool ZevOk(OperationStatus& st, uint32_t classCode) { return SetError(st, ZevErrorToLibError(classCode)); }

// Derives the key from the password on construction. The open functions hand it to the reader or
// writer with CopyFrom, so this object need not live as long as a line handle.
struct ZevKey : CBlockKey {
    explicit ZevKey(const char* password) { DeriveFromPassword(password, true); }
};

// Opens a file for reading its rows: header, palette (to the caller's
// RGBQUADs at 8 bits), tags to the thread, identifier and texts to the
// thread once all of it was read. NULL with the code set on failure.
std::unique_ptr<ZevLineReader> OpenZevReader(CPXIO& source, const CBlockKey& key, uint32_t* width, uint32_t* height,
                                             RGBQUAD* palette, uint32_t bits, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    // Cleared before anything can fail, so a file that does not open leaves no tags of an earlier
    // one behind. Without a thread state the file is still read, but its tags, identifier and
    // texts are not kept.
    if (ts) ts->zev.inputTags.Clear();
    std::unique_ptr<ZevLineReader> r(new (std::nothrow) ZevLineReader);
    if (!r) return FailNull(st, PX_ERR_OUTOFMEMORY);
    CZevmillRead& zr = r->reader;
    zr.Key().CopyFrom(key);
    zr.SetReadCallback(ReadFromSource, &source);
    uint8_t rgbx[kZevMaxPalette * 4] = {};
    uint32_t w = 0, h = 0, type = 0, count = 0;
    // The parts are read in file order, and the first failure stops the chain with its own code in
    // st.
    if (!ZevOk(st, zr.ReadMagicAndId()) || !ZevOk(st, zr.ReadZevHeader()) ||
        !ZevOk(st, zr.GetInfo(&w, &h, &type, &count, rgbx)))
        return nullptr;
    if (bits == 8) {
        if (!palette) return FailNull(st, PX_ERR_BITDEPTH);
        // All 256 entries are written, whatever the file's count. The source has four bytes an
        // entry with red first, while RGBQUAD starts with blue, so the bytes go by field: entry 2
        // comes from bytes 8, 9 and 10. rgbReserved stays as the caller left it.
        for (uint32_t i = 0; i < kZevMaxPalette; ++i) {
            palette[i].rgbRed = rgbx[4 * i];
            palette[i].rgbGreen = rgbx[4 * i + 1];
            palette[i].rgbBlue = rgbx[4 * i + 2];
        }
    }
    r->paletteCount = count;
    r->pixelType = type;
    r->io = &source;
    r->width = w;
    r->height = h;
    r->bitsPerPixel = type * 8;
    if (ts) {
        for (size_t i = 0; i < zr.TagCount(); ++i) {
            const ZevTag* t = zr.TagAt(i);
            std::unique_ptr<CFileDataTag> tag(new (std::nothrow) CFileDataTag);
            if (!tag) return FailNull(st, PX_ERR_OUTOFMEMORY);
            // The four id bytes need not end with a zero, hence the bounded length.
            tag->text.assign(t->id, strnlen(t->id, 4));
            // A tag without data is still listed, so the thread's tag indexes match the order in
            // the file.
            if (!t->data.empty() && !tag->data.Assign(t->data.data(), static_cast<uint32_t>(t->data.size())))
                return FailNull(st, PX_ERR_OUTOFMEMORY);
            // The list takes over the tag here; until then the unique_ptr frees it on an early
            // return.
            ts->zev.inputTags.Add(tag.release());
        }
    }
    if (!ZevOk(st, zr.StartRows())) return nullptr;
    try {
        r->stored.assign(zr.RowBytes(), 0);
        r->rgb.assign(3 * static_cast<size_t>(w), 0);
    } catch (const std::bad_alloc&) {
        return FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    *width = w;
    *height = h;
    // No failure return follows, so a file that fails to open leaves the thread's identifier and
    // texts and the caller's sizes as they were.
    if (ts) {
        std::memcpy(ts->zev.input.bytes, zr.Id().bytes, kZevIdBytes);
        ts->zev.inputText1 = zr.Text1();
        ts->zev.inputText2 = zr.Text2();
    }
    return r;
}

// The next stored row into r.stored; library code.
uint32_t ReadStoredRow(ZevLineReader& r) {
    // With height 3, a fourth call gets the line count code and the reader is not asked again.
    if (r.linesDone >= r.height) return PX_ERR_LINECOUNT;
    uint32_t produced = 0;
    const uint32_t e = ZevErrorToLibError(r.reader.ReadZevRow(r.stored.data(), &produced));
    // Only rows read without error count, so linesDone is the number of good rows so far.
    if (!e) ++r.linesDone;
    return e;
}

// Exchanges bytes 0 and 2 of each 3-byte pixel in place, so it turns RGB into BGR and back. The
// row must hold 3 x width bytes and be writable.
void SwapRedBlue(uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, row += 3) {
        const uint8_t t = row[0];
        row[0] = row[2];
        row[2] = t;
    }
}

}  // namespace

// Needs no password, because the identifier stands in clear before the enciphered parts. The
// thread's input settings are not touched.
BOOL GetZevId(CPXIO& source, uint8_t* id, OperationStatus& st) {
    if (!id) return SetError(st, PX_ERR_BADARG);
    CZevmillRead r;
    r.SetReadCallback(ReadFromSource, &source);
    if (!ZevOk(st, r.ReadMagicAndId())) return FALSE;
    std::memcpy(id, r.Id().bytes, kZevIdBytes);
    return TRUE;
}

BOOL GetZevDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, const char* password,
                OperationStatus& st) {
    if (!width || !height || !bitsPerPixel) return SetError(st, PX_ERR_BADARG);
    const ZevKey key(password);
    uint32_t w = 0, h = 0;
    // A depth of 24 makes the open step skip the palette, so none has to be passed. It is a full
    // open all the same: the thread's input tags, identifier and texts now belong to this file.
    std::unique_ptr<ZevLineReader> r = OpenZevReader(source, key, &w, &h, nullptr, 24, st);
    if (!r) return FALSE;
    *width = w;
    *height = h;
    *bitsPerPixel = r->pixelType * 8;
    r->reader.Finish();
    return TRUE;
}

BOOL GetZevPalette(CPXIO& source, const char* password, uint32_t* colourCount, RGBQUAD* palette,
                   OperationStatus& st) {
    if (!colourCount || !palette) return SetError(st, PX_ERR_BADARG);
    *colourCount = 0;
    // From here on a failure leaves the count at 0.
    const ZevKey key(password);
    uint32_t w = 0, h = 0;
    // A depth of 8 asks for the palette to be copied, which happens before the pixel type is
    // checked below. The entries therefore mean something only when the result is TRUE.
    std::unique_ptr<ZevLineReader> r = OpenZevReader(source, key, &w, &h, palette, 8, st);
    if (!r) return FALSE;
    r->reader.Finish();
    if (r->pixelType != kZevPixelIndex) return SetError(st, PX_ERR_BITDEPTH);
    *colourCount = kZevMaxPalette;
    return TRUE;
}

// Reads a whole file into one block: tight rows, DWORD-aligned DIB rows, or a packed DIB with
// header and palette. The caller owns the block. When a row fails, the block is still returned
// with the rows before it and the code in st, so a result that is not NULL does not prove a
// complete image.
HGLOBAL ReadZevImage(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel, RGBQUAD* palette,
                     const char* password, uint32_t flags, OperationStatus& st) {
    *width = 0;
    *height = 0;
    const bool dib = (flags & kFormatFlagDib) != 0;
    const bool dibRows = (flags & kFormatFlagDibRows) != 0;
    if (dib && dibRows) return FailNull(st, PX_ERR_BADARG);
    const ZevKey key(password);
    uint32_t w = 0, h = 0;
    std::unique_ptr<ZevLineReader> r = OpenZevReader(source, key, &w, &h, palette, bitsPerPixel, st);
    if (!r) return nullptr;
    // Indexes can only come from an indexed file; other depths go through ZevRowToRGB, which takes
    // the stored type.
    if (bitsPerPixel == 8 && r->pixelType != kZevPixelIndex) return FailNull(st, PX_ERR_BITDEPTH);

    // DIB rows are rounded up to 4 bytes: 5 pixels at 24 bits make (120 + 31) / 32 * 4 = 16 bytes,
    // against 15 for a tight row.
    const uint64_t rowSize = (dib || dibRows) ? ((static_cast<uint64_t>(w) * bitsPerPixel + 31) / 32) * 4
                                              : static_cast<uint64_t>(bitsPerPixel / 8) * w;
    // Header bytes before the pixels: 40, plus 256 * 4 for the palette at 8 bits. Without the DIB
    // flag the pixels start the block.
    const uint64_t head = dib ? sizeof(BITMAPINFOHEADER) + (bitsPerPixel == 8 ? 1024u : 0u) : 0;
    const uint64_t size = rowSize * h + head;  // at most 65535 * 196608 + 1064: no overflow in 64 bits
    ResultBlock block;
    if (!FitsResultBlock(size)) return FailNull(st, PX_ERR_OUTOFMEMORY);
    if (uint32_t e = block.Allocate(size)) return FailNull(st, e);
    uint8_t* base = block.Data();
    if (dib) {
        BITMAPINFOHEADER bih = {};
        bih.biSize = sizeof(BITMAPINFOHEADER);
        bih.biWidth = static_cast<LONG>(w);
        bih.biHeight = static_cast<LONG>(h);
        bih.biPlanes = 1;
        bih.biBitCount = static_cast<WORD>(bitsPerPixel);
        bih.biCompression = BI_RGB;
        bih.biSizeImage = static_cast<DWORD>(rowSize * h);
        bih.biClrUsed = bitsPerPixel == 8 ? 256 : 0;
        std::memcpy(base, &bih, sizeof bih);
        // The palette was filled by OpenZevReader, so it already holds this file's colours.
        if (bitsPerPixel == 8) std::memcpy(base + sizeof bih, palette, 1024);
    }
    uint8_t* pixels = base + head;
    // ZevRowToRGB gives red first, while both DIB forms want blue first.
    const bool swap = dib || dibRows;
    for (uint32_t y = 0; y < h; ++y) {
        // The positive biHeight declares a bottom-up DIB, so row 0 goes last. Rows with only the
        // DIB rows flag stay top-down.
        uint8_t* out = pixels + (dib ? (h - 1 - y) : y) * rowSize;
        if (uint32_t e = ReadStoredRow(*r)) {
            SetError(st, e);
            break;
        }
        if (bitsPerPixel == 8) {
            std::memcpy(out, r->stored.data(), w);
        } else {
            ZevRowToRGB(r->stored.data(), out, w, r->pixelType, r->reader.Palette());
            if (swap) SwapRedBlue(out, w);
        }
        // A nonzero code from ReportRow ends the loop like a read error; the row just converted
        // stays in the block.
        if (uint32_t e = ReportRow(y, h)) {
            SetError(st, e);
            break;
        }
    }
    // Runs after a broken loop too. Its result is not used, so st keeps the code of the row that
    // failed.
    r->reader.Finish();
    *width = w;
    *height = h;
    return block.Release();
}

ZevLineReader* InitReadZevLines(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t bitsPerPixel,
                                RGBQUAD* palette, const char* password, OperationStatus& st) {
    if (!width || !height) return FailNull(st, PX_ERR_BADARG);
    const ZevKey key(password);
    uint32_t w = 0, h = 0;
    std::unique_ptr<ZevLineReader> r = OpenZevReader(source, key, &w, &h, palette, bitsPerPixel, st);
    if (!r) return nullptr;
    // The handle takes over the reader, and the caller's sizes are set through the same call. The
    // source must stay open until DestroyReadZevLines.
    return HandOutLineReader(std::move(r), width, height, st);
}

// Gives the next row as 3 x width bytes with red first, whatever the stored type, so the caller's
// buffer must have that room even for an indexed file. The row counts as read before its
// conversion.
BOOL ReadNextZevLine(const void* handle, uint8_t* row, OperationStatus& st) {
    ZevLineReader* r = FindLineHandleAs<ZevLineReader>(handle, kLineKindZevReader);
    if (!r || !row) return SetError(st, PX_ERR_BADARG);
    if (!SetError(st, ReadStoredRow(*r))) return FALSE;
    return SetError(st, ZevErrorToLibError(ZevRowToRGB(r->stored.data(), row, r->width, r->pixelType,
                                                       r->reader.Palette())));
}

BOOL DestroyReadZevLines(const void* handle, OperationStatus& st) {
    // Finish needs the live reader, so it comes before the handle is destroyed. An unknown handle
    // skips it and gets the bad argument code from the next step.
    if (ZevLineReader* r = FindLineHandleAs<ZevLineReader>(handle, kLineKindZevReader)) r->reader.Finish();
    if (!DestroyLineHandle(handle, kLineKindZevReader)) return SetError(st, PX_ERR_BADARG);
    return TRUE;
}

namespace {

// Collects the settings of the file from the arguments and the thread, then writes everything that
// precedes the rows. The key, identifier, texts, tags, cipher mode and image facts all have to be
// set before WriteZevHeader. The caller owns the result; NULL comes with the code in st.
std::unique_ptr<ZevLineWriter> OpenZevWriter(CPXIO& dest, const CBlockKey& key, uint32_t cipherMode, uint32_t width,
                                             uint32_t height, uint32_t bytesPerPixel, const RGBQUAD* palette,
                                             uint32_t flags, OperationStatus& st) {
    // Tested before any output, because EncryptZevData can only answer false for another mode.
    if (cipherMode < kZevMinCipherMode || cipherMode > kZevMaxCipherMode) return FailNull(st, PX_ERR_BADARG);
    ThreadState* ts = GetThreadState();
    // Required here, unlike in the reader, because the identifier, texts and tags to write come
    // from the thread.
    if (!ts) return FailNull(st, PX_ERR_OUTOFMEMORY);
    std::unique_ptr<ZevLineWriter> w(new (std::nothrow) ZevLineWriter);
    if (!w) return FailNull(st, PX_ERR_OUTOFMEMORY);
    CZevmillWrite& zw = w->writer;
    zw.Key().CopyFrom(key);
    zw.Id().Set(ts->zev.output.bytes);
    zw.SetTexts(ts->zev.outputText1.c_str(), ts->zev.outputText2.c_str());
    w->bgr = (flags & kFormatFlagDibRows) != 0;
    for (size_t i = 0; i < ts->zev.outputTags.Size(); ++i) {
        const CFileDataTag* t = ts->zev.outputTags[i];
        // Tags without data are left out of the file.
        if (!t || t->data.Empty()) continue;
        char id[4] = {};
        // Ids take exactly four bytes: a shorter one is padded with zeros, a longer one is cut.
        std::memcpy(id, t->text.data(), t->text.size() < 4 ? t->text.size() : 4);
        if (!ZevOk(st, zw.AddTag(id, t->data.Data(), t->data.Count()))) return nullptr;
    }
    zw.SetCipherMode(cipherMode);
    uint8_t rgbx[kZevMaxPalette * 4] = {};
    // Bytes per pixel double as the pixel type: 1 is indexed, 3 is RGB. Only the indexed type
    // carries a palette.
    uint32_t type = bytesPerPixel, count = 0;
    if (bytesPerPixel == 1) {
        if (!palette) return FailNull(st, PX_ERR_BADARG);
        count = kZevMaxPalette;
        for (uint32_t i = 0; i < kZevMaxPalette; ++i) {
            // The file's palette has red first and a fourth byte that stays zero.
            rgbx[4 * i] = palette[i].rgbRed;
            rgbx[4 * i + 1] = palette[i].rgbGreen;
            rgbx[4 * i + 2] = palette[i].rgbBlue;
        }
    }
    if (!ZevOk(st, zw.SetInfo(width, height, type, count, rgbx))) return nullptr;
    try {
        w->row.assign(static_cast<size_t>(type) * width, 0);
    } catch (const std::bad_alloc&) {
        return FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    w->pixelType = type;
    w->io = &dest;
    w->width = width;
    w->height = height;
    w->bitsPerPixel = type * 8;
    zw.SetWriteCallback(WriteToDest, &dest);
    // The first bytes reach the destination here, so a failure from this point on can leave part
    // of a file there.
    if (!ZevOk(st, zw.WriteMagicAndId()) || !ZevOk(st, zw.WriteZevHeader()) || !ZevOk(st, zw.StartRows()))
        return nullptr;
    return w;
}

// Passes one row to the writer class. The row must hold pixelType x width bytes; indexed rows go
// through unchanged.
uint32_t WriteRow(ZevLineWriter& w, const uint8_t* row) {
    const uint8_t* data = row;
    if (w.bgr && w.pixelType == kZevPixelRgb) {
        // The caller's row is const, so red and blue change places in the scratch row.
        std::memcpy(w.row.data(), row, w.row.size());
        SwapRedBlue(w.row.data(), w.width);
        data = w.row.data();
    }
    // The count of rows given so far serves as the row number. It moves on even after a failure
    // while rowsStored does not: if only the second of 3 rows fails, the counts end at 3 and 2,
    // and FinishZevWriter reports the line count code.
    const uint32_t e = ZevErrorToLibError(w.writer.WriteZevRow(w.rowsWritten, data));
    ++w.rowsWritten;
    if (!e) ++w.rowsStored;
    return e;
}

// Finishes the file: 24 when rows are missing (the file could not be read
// to its end).
uint32_t FinishZevWriter(ZevLineWriter& w) {
    const uint32_t e = ZevErrorToLibError(w.writer.Finish());
    // An error from closing comes first; missing rows are reported only when closing worked.
    if (e) return e;
    return w.rowsStored < w.height ? PX_ERR_LINECOUNT : 0;
}

}  // namespace

uint32_t WriteZevImage(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                       const char* password, uint32_t cipherMode, uint32_t bitsPerPixel, const RGBQUAD* palette,
                       uint32_t flags, OperationStatus& st) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) return FailZero(st, PX_ERR_BADARG);
    if (!pixels) return FailZero(st, PX_ERR_BADARG);
    const ZevKey key(password);
    std::unique_ptr<ZevLineWriter> w =
        OpenZevWriter(dest, key, cipherMode, width, height, bitsPerPixel / 8, palette, flags, st);
    if (!w) return 0;
    const bool bottomUp = (flags & kFormatFlagBottomUp) != 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Held in 64 bits so that the product with rowBytes does not wrap. For a bottom-up source
        // of height 3 the first row starts at 2 * rowBytes.
        const uint64_t source = bottomUp ? height - 1 - y : y;
        if (!SetError(st, WriteRow(*w, pixels + source * rowBytes))) break;
        if (!SetError(st, ReportRow(y, height))) break;
    }
    // Closes the writer even when the loop broke off. The earlier code in st then wins, since the
    // missing rows would otherwise replace the real cause with the line count code.
    const uint32_t finish = FinishZevWriter(*w);
    if (st.error) return 0;
    if (!SetError(st, finish)) return 0;
    uint32_t size = 0;
    if (!dest.GetSize(&size)) return FailZero(st, PX_ERR_WRITE);
    return size;
}

// Writes all that precedes the rows at once and returns a handle for them. The destination must
// stay open until DestroyWriteZevLines. Rows are stored in the order given; the bottom-up flag has
// no effect here.
ZevLineWriter* InitWriteZevLines(CPXIO& dest, uint32_t width, uint32_t height, const RGBQUAD* palette,
                                 uint32_t bitsPerPixel, const char* password, uint32_t cipherMode, uint32_t flags,
                                 OperationStatus& st) {
    const ZevKey key(password);
    std::unique_ptr<ZevLineWriter> w =
        OpenZevWriter(dest, key, cipherMode, width, height, bitsPerPixel / 8, palette, flags, st);
    if (!w) return nullptr;
    return HandOutLineHandle(std::move(w), st);
}

// A row that fails still uses up its number, so sending it again does not fill the gap.
BOOL WriteNextZevLine(const void* handle, const uint8_t* row, OperationStatus& st) {
    ZevLineWriter* w = FindLineHandleAs<ZevLineWriter>(handle, kLineKindZevWriter);
    if (!w || !row) return SetError(st, PX_ERR_BADARG);
    return SetError(st, WriteRow(*w, row));
}

BOOL DestroyWriteZevLines(const void* handle, OperationStatus& st) {
    ZevLineWriter* w = FindLineHandleAs<ZevLineWriter>(handle, kLineKindZevWriter);
    if (!w) return SetError(st, PX_ERR_BADARG);
    // Closing needs the live writer and the row counts, so it runs before the handle is destroyed.
    // The handle is gone afterwards even when the code is not 0.
    const uint32_t e = FinishZevWriter(*w);
    DestroyLineHandle(handle, kLineKindZevWriter);
    return SetError(st, e);
}

}  // namespace px
