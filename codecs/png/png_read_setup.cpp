/*
 * Queries PNG headers and queues the libpng transformations that the line reader and the
 * whole-image readers share. Those readers read the header, call the set-up functions and then
 * png_read_update_info, which makes the queued choices take effect. The fallback background and
 * the screen gamma come from the calling thread's state, and CapturePngBackground writes the
 * file's background back to it, so results depend on the thread that reads. ReadPngHeader works
 * alone, with structs of its own, and reads no rows.
 */
#include "codecs/png/png_read_setup.h"

#include <cstring>

#include "core/thread_state.h"

namespace {

// Stands in when the screen gamma is 0 and has no reciprocal.
constexpr double kDefaultFileGamma = 0.45455;

// Entries from count to 255 become copies of entry 0 (opaque).
void CopyFirstEntry(RGBQUAD* palette, uint32_t from) {
    // Taken by value before the loop, so from may be 0: entry 0 then also becomes opaque. With 256
    // the loop does nothing.
    RGBQUAD first = palette[0];
    first.rgbReserved = 255;
    for (uint32_t i = from; i < 256; ++i) palette[i] = first;
}

void FillGrayRamp(png_structp png, RGBQUAD* palette, uint32_t depth) {
    // depth must not exceed 8, the limit of the 256-entry ramp. Depth 2 gives the four grays 0,
    // 85, 170 and 255, and entries 4 to 255 repeat black.
    const uint32_t n = 1u << depth;
    png_color ramp[256];
    png_build_grayscale_palette(static_cast<int>(depth), ramp);
    (void)png;
    for (uint32_t i = 0; i < n; ++i) palette[i] = RGBQUAD{ramp[i].blue, ramp[i].green, ramp[i].red, 255};
    CopyFirstEntry(palette, n);
}

}  // namespace

namespace px {

int64_t FillPngPalette(png_structp png, png_infop info, RGBQUAD* palette, uint32_t bitDepth, uint32_t colorType,
                       bool withAlpha) {
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    int64_t count = -1;
    png_colorp plte = nullptr;
    int plteCount = 0;
    if (png_get_PLTE(png, info, &plte, &plteCount) && plte) {
        // The count is reported for any file with PLTE, also an RGB file that only suggests a
        // palette; the entries are filled for palette files alone.
        count = plteCount;
        if (colorType == PNG_COLOR_TYPE_PALETTE && plteCount >= 0 && plteCount <= 256) {
            for (int i = 0; i < plteCount; ++i) palette[i] = RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 255};
            CopyFirstEntry(palette, static_cast<uint32_t>(plteCount));
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY) {
        // 16-bit gray reports 65536 and leaves the palette zeroed.
        count = int64_t{1} << bitDepth;
        if (bitDepth <= 8) FillGrayRamp(png, palette, bitDepth);
    }
    if (withAlpha) {
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p colour = nullptr;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, &colour) && alpha) {
            // Has to follow the filling above, which sets the reserved bytes to 255. Entries past
            // the end of tRNS stay opaque.
            for (int i = 0; i < alphaCount && i < 256; ++i) palette[i].rgbReserved = alpha[i];
        }
    }
    return count;
}

bool SetupPngRowFormat(png_structp png, png_infop info, RGBQUAD* palette, uint32_t targetBits, uint32_t bitDepth,
                       uint32_t colorType) {
    switch (targetBits) {
        case 24:
            if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
            if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand(png);
            if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
            return true;
        case 8:
        case 4:
            if (!palette) return false;
            if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_PALETTE) return false;
            // Unpacks smaller indices to one per byte: the 2-bit byte 1B (hex) becomes 0, 1, 2, 3.
            // For target 4 the rows stay packed.
            if (targetBits == 8) png_set_packing(png);
            std::memset(palette, 0, 256 * sizeof(RGBQUAD));
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                FillPngPalette(png, info, palette, bitDepth, colorType, true);
            } else {
                // 16-bit gray gets the full 8-bit ramp, as the callers strip its samples to 8
                // bits.
                FillGrayRamp(png, palette, bitDepth < 8 ? bitDepth : 8);
                png_bytep alpha = nullptr;
                int alphaCount = 0;
                png_color_16p colour = nullptr;
                if (png_get_tRNS(png, info, &alpha, &alphaCount, &colour) && alpha)
                    for (int i = 0; i < alphaCount && i < 256; ++i) palette[i].rgbReserved = alpha[i];
            }
            return true;
        case 1:
            if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_PALETTE) return false;
            if (palette) FillPngPalette(png, info, palette, bitDepth, colorType, false);
            return true;
        case 16:
            return bitDepth != 1;
        case 32:
        case 48:
        case 64:
            // Nothing is queued for these sizes; the callers add the channels and compare the
            // resulting row size.
            return true;
        default:
            return false;
    }
}

void SetupPngBackground(png_structp png, png_infop info) {
    png_color_16p fileBackground = nullptr;
    if (png_get_bKGD(png, info, &fileBackground) && fileBackground) {
        // The bKGD colour is in the file's own format, such as a palette index or a low-depth
        // gray, so libpng is told to expand it and to treat it as file gamma.
        png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        return;
    }
    ThreadState* ts = GetThreadState();
    png_color_16 c = {};
    if (ts) {
        c.index = ts->png.background.index;
        c.red = ts->png.background.red;
        c.green = ts->png.background.green;
        c.blue = ts->png.background.blue;
        c.gray = ts->png.background.gray;
    }
    // The thread's colour is given in screen terms and needs no expansion. Without thread state it
    // is black. libpng copies the value, so the local may go out of scope.
    png_set_background(png, &c, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
}

void CapturePngBackground(png_structp png, png_infop info) {
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    PngColor16 found;
    png_color_16p fileBackground = nullptr;
    if (png_get_bKGD(png, info, &fileBackground) && fileBackground) {
        found.index = fileBackground->index;
        found.red = fileBackground->red;
        found.green = fileBackground->green;
        found.blue = fileBackground->blue;
        found.gray = fileBackground->gray;
    }
    // Stored also without bKGD, so the colour of an earlier file does not linger.
    ts->png.lastBackground = found;
}

void SetupPngGamma(png_structp png, png_infop info, uint32_t flags) {
    ThreadState* ts = GetThreadState();
    const double screenGamma = ts ? ts->png.screenGamma : 2.9;
    // Without a gAMA chunk the file is taken as the inverse of the screen, so the two cancel out:
    // 2.0 gives 0.5, product 1.
    double fileGamma = screenGamma != 0.0 ? 1.0 / screenGamma : kDefaultFileGamma;
    int intent = 0;
    // Tested before the flag, so an sRGB file never reaches png_set_gamma.
    if (png_get_sRGB(png, info, &intent)) {
        png_set_sRGB(png, info, intent);
        return;
    }
    if (!(flags & 0x1)) return;
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma)) fileGamma = gamma;
    png_set_gamma(png, screenGamma, fileGamma);
}

}  // namespace px

BOOL ReadPngHeader(CPXIO* source, PngHeaderInfo& header, uint32_t* paletteCount, RGBQUAD* palette,
                   OperationStatus& st) {
    st.error = 0;
    header = PngHeaderInfo();
    px::PngReadStructs s;
    if (!s.Create()) {
        st.error = PX_ERR_PNGSTRUCT;
        return FALSE;
    }
    png_structp png = s.png;
    png_infop info = s.info;
    auto step = [&]() -> uint32_t {
        png_set_read_fn(png, source, px::PngReadData);
        png_read_info(png, info);
        png_uint_32 w = 0, h = 0;
        int depth = 0, colour = 0, interlace = 0;
        png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
        header.width = w;
        header.height = h;
        header.bitDepth = static_cast<uint32_t>(depth);
        header.colorType = static_cast<uint32_t>(colour);
        header.interlaceType = static_cast<uint32_t>(interlace);
        if (palette) {
            const int64_t count = px::FillPngPalette(png, info, palette, header.bitDepth, header.colorType, false);
            // A count of -1 leaves *paletteCount as the caller set it.
            if (count >= 0 && paletteCount) *paletteCount = static_cast<uint32_t>(count);
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p colourRecord = nullptr;
        // Without tRNS the transparent values keep their -1, which sets them apart from a real
        // sample of 0.
        if (png_get_tRNS(png, info, &alpha, &alphaCount, &colourRecord)) {
            if (colourRecord) {
                header.transparentIndex = colourRecord->index;
                header.transparentRed = colourRecord->red;
                header.transparentGreen = colourRecord->green;
                header.transparentBlue = colourRecord->blue;
                header.transparentGray = colourRecord->gray;
            }
            // FillPngPalette was called without alpha above, so the transparency of the entries is
            // put in here.
            if (palette && alpha)
                for (int i = 0; i < alphaCount && i < 256; ++i) palette[i].rgbReserved = alpha[i];
        }
        px::CapturePngBackground(png, info);
        png_uint_32 rx = 0, ry = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &rx, &ry, &unit)) {
            header.resolution.x = static_cast<double>(rx);
            header.resolution.y = static_cast<double>(ry);
            header.resolution.unit = static_cast<DWORD>(unit);
        }
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
    return st.error == 0;
}
