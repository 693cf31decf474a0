// Bitmaps of the software GDI: creation, and the transfer of DIB rows into
// and out of bitmaps (SetDIBits, GetDIBits).
#include <algorithm>
#include <cstring>

#include "common/fail_hooks.h"
#include "gdi/gdi_internal.h"

using namespace w32gdi;

namespace {

// Same memory layout and meaning of pixel values (rows may be copied as bytes).
bool SameFormat(const DibFormat& a, const DibFormat& b) {
    // Up to 8 bits a pixel is an index, so equal depth is not enough: the colour tables must agree
    // as well. Deeper formats are compared by their channel masks.
    if (a.bitCount != b.bitCount) return false;
    if (a.bitCount <= 8) return a.colors == b.colors;
    return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
}

// Writes DIB lines [start, start + lines) of format `f` from `bits` into a
// bitmap; returns the number of lines taken from the DIB.
int SetDibLines(Bitmap* b, const DibFormat& f, UINT start, UINT lines, const uint8_t* bits) {
    if (start >= static_cast<UINT>(f.height)) return 0;
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    const int32_t n = std::min(f.width, b->width);
    const bool rawCopy = b->section && SameFormat(f, b->format);
    // A 32-bit device bitmap takes the decoder's output straight into its row, so neither the
    // temporary row nor the writer is needed.
    const bool direct = !b->section && b->bitsPixel == 32;
    PixelWriter writer(b);
    std::vector<uint32_t> temp((direct || rawCopy) ? 0 : static_cast<size_t>(n));
    for (UINT k = 0; k < count; ++k) {
        const int32_t s = static_cast<int32_t>(start + k);
        const int32_t y = f.topDown ? s : f.height - 1 - s;
        if (y >= b->height) continue;
        const uint8_t* src = bits + static_cast<size_t>(k) * f.stride;
        if (direct) {
            DecodeDibRow(f, src, 0, n, b->DdbRow(y));
        } else if (rawCopy) {
            // The smaller stride keeps the copy inside both rows. When the DIB is narrower than
            // the bitmap, its padding must not be copied: 10 pixels of 24 bits are 30 bytes of a
            // 32-byte stride.
            size_t bytes = std::min(f.stride, b->format.stride);
            if (n < b->width) bytes = (static_cast<size_t>(n) * f.bitCount + 7) / 8;
            std::memcpy(b->SectionRow(y), src, bytes);
        } else {
            DecodeDibRow(f, src, 0, n, temp.data());
            writer.Write(y, 0, n, temp.data());
        }
    }
    return static_cast<int>(count);
}

// Passes a failed creation through as a null handle; otherwise the object table takes ownership.
// The callers already hold the state lock.
HBITMAP AddBitmap(std::unique_ptr<Bitmap> b) {
    if (!b) return nullptr;
    return static_cast<HBITMAP>(State::Instance().Add(std::move(b)));
}

}  // namespace

extern "C" {

W32API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (w32::ConsumeFailure("CreateCompatibleBitmap")) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* d = s.FindAs<DC>(dc, Kind::DC);
    if (!d) return nullptr;
    return AddBitmap(MakeDdb(width, height, CompatibleDepth(d)));
}

W32API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (w32::ConsumeFailure("CreateBitmap")) return nullptr;
    if (planes != 1) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    auto b = MakeDdb(width, height, static_cast<int>(bitsPerPixel));
    if (!b) return nullptr;
    if (bits) {
        // The caller's rows: padded to 2 bytes, top row first, values of the
        // bitmap's own depth.
        DibFormat f;
        f.width = width;
        f.height = height;
        f.topDown = true;
        f.bitCount = static_cast<uint16_t>(bitsPerPixel);
        // These rows are padded to 16 bits, unlike the 32 bits of a DIB: 3 pixels of 24 bits are
        // 72 bits, so (72 + 15) / 16 * 2 = 10 bytes, where a DIB row has 12.
        f.stride = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
        if (bitsPerPixel == 16) {
            f.masks[0] = 0x7C00;
            f.masks[1] = 0x03E0;
            f.masks[2] = 0x001F;
        }
        if (bitsPerPixel == 1) f.colors.assign(kMonoColors, kMonoColors + 2);
        if (bitsPerPixel == 4) f.colors.assign(kVgaColors, kVgaColors + 16);
        // Bytes of an 8-bit bitmap are read as indices into the system palette in force at this
        // moment.
        if (bitsPerPixel == 8) f.colors.assign(s.systemPalette, s.systemPalette + 256);
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        PixelWriter writer(b.get());
        std::vector<uint32_t> temp(static_cast<size_t>(width));
        for (int32_t y = 0; y < height; ++y) {
            DecodeDibRow(f, src + static_cast<size_t>(y) * f.stride, 0, width, temp.data());
            writer.Write(y, 0, width, temp.data());
        }
    }
    return AddBitmap(std::move(b));
}

W32API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                     const BITMAPINFO* info, UINT usage) {
    if (w32::ConsumeFailure("CreateDIBitmap")) return nullptr;
    if (!header) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* d = nullptr;
    if (dc) {
        d = s.FindAs<DC>(dc, Kind::DC);
        if (!d) return nullptr;
    }
    const int32_t width = header->biWidth;
    // The header gives only the size of the new bitmap, so the sign of its height is dropped. Row
    // order and format of the pixels come from info, whose size may differ.
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    DibFormat f;
    const bool initialise = (init & CBM_INIT) != 0;
    if (initialise && (!bits || !info || usage != DIB_RGB_COLORS || !ParseDibFormat(info, &f))) return nullptr;
    // Rows the DIB covers completely need no zero-fill first.
    const bool covered = initialise && f.width >= width && f.height >= height;
    // For a bitmap of 100 x 50 and a DIB of 100 x 40, rows 40 to 49 receive no pixels and depend
    // on the zero-fill.
    auto b = MakeDdb(width, height, CompatibleDepth(d), !covered);
    if (!b) return nullptr;
    if (initialise) SetDibLines(b.get(), f, 0, static_cast<UINT>(f.height), static_cast<const uint8_t*>(bits));
    return AddBitmap(std::move(b));
}

W32API HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bitsOut, HANDLE section,
                                       DWORD) {
    // Cleared before the first check, so every failure leaves the caller a null pointer.
    if (bitsOut) *bitsOut = nullptr;
    if (w32::ConsumeFailure("CreateDIBSection")) return nullptr;
    if (usage != DIB_RGB_COLORS || section) return nullptr;
    DibFormat f;
    if (!ParseDibFormat(info, &f)) return nullptr;
    State& s = State::Instance();
    Guard g(s.lock);
    auto b = std::make_unique<Bitmap>();
    b->section = true;
    b->width = f.width;
    b->height = f.height;
    b->bitsPixel = f.bitCount;
    b->header = info->bmiHeader;
    // Only the basic header is stored, so its size field is reset even if the caller passed a
    // longer one.
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biSizeImage = static_cast<DWORD>(f.imageBytes);
    if (!b->bits.Allocate(f.imageBytes)) return nullptr;
    // The address is taken while b still owns the bitmap; b is empty once it has been handed to
    // AddBitmap. Likewise, f is moved only after its last use.
    void* memory = b->SectionBits();
    b->format = std::move(f);
    HBITMAP h = AddBitmap(std::move(b));
    // The second failure name returns a good handle with a null pixel pointer, letting a test
    // reach callers that check the two separately.
    if (h && bitsOut) *bitsOut = w32::ConsumeFailure("CreateDIBSection:bits") ? nullptr : memory;
    return h;
}

W32API int WINAPI SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                            UINT usage) {
    if (w32::ConsumeFailure("SetDIBits")) return 0;
    if (!bits || !info || usage != DIB_RGB_COLORS) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    Bitmap* b = s.FindAs<Bitmap>(bitmap, Kind::Bitmap);
    // Stock bitmaps are refused, so their pixels cannot be changed through this call.
    if (!b || b->stock) return 0;
    DibFormat f;
    if (!ParseDibFormat(info, &f)) return 0;
    return SetDibLines(b, f, start, lines, static_cast<const uint8_t*>(bits));
}

W32API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                            UINT usage) {
    if (w32::ConsumeFailure("GetDIBits")) return 0;
    if (!info || usage != DIB_RGB_COLORS) return 0;
    State& s = State::Instance();
    Guard g(s.lock);
    DC* d = s.FindAs<DC>(dc, Kind::DC);
    Bitmap* b = s.FindAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!d || !b) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != 40 && h.biSize != 108 && h.biSize != 124) return 0;

    // A zero bit count with no buffer asks for the format. Just the header is filled in; no colour
    // table is written, so the caller needs no room for one.
    if (!bits && h.biBitCount == 0) {
        // Describe the bitmap's own format.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitsPixel);
        h.biCompression = b->section ? b->format.compression : BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bitsPixel) * static_cast<size_t>(b->height));
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = h.biClrImportant = 0;
        return b->height;
    }
    if (h.biCompression != BI_RGB) return 0;
    DibFormat f;
    if (!ParseDibFormat(info, &f, false)) return 0;

    // The colour table of the output and whether rows are copied as bytes.
    bool rawCopy = b->section && b->format.bitCount == f.bitCount &&
                   (f.bitCount != 16 || b->format.compression == BI_RGB) &&
                   (f.bitCount != 32 || b->format.compression == BI_RGB);
    std::vector<uint32_t> table;
    int used = 0;
    if (f.bitCount <= 8) {
        const size_t full = size_t{1} << f.bitCount;
        if (rawCopy) {
            table = b->format.colors;
            used = static_cast<int>(full);
        } else if (f.bitCount == 1) {
            table.assign(kMonoColors, kMonoColors + 2);
        } else if (f.bitCount == 4) {
            table.assign(kVgaColors, kVgaColors + 16);
        } else {
            Palette* pal = s.FindAs<Palette>(d->palette, Kind::Palette);
            if (pal)
                for (size_t i = 0; i < pal->entries.size() && i < 256; ++i) table.push_back(EntryToBgrx(pal->entries[i]));
        }
        // The count is taken before padding: a palette of 20 entries gives used = 20 and a table
        // of 256, so colour matching does not choose the padding.
        if (!rawCopy) used = static_cast<int>(table.size());
        table.resize(full, 0);
        // The colours follow the header at its own stated size, which is why only the three known
        // sizes were accepted above. All 2, 16 or 256 entries are written, even for a call without
        // a pixel buffer, so the caller must have room for them.
        RGBQUAD* quads = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + h.biSize);
        for (size_t i = 0; i < full; ++i) quads[i] = BgrxToQuad(table[i]);
    }
    h.biSizeImage = static_cast<DWORD>(f.imageBytes);
    if (!bits) return b->height;

    if (start >= static_cast<UINT>(f.height)) return 0;
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    const int32_t n = std::min(f.width, b->width);
    const size_t pixelBytes = (static_cast<size_t>(n) * f.bitCount + 7) / 8;
    // With no palette entries the count is raised to 1, which lets the zero entry added by the
    // padding be matched.
    NearestColor match(table.data(), used > 0 ? used : 1);
    std::vector<uint32_t> temp(b->section ? static_cast<size_t>(n) : 0);
    uint8_t* out = static_cast<uint8_t*>(bits);
    for (UINT k = 0; k < count; ++k) {
        const int32_t sLine = static_cast<int32_t>(start + k);
        const int32_t y = f.topDown ? sLine : f.height - 1 - sLine;
        uint8_t* dst = out + static_cast<size_t>(k) * f.stride;
        if (y >= b->height) {
            // Requested rows beyond the bitmap come back as zeros and are included in the returned
            // count.
            std::memset(dst, 0, f.stride);
            continue;
        }
        // Below 8 bits pixels share bytes, so the whole row is cleared first. Deeper rows need it
        // only past the copied pixels: 10 pixels of 24 bits end at byte 30 of 32. This also blanks
        // columns to the right of a narrower bitmap.
        if (f.bitCount < 8) {
            std::memset(dst, 0, f.stride);
        } else if (pixelBytes < f.stride) {
            std::memset(dst + pixelBytes, 0, f.stride - pixelBytes);
        }
        if (rawCopy) {
            std::memcpy(dst, b->SectionRow(y), pixelBytes);
            if (f.bitCount < 8 && (n * f.bitCount) % 8) {
                // Clear the bits of pixels beyond n in the last byte.
                uint8_t keep = static_cast<uint8_t>(0xFF << (8 - (n * f.bitCount) % 8));
                // Pixels start at the high bit: for n = 5 at 1 bit the mask is 0xFF << 3, cut to
                // 0xF8, which keeps the upper five bits.
                dst[pixelBytes - 1] &= keep;
            }
            continue;
        }
        const uint32_t* src;
        if (b->section) {
            DecodeDibRow(b->format, b->SectionRow(y), 0, n, temp.data());
            src = temp.data();
        } else {
            // Device bitmap rows already hold 32-bit pixels, so they are encoded in place without
            // the temporary row.
            src = b->DdbRow(y);
        }
        EncodeDibRow(f, src, 0, n, dst, &match);
    }
    return static_cast<int>(count);
}

}  // extern "C"
