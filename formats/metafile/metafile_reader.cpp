// Reading metafiles: the file is opened as an EMF, a WMF or a placeable
// WMF, turned into an EMF handle, and played onto a bitmap filled with the
// background colour; the bitmap is returned as 24-bit rows or a packed DIB.
#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/bitmap_handles.h"
#include "core/checked_size.h"
#include "core/operation_status.h"
#include "core/out_buf_allocator.h"
#include "core/progress.h"
#include "formats/checked_reader.h"
#include "formats/format_frame.h"
#include "formats/metafile/metafile_codec.h"

namespace px {

namespace {

// Plays a metafile into a screen-compatible bitmap and returns its pixels in a memory block that
// passes to the caller. ReadMetafileFile obtains an EMF handle from OpenMetafileFile, which tries
// the two GDI loaders before ReadWmfFromSource parses the bytes itself, and then has
// RenderEnhMetafile choose the size, draw and convert. The operation object links the two halves:
// a placeable header found while loading is kept there and later decides the size. Loading
// therefore has to come before rendering, with the same object.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Box edges may be negative: the word 0xFFF6 reads as -10.
int16_t SignedWord(const uint8_t* p) { return static_cast<int16_t>(Word(p)); }

// Placeable box in 0.01 mm from the stored header; false when its units per
// inch are 0.
bool PlaceableExtents(const uint8_t* h, int64_t& x, int64_t& y) {
    // The words at 6, 8, 10 and 12 are left, top, right and bottom, and the one at 14 the units
    // per inch. A box from 0 to 1440 at 1440 units gives 1440 * 2540 / 1440 = 2540, one inch in
    // 0.01 mm. If right is less than left the result is negative, which the caller has to handle.
    const int64_t inch = Word(h + 14);
    if (inch == 0) return false;
    x = (static_cast<int64_t>(SignedWord(h + 10)) - SignedWord(h + 6)) * 2540 / inch;
    y = (static_cast<int64_t>(SignedWord(h + 12)) - SignedWord(h + 8)) * 2540 / inch;
    return true;
}

// The GDI objects of one rendering, released in the right order on every path.
struct RenderObjects {
    HDC screen = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first. Clearing the field lets the destructor call this again without effect.
    void Deselect() {
        if (memory && previous) SelectObject(memory, previous);
        previous = nullptr;
    }
    ~RenderObjects() {
        Deselect();
        if (memory) DeleteDC(memory);
        if (bitmap) DeleteObject(bitmap);
        if (screen) ReleaseDC(nullptr, screen);
    }
};

}  // namespace

bool MetafileOperation::HasPlaceable() const {
    // The header starts as zeros, which do not match the key, so this is false until
    // ReadWmfFromSource has copied one in.
    uint32_t key = static_cast<uint32_t>(placeable[0]) | (static_cast<uint32_t>(placeable[1]) << 8) |
                   (static_cast<uint32_t>(placeable[2]) << 16) | (static_cast<uint32_t>(placeable[3]) << 24);
    return key == kPlaceableKey;
}

HGLOBAL RenderEnhMetafile(MetafileOperation& op, HENHMETAFILE metafile, uint32_t* width, uint32_t* height,
                          uint32_t a, uint32_t b, COLORREF background, uint32_t flags, OperationStatus& st) {
    ENHMETAHEADER header;
    std::memset(&header, 0, sizeof header);
    if (!metafile || GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0) {
        return px::FailNull(st, PX_ERR_METAFILE);
    }
    RenderObjects gdi;
    gdi.screen = GetDC(nullptr);
    if (!gdi.screen) return px::FailNull(st, PX_ERR_CREATEDC);
    int64_t w = 0, h = 0;
    // A given size comes first, then the placeable box, then the frame in the EMF header.
    if (flags & kMetafileFlagGivenSize) {
        w = a;
        h = b;
    } else if (op.HasPlaceable()) {
        int64_t x = 0, y = 0;
        if (!PlaceableExtents(op.placeable, x, y)) return px::FailNull(st, PX_ERR_BADARG);
        w = static_cast<int64_t>(x / 2540.1 * GetDeviceCaps(gdi.screen, LOGPIXELSX));
        h = static_cast<int64_t>(y / 2540.1 * GetDeviceCaps(gdi.screen, LOGPIXELSY));
    } else {
        // Both values are divisors below.
        if (header.szlMillimeters.cx <= 0 || header.szlMillimeters.cy <= 0) return px::FailNull(st, PX_ERR_METAFILE);
        // Device pixels per 0.01 mm, the unit of rclFrame. A device 1600 pixels and 400 mm wide
        // gives 0.04, so a frame from 0 to 10000 becomes 400 pixels. Each edge is cut to a whole
        // pixel before the subtraction.
        const double fx = static_cast<double>(header.szlDevice.cx) / (header.szlMillimeters.cx * 100.0);
        const double fy = static_cast<double>(header.szlDevice.cy) / (header.szlMillimeters.cy * 100.0);
        w = static_cast<int64_t>(header.rclFrame.right * fx) - static_cast<int64_t>(header.rclFrame.left * fx);
        h = static_cast<int64_t>(header.rclFrame.bottom * fy) - static_cast<int64_t>(header.rclFrame.top * fy);
    }
    if (flags & kMetafileFlagPercent) {
        w *= a / 100u;
        h *= b / 100u;
    }
    // A size that no bitmap and block can have is refused before any
    // drawing object is made.
    uint64_t blockBytes = 0;
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF ||
        !FileSizeProduct(static_cast<uint64_t>(w), static_cast<uint64_t>(h), 4, &blockBytes)) {
        return px::FailNull(st, PX_ERR_BADARG);
    }
    // When progress is refused, the function just returns: the destructor of gdi releases whatever
    // exists by then.
    if (!ReportProgress(1, 4, st)) return nullptr;
    gdi.memory = CreateCompatibleDC(gdi.screen);
    if (!gdi.memory) return px::FailNull(st, PX_ERR_CREATEDC);
    // Made from the screen, because a new memory context holds a 1x1 monochrome bitmap and a
    // bitmap compatible with it would have no colours.
    gdi.bitmap = CreateCompatibleBitmap(gdi.screen, static_cast<int>(w), static_cast<int>(h));
    if (!gdi.bitmap) return px::FailNull(st, PX_ERR_CREATECOMPATBITMAP);
    gdi.previous = SelectObject(gdi.memory, gdi.bitmap);
    RECT area{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    HBRUSH brush = CreateSolidBrush(background);
    if (!brush) return px::FailNull(st, PX_ERR_CREATEBRUSH);
    // Metafile records paint just what they draw, so the background must be laid down before
    // playback.
    FillRect(gdi.memory, &area, brush);
    DeleteObject(brush);
    if (!ReportProgress(2, 4, st)) return nullptr;
    // The picture is scaled to this rectangle, which is the whole bitmap.
    PlayEnhMetaFile(gdi.memory, metafile, &area);
    if (!ReportProgress(3, 4, st)) return nullptr;
    // The bitmap leaves the context before its bits are fetched, as GDI asks for when reading a
    // bitmap out.
    gdi.Deselect();

    ResultBlock block;
    if (flags & kMetafileFlagDib) {
        HGLOBAL dib = HBITMAPToDIB(st, gdi.bitmap, BI_RGB, nullptr);
        if (!dib) return nullptr;
        const SIZE_T size = GlobalSize(dib);
        const void* src = GlobalLock(dib);
        // The DIB is copied into the result block and then freed whether or not the allocation
        // worked; the code is turned into an error after that.
        const uint32_t code = src ? block.Allocate(size) : PX_ERR_OUTOFMEMORY;
        if (code == 0) std::memcpy(block.Data(), src, size);
        if (src) GlobalUnlock(dib);
        GlobalFree(dib);
        if (!SetError(st, code)) return nullptr;
    } else {
        // Three bytes per pixel with no row padding. The product fits because four bytes per pixel
        // passed the size test above.
        if (!SetError(st, block.Allocate(static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3))) return nullptr;
        if (!HBITMAPToRGB(st, gdi.bitmap, gdi.screen, nullptr, block.Data())) return nullptr;
    }
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return block.Release();
}

HENHMETAFILE ReadWmfFromSource(MetafileOperation& op, CPXIO& source, uint32_t defaultWidth, uint32_t defaultHeight,
                               OperationStatus& st) {
    uint32_t size = 0;
    if (!source.GetSize(&size) || size == 0) return px::FailNull(st, PX_ERR_METAFILE);
    std::vector<uint8_t> data;
    try {
        // The extra 1024 bytes stay zero and are not counted in the length handed to the GDI.
        data.resize(static_cast<size_t>(size) + 1024);
    } catch (const std::bad_alloc&) {
        return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    }
    if (!source.Rewind() || !source.ReadExact(data.data(), size)) return px::FailNull(st, PX_ERR_READ);
    METAFILEPICT picture;
    picture.mm = MM_ANISOTROPIC;
    picture.hMF = nullptr;
    size_t start = 0;
    const bool placeable = size >= kPlaceableHeaderBytes && (data[0] | (data[1] << 8) | (data[2] << 16) |
                                                             (static_cast<uint32_t>(data[3]) << 24)) == kPlaceableKey;
    if (placeable) {
        // Kept for RenderEnhMetafile, which takes the bitmap size from it when the caller gives
        // none.
        std::memcpy(op.placeable, data.data(), kPlaceableHeaderBytes);
        int64_t x = 0, y = 0;
        if (!PlaceableExtents(op.placeable, x, y)) return px::FailNull(st, PX_ERR_METAFILE);
        picture.xExt = static_cast<LONG>(x);
        picture.yExt = static_cast<LONG>(y);
        // SetWinMetaFileBits expects a plain WMF, so the 22 bytes of the placeable header are
        // skipped and also taken off the length.
        start = kPlaceableHeaderBytes;
    } else {
        picture.xExt = static_cast<LONG>(defaultWidth);
        picture.yExt = static_cast<LONG>(defaultHeight);
    }
    HDC screen = GetDC(nullptr);
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(size - start), data.data() + start, screen, &picture);
    if (screen) ReleaseDC(nullptr, screen);
    if (!emf) {
        // Neither loader took it and it has no placeable header: not a metafile.
        return px::FailNull(st, placeable ? PX_ERR_WMFTOEMF : PX_ERR_METAFILE);
    }
    return emf;
}

HENHMETAFILE OpenMetafileFile(MetafileOperation& op, const char* path, uint32_t defaultWidth,
                              uint32_t defaultHeight, OperationStatus& st) {
    // A null result here or from GetMetaFileA means trying the next format. Placeable files get
    // past both and are read through the file object below.
    HENHMETAFILE emf = GetEnhMetaFileA(path);
    if (emf) return emf;
    HMETAFILE wmf = GetMetaFileA(path);
    if (wmf) {
        // The first call asks for the size, the second copies the bits. The WMF handle is deleted
        // as soon as they are copied, before the conversion.
        const UINT size = GetMetaFileBitsEx(wmf, 0, nullptr);
        std::vector<uint8_t> bits;
        try {
            bits.resize(size);
        } catch (const std::bad_alloc&) {
            DeleteMetaFile(wmf);
            return px::FailNull(st, PX_ERR_OUTOFMEMORY);
        }
        const bool got = size != 0 && GetMetaFileBitsEx(wmf, size, bits.data()) == size;
        DeleteMetaFile(wmf);
        if (!got) return px::FailNull(st, PX_ERR_METAFILE);
        METAFILEPICT picture;
        picture.mm = MM_ANISOTROPIC;
        picture.xExt = 0;
        picture.yExt = 0;
        picture.hMF = nullptr;
        HDC screen = GetDC(nullptr);
        emf = SetWinMetaFileBits(size, bits.data(), screen, &picture);
        if (screen) ReleaseDC(nullptr, screen);
        if (!emf) st.error = PX_ERR_METAFILE;
        return emf;
    }
    CPXIO_File file;
    if (!file.OpenSource(path)) return px::FailNull(st, PX_ERR_CANTOPEN);
    emf = ReadWmfFromSource(op, file, defaultWidth, defaultHeight, st);
    file.Close();
    return emf;
}

HGLOBAL ReadMetafileFile(MetafileOperation& op, const char* path, uint32_t* width, uint32_t* height, uint32_t a,
                         uint32_t b, COLORREF background, uint32_t flags, OperationStatus& st) {
    // Cleared first so that a failing call leaves zeros; RenderEnhMetafile stores the real size as
    // its last step.
    if (width) *width = 0;
    if (height) *height = 0;
    if (!path || !width || !height) return px::FailNull(st, PX_ERR_BADARG);
    if (!ReportProgress(0, 4, st)) return nullptr;
    {
        CPXIO_File probe;
        // The GDI loaders return null both for a file that cannot be opened and for a foreign
        // format. Opening it once beforehand tells the two apart.
        if (!probe.OpenSource(path)) return px::FailNull(st, PX_ERR_CANTOPEN);
        probe.Close();
    }
    HENHMETAFILE emf = OpenMetafileFile(op, path, a, b, st);
    if (!emf) return nullptr;
    HGLOBAL result = RenderEnhMetafile(op, emf, width, height, a, b, background, flags, st);
    // The result holds pixels and no longer needs the metafile, so the handle goes whether
    // rendering worked or not.
    DeleteEnhMetaFile(emf);
    return result;
}

}  // namespace px
