// QOR files over data sources and destinations, with the texts of the last
// file opened in the thread's QOR input tags.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/thread_state.h"
#include "formats/format_frame.h"
#include "formats/qor/qor_codec.h"
#include "formats/qor/qor_reader.h"
#include "formats/qor/qor_writer.h"

namespace px {

// The kind passed to the base is the one the line functions ask for when they look a handle up, so
// a writer handle is not taken for a reader.
struct QorLineReader : FormatLineHandle {
    QorLineReader() : FormatLineHandle(kLineKindQorReader) {}
    CPXQORRead reader;
};

struct QorLineWriter : FormatLineHandle {
    QorLineWriter() : FormatLineHandle(kLineKindQorWriter) {}
    CPXQORWrite writer;
    // Scratch space for one row, so that swapping colours leaves the caller's row unchanged.
    std::vector<uint8_t> row;
    uint32_t bytesPerPixel = 0;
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


// The user pointer is the CPXIO registered with SetReadCallback. Null data asks for a skip, which
// StartRead uses to pass over the body of the pixels record.
bool ReadFromSource(void* data, uint32_t n, void* user) {
    CPXIO* io = static_cast<CPXIO*>(user);
    if (data) return io->ReadExact(data, n) != 0;
    // A forward skip from the current position, refused past the end.
    CheckedReader in(*io);
    return in.Skip(n);
}
bool WriteToDest(const void* data, uint32_t n, void* user) {
    return static_cast<CPXIO*>(user)->WriteBytes(data, n) != 0;
}

// Stores the translated code in st and doubles as the condition for going on, which lets the
// callers chain steps and stop at the first failure.
bool QorOk(OperationStatus& st, uint32_t classCode) { return SetError(st, QorErrorToLibError(classCode)); }

// Clears all 256 entries before copying, so the caller's array must have room for 256 even if the
// file has fewer. ReadQorInfo has already limited the count to that size.
void CopyPalette(const CPXQORRead& r, RGBQUAD* palette) {
    std::memset(palette, 0, sizeof(RGBQUAD) * kQorMaxPalette);
    std::memcpy(palette, r.Palette(), 4 * r.PaletteCount());
}

// Opens a file up to its texts (and, unless headerOnly, ready for rows at
// outputBytes); the texts go to the thread. NULL with the code on failure.
std::unique_ptr<QorLineReader> OpenQorReader(CPXIO& source, const char* password, uint32_t outputBytes,
                                             RGBQUAD* palette, bool headerOnly, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    // Cleared before anything can fail, so that a failed open does not leave the texts of an
    // earlier file behind.
    if (ts) ts->qorInputTags.Clear();
    // A depth of 0 passes here; SetOutputDepth turns it down later, unless headerOnly skips that
    // call.
    if (outputBytes > 4) return FailNull(st, PX_ERR_BADARG);
    std::unique_ptr<QorLineReader> h(new (std::nothrow) QorLineReader);
    if (!h) return FailNull(st, PX_ERR_OUTOFMEMORY);
    CPXQORRead& r = h->reader;
    // The reader keeps a pointer to the source, so the source must outlive the handle.
    r.SetReadCallback(ReadFromSource, &source);
    if (!QorOk(st, r.ReadQorMagic())) return nullptr;
    // The order is fixed: the magic tells whether the file is protected, and the key must be set
    // before the first record is deciphered. The caller's password is ignored for an unprotected
    // file.
    if (!QorOk(st, r.SetPassword(r.IsProtected() ? password : "")) || !QorOk(st, r.ReadQorVersion()) ||
        !QorOk(st, r.ReadQorInfo()))
        return nullptr;
    if (ts) {
        for (const auto& text : r.Texts()) {
            std::unique_ptr<CFileDataTag> tag(new (std::nothrow) CFileDataTag);
            if (!tag) return FailNull(st, PX_ERR_OUTOFMEMORY);
            // An empty text still gets a tag, so the tag indices keep matching the order of the
            // texts in the file.
            if (!text.empty() && !tag->data.Assign(text.data(), static_cast<uint32_t>(text.size())))
                return FailNull(st, PX_ERR_OUTOFMEMORY);
            ts->qorInputTags.Add(tag.release());
        }
    }
    // Copied before the depth is checked, so the caller's palette may already be overwritten when
    // the open fails at a later step.
    if (outputBytes <= 1 && palette) CopyPalette(r, palette);
    h->io = &source;
    h->width = r.Width();
    h->height = r.Height();
    h->bitsPerPixel = r.BytesPerPixel() * 8;
    // With headerOnly the source is left just after the texts; a caller who then wants rows must
    // make these two calls itself, as the DIB path of ReadQorImage does.
    if (!headerOnly && (!QorOk(st, r.SetOutputDepth(outputBytes)) || !QorOk(st, r.StartRead()))) return nullptr;
    return h;
}

}  // namespace

BOOL GetQorDims(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel, const char* password,
                OperationStatus& st) {
    if (!width || !height || !bitsPerPixel) return SetError(st, PX_ERR_BADARG);
    // The depth of 3 is just a valid argument: a header-only open does not use it. The size
    // reported is that of the stored pixels. Like every open, this also replaces the thread's
    // texts.
    std::unique_ptr<QorLineReader> h = OpenQorReader(source, password, 3, nullptr, true, st);
    if (!h) return FALSE;
    *width = h->width;
    *height = h->height;
    *bitsPerPixel = h->bitsPerPixel;
    return TRUE;
}

BOOL GetQorPalette(CPXIO& source, const char* password, uint32_t* paletteCount, RGBQUAD* palette,
                   OperationStatus& st) {
    if (!paletteCount || !palette) return SetError(st, PX_ERR_BADARG);
    // Depth 1 is what makes OpenQorReader copy the palette. For a file that is not indexed the
    // entries come back zeroed.
    std::unique_ptr<QorLineReader> h = OpenQorReader(source, password, 1, palette, true, st);
    if (!h) return FALSE;
    *paletteCount = h->reader.PaletteCount();
    return TRUE;
}

uint32_t GetQorInputTagCount() {
    ThreadState* ts = GetThreadState();
    return ts ? static_cast<uint32_t>(ts->qorInputTags.Size()) : 0;
}

BOOL GetQorInputTag(uint32_t index, HGLOBAL* data, uint32_t* size, OperationStatus& st) {
    if (!data || !size) return SetError(st, PX_ERR_BADARG);
    ThreadState* ts = GetThreadState();
    // A bad index or an empty text returns FALSE without setting a code, so the caller can't tell
    // the two apart from st.
    if (!ts || index >= ts->qorInputTags.Size()) return FALSE;
    const CFileDataTag* tag = ts->qorInputTags[index];
    if (!tag || tag->data.Empty()) return FALSE;
    // The caller gets a copy, which stays valid when the next open clears the thread's tags.
    HGLOBAL block = AllocGlobalZeroed(tag->data.Count());
    if (!block) return SetError(st, PX_ERR_OUTOFMEMORY);
    std::memcpy(GlobalLock(block), tag->data.Data(), tag->data.Count());
    GlobalUnlock(block);
    *data = block;
    *size = tag->data.Count();
    return TRUE;
}

namespace {

// Needs at least 3 bytes a pixel; a fourth byte is stepped over and keeps its value.
void SwapRedBlue(uint8_t* row, uint32_t width, uint32_t bytes) {
    for (uint32_t x = 0; x < width; ++x, row += bytes) {
        const uint8_t t = row[0];
        row[0] = row[2];
        row[2] = t;
    }
}

}  // namespace

HGLOBAL ReadQorImage(CPXIO& source, uint32_t* width, uint32_t* height, const char* password, uint32_t outputBytes,
                     RGBQUAD* palette, uint32_t flags, OperationStatus& st) {
    *width = 0;
    *height = 0;
    const bool dib = (flags & kFormatFlagDib) != 0;
    RGBQUAD dibPalette[kQorMaxPalette] = {};
    std::unique_ptr<QorLineReader> h;
    uint32_t depth = outputBytes;
    if (dib) {
        OperationStatus open;
        // Opened header-only because the output depth follows from the stored one, which is not
        // known yet. In this form the caller's outputBytes and palette are not used.
        h = OpenQorReader(source, password, 1, dibPalette, true, open);
        if (h) {
            // Two-byte pixels are widened to four; the other depths keep their size.
            depth = h->reader.BytesPerPixel() == 2 ? 4 : h->reader.BytesPerPixel();
            if (!QorOk(open, h->reader.SetOutputDepth(depth)) || !QorOk(open, h->reader.StartRead())) h.reset();
        }
        // The packed DIB form reports every failure to open as bad data.
        if (!h) return FailNull(st, open.error == PX_ERR_OUTOFMEMORY ? PX_ERR_OUTOFMEMORY : PX_ERR_QORDATA);
    } else {
        h = OpenQorReader(source, password, outputBytes, palette, false, st);
        if (!h) return nullptr;
    }
    const uint32_t w = h->width, hh = h->height;
    // DIB rows and kFormatFlagDibRows both round up to 4 bytes: 5 pixels of 3 bytes take 16
    // instead of 15. The sums are in 64 bits because 65535 rows of 65535 four-byte pixels exceed
    // 32 bits.
    const uint64_t rowSize = dib ? ((static_cast<uint64_t>(w) * depth * 8 + 31) / 32) * 4
                                 : ((flags & kFormatFlagDibRows) ? (static_cast<uint64_t>(w) * depth + 3) & ~3ull
                                                                  : static_cast<uint64_t>(w) * depth);
    // An indexed DIB carries a full table of 256 entries, 1024 bytes, between the header and the
    // pixels.
    const uint64_t head = dib ? sizeof(BITMAPINFOHEADER) + (depth == 1 ? 1024u : 0u) : 0;
    const uint64_t size = rowSize * hh + head;
    if (!FitsResultBlock(size)) return FailNull(st, PX_ERR_OUTOFMEMORY);
    ResultBlock block;
    if (uint32_t e = block.Allocate(size)) return FailNull(st, e);
    uint8_t* base = block.Data();
    if (dib) {
        BITMAPINFOHEADER bih = {};
        bih.biSize = sizeof(BITMAPINFOHEADER);
        bih.biWidth = static_cast<LONG>(w);
        // A positive height declares the rows bottom-up, which the row placement in the loop below
        // has to match.
        bih.biHeight = static_cast<LONG>(hh);
        bih.biPlanes = 1;
        bih.biBitCount = static_cast<WORD>(depth * 8);
        bih.biCompression = BI_RGB;
        bih.biSizeImage = static_cast<DWORD>(rowSize * hh);
        bih.biClrUsed = depth == 1 ? 256 : 0;
        std::memcpy(base, &bih, sizeof bih);
        if (depth == 1) std::memcpy(base + sizeof bih, dibPalette, 1024);
    }
    uint8_t* pixels = base + head;
    for (uint32_t y = 0; y < hh; ++y) {
        // The file yields rows top first, so a DIB is filled from its end: with 3 rows, row 0 goes
        // to slot 2.
        uint8_t* out = pixels + (dib ? (hh - 1 - y) : y) * rowSize;
        // A failed row ends the loop but not the call: the block is still returned with its
        // dimensions, and the code in st is what tells the caller that the image is incomplete.
        if (!QorOk(st, h->reader.ReadQorLine(out))) break;
        // Rows arrive as red, green, blue and a DIB wants blue first. On reading,
        // kFormatFlagDibRows changes the padding alone, not this order.
        if (dib && depth >= 3) SwapRedBlue(out, w, depth);
        if (!SetError(st, ReportRow(y, hh))) break;
    }
    *width = w;
    *height = hh;
    return block.Release();
}

QorLineReader* InitReadQorLines(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t outputBytes,
                                RGBQUAD* palette, const char* password, OperationStatus& st) {
    if (!width || !height) return FailNull(st, PX_ERR_BADARG);
    // A full open, so the source already stands at the first strip when the handle is given out.
    std::unique_ptr<QorLineReader> h = OpenQorReader(source, password, outputBytes, palette, false, st);
    if (!h) return nullptr;
    return HandOutLineReader(std::move(h), width, height, st);
}

BOOL ReadNextQorLine(const void* handle, uint8_t* row, uint32_t* rowIndex, OperationStatus& st) {
    QorLineReader* h = FindLineHandleAs<QorLineReader>(handle, kLineKindQorReader);
    if (!h || !row) return SetError(st, PX_ERR_BADARG);
    // Taken before the read advances the counter, so the first row reports index 0. On failure
    // rowIndex is left untouched.
    const uint32_t before = h->reader.RowsRead();
    if (!QorOk(st, h->reader.ReadQorLine(row))) return FALSE;
    if (rowIndex) *rowIndex = before;
    return TRUE;
}

BOOL DestroyReadQorLines(const void* handle, OperationStatus& st) {
    if (!DestroyLineHandle(handle, kLineKindQorReader)) return SetError(st, PX_ERR_BADARG);
    return TRUE;
}

namespace {

std::unique_ptr<QorLineWriter> OpenQorWriter(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                             const QorWriteOptions& o, OperationStatus& st) {
    // The filter flags are the bits 1, 2 and 4, so 7 is the highest valid combination.
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || o.filters >= 8) return FailNull(st, PX_ERR_BADARG);
    if (bytesPerPixel == 1 && o.paletteCount > 0 && !o.palette) return FailNull(st, PX_ERR_BADARG);
    // The table holds 256 entries.
    if (o.paletteCount > kQorMaxPalette) return FailNull(st, PX_ERR_BADARG);
    std::unique_ptr<QorLineWriter> h(new (std::nothrow) QorLineWriter);
    if (!h) return FailNull(st, PX_ERR_OUTOFMEMORY);
    CPXQORWrite& w = h->writer;
    // As with reading, the destination must stay alive until the handle is destroyed.
    w.SetWriteCallback(WriteToDest, &dest);
    if (!QorOk(st, w.SetPassword(o.password))) return nullptr;
    // A zeroed table of full size, so that entries beyond the caller's count are defined.
    uint8_t table[kQorMaxPalette * 4] = {};
    if (o.palette && o.paletteCount) std::memcpy(table, o.palette, 4 * o.paletteCount);
    if (!QorOk(st, w.SetInfo(width, height, bytesPerPixel, o.paletteCount, table))) return nullptr;
    try {
        h->row.assign(static_cast<size_t>(width) * bytesPerPixel, 0);
    } catch (const std::bad_alloc&) {
        return FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    // Strip size and filters are settled before output begins. Header, texts and strips then
    // follow in the order in which the reader expects them.
    w.SetRowsPerStrip(o.rowsPerStrip);
    if (!QorOk(st, w.SetFilters(o.filters)) || !QorOk(st, w.WriteQorHeader()) ||
        !QorOk(st, w.WriteQorTexts(o.texts, o.textLengths, o.textCount)) ||
        !QorOk(st, w.StartStrips()))
        return nullptr;
    h->io = &dest;
    h->width = width;
    h->height = height;
    h->bitsPerPixel = bytesPerPixel * 8;
    h->bytesPerPixel = bytesPerPixel;
    // On writing, kFormatFlagDibRows means that the caller's pixels are blue first.
    h->bgr = (o.flags & kFormatFlagDibRows) != 0;
    return h;
}

// Swaps in the handle's own row, and for 3-byte pixels alone; 4-byte rows are passed on in the
// order given. linesDone also counts a row whose write failed.
uint32_t WriteRow(QorLineWriter& h, const uint8_t* row) {
    const uint8_t* data = row;
    if (h.bgr && h.bytesPerPixel == 3) {
        std::memcpy(h.row.data(), row, h.row.size());
        SwapRedBlue(h.row.data(), h.width, 3);
        data = h.row.data();
    }
    const uint32_t e = QorErrorToLibError(h.writer.WriteQorLine(data));
    ++h.linesDone;
    return e;
}

}  // namespace

uint32_t WriteQorImage(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                       uint32_t rowBytes, const QorWriteOptions& options, OperationStatus& st) {
    if (bitsPerPixel < 8 || bitsPerPixel > 32 || !pixels) return FailZero(st, PX_ERR_BADARG);
    std::unique_ptr<QorLineWriter> h = OpenQorWriter(dest, width, height, bitsPerPixel / 8, options, st);
    if (!h) return 0;
    const bool bottomUp = (options.flags & kFormatFlagBottomUp) != 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Bottom-up input is walked from its last row: with height 3, y = 0 reads row 2. The
        // 64-bit index keeps the product with rowBytes from wrapping.
        const uint64_t source = bottomUp ? height - 1 - y : y;
        if (!SetError(st, WriteRow(*h, pixels + source * rowBytes))) break;
        if (!SetError(st, ReportRow(y, height))) break;
    }
    // Finish runs even after a failed row, but its code is stored only if no earlier one is in st,
    // so the first cause is what the caller sees.
    const uint32_t finish = QorErrorToLibError(h->writer.Finish());
    if (st.error || !SetError(st, finish)) return 0;
    uint32_t size = 0;
    if (!dest.GetSize(&size)) return FailZero(st, PX_ERR_WRITE);
    return size;
}

QorLineWriter* InitWriteQorLines(CPXIO& dest, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 const QorWriteOptions& options, OperationStatus& st) {
    std::unique_ptr<QorLineWriter> h = OpenQorWriter(dest, width, height, bytesPerPixel, options, st);
    if (!h) return nullptr;
    // Ownership moves to the handle; the file is not complete until DestroyWriteQorLines has
    // called Finish.
    return HandOutLineHandle(std::move(h), st);
}

BOOL WriteNextQorLine(const void* handle, const uint8_t* row, OperationStatus& st) {
    QorLineWriter* h = FindLineHandleAs<QorLineWriter>(handle, kLineKindQorWriter);
    if (!h || !row) return SetError(st, PX_ERR_BADARG);
    return SetError(st, WriteRow(*h, row));
}

BOOL DestroyWriteQorLines(const void* handle, OperationStatus& st) {
    QorLineWriter* h = FindLineHandleAs<QorLineWriter>(handle, kLineKindQorWriter);
    if (!h) return SetError(st, PX_ERR_BADARG);
    // Finish must come before the handle is destroyed, since the writer lives inside it. The
    // handle is gone afterwards even if Finish failed, so the call can't be repeated.
    const uint32_t e = QorErrorToLibError(h->writer.Finish());
    DestroyLineHandle(handle, kLineKindQorWriter);
    return SetError(st, e);
}

}  // namespace px
