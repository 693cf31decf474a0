// Writing an RGB image as a metafile: the GDI records the image into an EMF
// held in memory (StretchDIBits for EMF, SetDIBitsToDevice for WMF), and the
// EMF's bytes or its WMF conversion go to the destination, the WMF behind a
// placeable header when asked.
#include <cstring>
#include <vector>

#include "core/dib/dib_builders.h"
#include "core/operation_status.h"
#include "formats/metafile/metafile_codec.h"

namespace px {

namespace {

// The GDI objects of one write, released on every path.
struct WriteObjects {
    // The packed DIB handed to the GDI. WriteRGBToMetafile frees it early and clears the field
    // once the recording holds the pixels, so the destructor frees it only when a step before that
    // failed.
    HGLOBAL dib = nullptr;
    HDC screen = nullptr;
    HDC recording = nullptr;
    HENHMETAFILE emf = nullptr;
    // A recording still open here belongs to a write that stopped halfway. Closing the DC turns it
    // into an EMF handle, which has to be deleted in its own right.
    ~WriteObjects() {
        if (recording) {
            HENHMETAFILE dropped = CloseEnhMetaFile(recording);
            if (dropped) DeleteEnhMetaFile(dropped);
        }
        if (emf) DeleteEnhMetaFile(emf);
        if (screen) ReleaseDC(nullptr, screen);
        if (dib) GlobalFree(dib);
    }
};

// WriteBytes takes a 32-bit length, so a larger size is refused before the cast could cut it
// short. Both that and a failed write give PX_ERR_WRITE.
bool WriteAll(CPXIO& dest, const void* data, size_t size, OperationStatus& st) {
    if (size > 0xFFFFFFFFu || !dest.WriteBytes(data, static_cast<uint32_t>(size))) return SetError(st, PX_ERR_WRITE);
    return true;
}

}  // namespace

// Lays out ten 16-bit words and a checksum as 22 bytes, low byte first whatever the host's byte
// order. The key takes words 0 and 1 (low half first), the box words 3 to 6 and the units per inch
// word 7; the others stay zero.
void BuildPlaceableHeader(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch,
                          uint8_t out[kPlaceableHeaderBytes]) {
    const uint16_t words[10] = {static_cast<uint16_t>(kPlaceableKey & 0xFFFF), static_cast<uint16_t>(kPlaceableKey >> 16),
                                0, static_cast<uint16_t>(left), static_cast<uint16_t>(top),
                                static_cast<uint16_t>(right), static_cast<uint16_t>(bottom), unitsPerInch, 0, 0};
    uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) {
        out[2 * i] = static_cast<uint8_t>(words[i]);
        out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
        // XOR of the ten words: a reader repeats it over the first 20 bytes and compares the
        // result with the last two.
        checksum ^= words[i];
    }
    out[20] = static_cast<uint8_t>(checksum);
    out[21] = static_cast<uint8_t>(checksum >> 8);
}

uint32_t WriteRGBToMetafile(CPXIO& dest, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                            uint32_t kind, uint32_t flags, OperationStatus& st) {
    if (kind != kMetafileKindWmf && kind != kMetafileKindEmf && kind != kMetafileKindPlaceable) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // The upper bounds keep the later casts of width and height to int from turning negative.
    if (!pixels || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    // WMF coordinates are 16-bit: a larger image cannot be placed in one.
    if (kind != kMetafileKindEmf && (width > 32767 || height > 32767)) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    WriteObjects gdi;
    uint32_t dibFlags = 0;
    if (flags & kMetafileFlagBgr) dibFlags |= kRgbToDibSourceBgr;
    if (flags & kMetafileFlagBottomUp) dibFlags |= kRgbToDibSourceBottomUp;
    gdi.dib = RGBToDIB(st, pixels, width, height, rowBytes, nullptr, dibFlags);
    if (!gdi.dib) return 0;
    gdi.screen = GetDC(nullptr);
    if (!gdi.screen) {
        st.error = PX_ERR_CREATEDC;
        return 0;
    }
    const int64_t horzSize = GetDeviceCaps(gdi.screen, HORZSIZE), vertSize = GetDeviceCaps(gdi.screen, VERTSIZE);
    const int64_t horzRes = GetDeviceCaps(gdi.screen, HORZRES), vertRes = GetDeviceCaps(gdi.screen, VERTRES);
    if (horzRes <= 0 || vertRes <= 0) {
        st.error = PX_ERR_CREATEDC;
        return 0;
    }
    // The EMF frame is in hundredths of a millimetre, worked out in 64 bits because the product
    // can pass 32. On a screen of 1600 pixels and 400 mm, 800 pixels give 800 * 400 * 100 / 1600 =
    // 20000, or 200 mm.
    const int64_t frameRight = static_cast<int64_t>(width) * horzSize * 100 / horzRes;
    const int64_t frameBottom = static_cast<int64_t>(height) * vertSize * 100 / vertRes;
    if (frameRight > 0x7FFFFFFF || frameBottom > 0x7FFFFFFF) {
        st.error = PX_ERR_BADARG;
        return 0;
    }
    RECT frame{0, 0, static_cast<LONG>(frameRight), static_cast<LONG>(frameBottom)};
    gdi.recording = CreateEnhMetaFileA(gdi.screen, nullptr, &frame, "");
    if (!gdi.recording) {
        st.error = PX_ERR_METAFILEPLAY;
        return 0;
    }
    const bool emfKind = kind == kMetafileKindEmf;
    SetMapMode(gdi.recording, emfKind ? MM_ISOTROPIC : MM_ANISOTROPIC);
    const int dpiX = GetDeviceCaps(gdi.screen, LOGPIXELSX), dpiY = GetDeviceCaps(gdi.screen, LOGPIXELSY);
    // Equal window and viewport extents ask for one logical unit per pixel, so the image is drawn
    // w by h units. In MM_ISOTROPIC the window extent has to be set before the viewport extent.
    SetWindowExtEx(gdi.recording, dpiX, dpiY, nullptr);
    SetViewportExtEx(gdi.recording, dpiX, dpiY, nullptr);

    const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(gdi.dib));
    if (!dib) {
        st.error = PX_ERR_OUTOFMEMORY;
        return 0;
    }
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib);
    const uint8_t* bits = dib + info->bmiHeader.biSize;  // 24 bits: no colour table
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    int drawn = emfKind ? StretchDIBits(gdi.recording, 0, 0, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY)
                        : SetDIBitsToDevice(gdi.recording, 0, 0, width, height, 0, 0, 0, height, bits, info,
                                            DIB_RGB_COLORS);
    GlobalUnlock(gdi.dib);
    // Both calls return the number of scan lines, so anything but the full height counts as
    // failure.
    if (drawn != h) {
        st.error = PX_ERR_CREATEDC;
        return 0;
    }
    gdi.emf = CloseEnhMetaFile(gdi.recording);
    // The closed DC is no longer valid; left in place, the destructor would close it a second
    // time.
    gdi.recording = nullptr;
    if (!gdi.emf) {
        st.error = PX_ERR_METAFILEPLAY;
        return 0;
    }
    GlobalFree(gdi.dib);
    gdi.dib = nullptr;

    std::vector<uint8_t> bytes;
    if (emfKind) {
        const UINT size = GetEnhMetaFileBits(gdi.emf, 0, nullptr);
        if (size == 0) {
            st.error = PX_ERR_EMPTYMETAFILE;
            return 0;
        }
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            st.error = PX_ERR_OUTOFMEMORY;
            return 0;
        }
        if (GetEnhMetaFileBits(gdi.emf, size, bytes.data()) != size) {
            st.error = PX_ERR_EMPTYMETAFILE;
            return 0;
        }
        if (!WriteAll(dest, bytes.data(), bytes.size(), st)) return 0;
    } else {
        // The conversion takes the screen as reference device, which is why that DC stays open
        // after the recording is closed.
        const UINT size = GetWinMetaFileBits(gdi.emf, 0, nullptr, MM_ANISOTROPIC, gdi.screen);
        if (size == 0) {
            st.error = PX_ERR_EMPTYMETAFILE;
            return 0;
        }
        if (kind == kMetafileKindPlaceable) {
            ENHMETAHEADER header;
            std::memset(&header, 0, sizeof header);
            GetEnhMetaFileHeader(gdi.emf, sizeof header, &header);
            uint8_t placeable[kPlaceableHeaderBytes];
            // Hundredths of a millimetre to thousandths of an inch: 2540 of the former are one
            // inch, so 5080 becomes 2000. The 1000 passed below as units per inch has to match
            // this factor.
            auto unit = [](LONG v) { return static_cast<int16_t>(static_cast<int64_t>(v) * 1000 / 2540); };
            BuildPlaceableHeader(unit(header.rclFrame.left), unit(header.rclFrame.top), unit(header.rclFrame.right),
                                 unit(header.rclFrame.bottom), 1000, placeable);
            if (!WriteAll(dest, placeable, sizeof placeable, st)) return 0;
        }
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            st.error = PX_ERR_OUTOFMEMORY;
            return 0;
        }
        if (GetWinMetaFileBits(gdi.emf, size, bytes.data(), MM_ANISOTROPIC, gdi.screen) != size) {
            st.error = PX_ERR_EMPTYMETAFILE;
            return 0;
        }
        if (!WriteAll(dest, bytes.data(), bytes.size(), st)) return 0;
    }
    uint32_t total = 0;
    if (!dest.GetSize(&total)) {
        st.error = PX_ERR_WRITE;
        return 0;
    }
    // The size the destination reports, not a sum of the writes above.
    return total;
}

}  // namespace px
