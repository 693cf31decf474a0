// The line-by-line BMP reader: one stored row per call, in file order.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/dib/dib_rows.h"
#include "core/errors.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/bmp/bmp_headers.h"
#include "formats/format_frame.h"

namespace px {

// Everything a row call needs between calls. masks may point into this same object, so the object
// has to stay where it was allocated; only the pointer that owns it is moved.
struct BmpLineReader : FormatLineHandle {
    BmpLineReader() : FormatLineHandle(kLineKindBmpReader) {}
    RGBQUAD palette[256] = {};
    uint32_t paletteCount = 0;
    bool indices = false;
    uint32_t fileRowBytes = 0;
    const uint32_t* masks = nullptr;  // &maskWords when the file has masks
    uint32_t maskWords[3] = {};
    DibRowConverter conv;
    std::vector<uint8_t> scratch;
};

namespace {

BmpLineReader* FailInit(OperationStatus& st, uint32_t code) {
    st.error = code;
    return nullptr;
}

}  // namespace

// Reads everything before the rows and leaves the source at the first one. The handle keeps a
// pointer to the source and later calls read straight on, so the source must outlive the handle
// and must not be moved between lines.
BmpLineReader* InitReadBmpLines(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                                OperationStatus& st) {
    std::unique_ptr<BmpLineReader> r(new (std::nothrow) BmpLineReader);
    if (!r) return FailInit(st, PX_ERR_OUTOFMEMORY);
    CheckedReader in(source);
    BmpHeaders h;
    if (uint32_t e = ReadBmpHeaders(in, h)) return FailInit(st, e);
    const uint32_t bits = h.bitCount;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    uint32_t e = 0;
    if (!h.core) {
        if (h.compression != BI_RGB && h.compression != BI_BITFIELDS) return FailInit(st, PX_ERR_DIBCOMPRESSION);
        if (!indexed && bits != 16 && bits != 24 && bits != 32) return FailInit(st, PX_ERR_BMPHEADER);
        // The masks lie directly behind the 40-byte header, so they are taken before the colour
        // table and the positioning.
        if (h.compression == BI_BITFIELDS) {
            uint8_t m[12];
            if (!in.ReadExact(m, sizeof m)) return FailInit(st, PX_ERR_READ);
            for (int i = 0; i < 3; ++i) r->maskWords[i] = LoadU32LE(m + 4 * i);
            r->masks = r->maskWords;
        }
    } else if (!indexed && bits != 24) {
        return FailInit(st, PX_ERR_BMPHEADER);
    }
    // Indices can be delivered only for palette files.
    if (palette && !indexed) return FailInit(st, PX_ERR_BITDEPTH);
    if (indexed) {
        r->paletteCount = ReadBmpColourTable(in, h, r->palette, &e);
        if (e) return FailInit(st, e);
    }
    // A core file is not repositioned: its rows are read from where the table ended.
    if (!h.core && (e = PositionAtBmpRows(in, h))) return FailInit(st, e);
    if (h.width <= 0 || h.AbsHeight() == 0) return FailInit(st, PX_ERR_BMPHEADER);
    r->io = &source;
    r->width = static_cast<uint32_t>(h.width);
    r->height = h.AbsHeight();
    r->bitsPerPixel = bits;
    if (!BmpFileRowBytes(r->width, bits, &r->fileRowBytes)) return FailInit(st, PX_ERR_BMPHEADER);
    uint64_t outRow = 3ull * r->width;
    if (!FitsResultBlock(outRow)) return FailInit(st, PX_ERR_BMPHEADER);
    // Passing a palette chooses the output: one index byte per pixel with it, converted colours
    // without it. Only paletteCount entries are copied; the rest of the caller's array is left
    // alone.
    if (palette) {
        std::memcpy(palette, r->palette, sizeof(RGBQUAD) * r->paletteCount);
        r->indices = true;
    } else if ((e = r->conv.Init(bits, r->palette, r->paletteCount, r->masks, false, 0, false))) {
        // The depth came from the file, not from the caller, so a refused depth is reported as a
        // header error.
        return FailInit(st, e == PX_ERR_BITDEPTH ? PX_ERR_BMPHEADER : e);
    }
    try {
        r->scratch.resize(r->fileRowBytes);
    } catch (const std::bad_alloc&) {
        return FailInit(st, PX_ERR_OUTOFMEMORY);
    }
    return HandOutLineReader(std::move(r), width, height, st);
}

// Rows come in stored order, so a file with a positive height delivers its bottom line first.
BOOL ReadNextBmpLine(const void* handle, uint8_t* row, uint32_t* linesLeft, OperationStatus& st) {
    BmpLineReader* r = FindLineHandleAs<BmpLineReader>(handle, kLineKindBmpReader);
    if (!r || !row) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    // Also sets the status to 0 when a line is left.
    if ((st.error = r->CheckLineLeft())) return FALSE;
    // A failed read returns before linesDone is raised, so the line does not count as delivered.
    if (!r->io->ReadExact(r->scratch.data(), r->fileRowBytes)) {
        st.error = PX_ERR_READ;
        return FALSE;
    }
    if (r->indices)
        UnpackIndexRow(r->scratch.data(), row, r->width, r->bitsPerPixel);
    else
        r->conv.Convert(r->scratch.data(), row, r->width);
    ++r->linesDone;
    // Taken after the increment: the last row reports 0.
    if (linesLeft) *linesLeft = r->height - r->linesDone;
    return TRUE;
}

BOOL DestroyReadBmpLines(const void* handle, OperationStatus& st) {
    if (!DestroyLineHandle(handle, kLineKindBmpReader)) {
        st.error = PX_ERR_BADARG;
        return FALSE;
    }
    return TRUE;
}

}  // namespace px
