#include "codecs/png/png_writer.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <new>

#include "core/checked_size.h"
#include "core/io/cpxio.h"

namespace {

constexpr uint32_t kFlagInterlace = 0x1;
constexpr uint32_t kFlagPaletteAlpha = 0x2;
constexpr uint32_t kFlagBottomUp = 0x4;
constexpr uint32_t kFlagBgr = 0x8;
constexpr uint32_t kFlagNoTime = 0x10;

png_color_16 ToPng(const PngColor16& c) {
    png_color_16 r;
    r.index = c.index;
    r.red = c.red;
    r.green = c.green;
    r.blue = c.blue;
    r.gray = c.gray;
    return r;
}

// The thread's values a write reads once, at its start, and the arrays
// handed to libpng (which copies them before png_write_info returns).
struct PngWriteScratch {
    png_color_16 background = {};
    png_color_16 transparent = {};
    bool transparentSet = false;
    std::vector<png_color> plte;
    std::vector<png_byte> alpha;
    std::vector<png_text> texts;
    const unsigned char* icc = nullptr;
    uint32_t iccSize = 0;
};

// Samples per pixel of PNG's colour types; 0 for other codes.
uint32_t SamplesPerPixel(uint32_t colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGBA:
            return 4;
        default:
            return 0;
    }
}

// The request of both writers from their arguments.
PngWriteRequest MakeWriteRequest(uint32_t width, uint32_t height, uint32_t bitDepth, uint32_t paletteCount,
                                 const RGBQUAD* palette, uint32_t colorType, double gamma, uint32_t flags,
                                 bool interlace) {
    PngWriteRequest r;
    r.width = width;
    r.height = height;
    r.bitDepth = bitDepth;
    r.colorType = colorType;
    r.paletteCount = paletteCount;
    r.palette = palette;
    r.gamma = gamma;
    r.flags = flags;
    r.interlace = interlace;
    return r;
}

bool UsesPalette(const PngWriteRequest& r) { return r.paletteCount >= 1 && r.paletteCount <= 256; }

// Argument checks of both writers (5) before anything is made.
uint32_t CheckRequest(const PngWriteRequest& r) {
    if (r.paletteCount >= 1 && r.paletteCount <= 256 && !r.palette) return PX_ERR_BADARG;
    // A palette image needs a palette of 1 to 256 entries.
    if (r.colorType == PNG_COLOR_TYPE_PALETTE && !UsesPalette(r)) return PX_ERR_BADARG;
    return 0;
}

// Fills the scratch from the request and the thread (may throw bad_alloc).
void PrepareScratch(const PngWriteRequest& r, const ThreadState& ts, PngWriteScratch& s) {
    s.background = ToPng(ts.png.background);
    s.transparent = ToPng(ts.png.transparent);
    s.transparentSet = ts.png.transparentSet != 0;
    if (UsesPalette(r)) {
        s.plte.resize(r.paletteCount);
        for (uint32_t i = 0; i < r.paletteCount; ++i)
            s.plte[i] = png_color{r.palette[i].rgbRed, r.palette[i].rgbGreen, r.palette[i].rgbBlue};
        if ((r.colorType & 3) && (r.flags & kFlagPaletteAlpha)) {
            s.alpha.resize(r.paletteCount);
            for (uint32_t i = 0; i < r.paletteCount; ++i) s.alpha[i] = r.palette[i].rgbReserved;
        }
    }
    s.texts = px::MakePngTextRecords(ts.png.outputTexts);
    if (ts.outputIccProfile.Count() > 0) {
        s.icc = ts.outputIccProfile.Data();
        s.iccSize = ts.outputIccProfile.Count();
    }
}

// Steps up to png_write_info, under the guard.
void WriteHeaderChunks(png_structp png, png_infop info, CPXIO* destination, const PngWriteRequest& r,
                       PngWriteScratch& s, const PngOperation& op, const PngThreadSettings& settings) {
    png_set_write_fn(png, destination, px::PngWriteData, px::PngFlushData);
    px::ApplyPngCompressionOptions(png, settings);
    png_set_IHDR(png, info, r.width, r.height, static_cast<int>(r.bitDepth), static_cast<int>(r.colorType),
                 r.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (UsesPalette(r)) {
        png_set_PLTE(png, info, s.plte.data(), static_cast<int>(s.plte.size()));
        if (!s.alpha.empty())
            png_set_tRNS(png, info, s.alpha.data(), static_cast<int>(s.alpha.size()),
                         s.transparentSet ? &s.transparent : nullptr);
        png_set_bKGD(png, info, &s.background);
    } else if (s.transparentSet) {
        png_set_tRNS(png, info, nullptr, 0, &s.transparent);
    }
    if (r.flags & kFlagBgr) png_set_bgr(png);
    if (!(r.flags & kFlagNoTime)) {
        const time_t now = time(nullptr);
        struct tm utc;
#ifdef _WIN32
        if (gmtime_s(&utc, &now) == 0) {  // the C runtime's thread-safe form
#else
        if (gmtime_r(&now, &utc)) {
#endif
            png_time t;
            png_convert_from_struct_tm(&t, &utc);
            png_set_tIME(png, info, &t);
        }
    }
    if (r.colorType & PNG_COLOR_MASK_ALPHA) png_set_bKGD(png, info, &s.background);
    png_set_pHYs(png, info, static_cast<png_uint_32>(op.xResolution), static_cast<png_uint_32>(op.yResolution),
                 static_cast<int>(op.resolutionUnit));
    if (r.gamma > 0.0) png_set_gAMA(png, info, r.gamma);
    if (!s.texts.empty()) png_set_text(png, info, s.texts.data(), static_cast<int>(s.texts.size()));
    if (s.icc) png_set_iCCP(png, info, "icm", PNG_COMPRESSION_TYPE_BASE, s.icc, s.iccSize);
    png_write_info(png, info);
    if (r.bitDepth == 16) png_set_swap(png);
}

// Structures, scratch and header chunks of both writers. Returns the code.
uint32_t BeginPngWrite(CPXIO* destination, const PngWriteRequest& r, px::PngWriteStructs& structs,
                       const PngOperation& op) {
    ThreadState* ts = GetThreadState();
    if (!ts) return PX_ERR_OUTOFMEMORY;
    if (!structs.CreateWrite() || !structs.CreateInfo()) return PX_ERR_PNGSTRUCT;
    PngWriteScratch scratch;
    try {
        PrepareScratch(r, *ts, scratch);
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }
    png_structp png = structs.png;
    png_infop info = structs.info;
    const PngThreadSettings& settings = ts->png;
    auto step = [&]() -> uint32_t {
        WriteHeaderChunks(png, info, destination, r, scratch, op, settings);
        return 0;
    };
    return px::RunPngGuarded(png, PX_ERR_WRITE, step);
}

}  // namespace

namespace px {

void ApplyPngCompressionOptions(png_structp png, const PngThreadSettings& s) {
    const uint32_t mask = s.compressionMask;
    if (mask & 0x01) png_set_filter(png, PNG_FILTER_TYPE_BASE, static_cast<int>(s.compressionFilters));
    if (mask & 0x02) png_set_compression_level(png, static_cast<int>(s.compressionLevel));
    if (mask & 0x04) png_set_compression_mem_level(png, static_cast<int>(s.compressionMemLevel));
    if (mask & 0x08) png_set_compression_strategy(png, static_cast<int>(s.compressionStrategy));
    if (mask & 0x10) png_set_compression_window_bits(png, static_cast<int>(s.compressionWindowBits));
}

std::vector<png_text> MakePngTextRecords(const std::vector<PngTextRecord>& list) {
    std::vector<png_text> records(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        png_text& t = records[i];
        t = png_text();
        t.compression = list[i].compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<png_charp>(list[i].key.c_str());
        t.text = const_cast<png_charp>(list[i].text.c_str());
        t.text_length = list[i].text.size();
    }
    return records;
}

}  // namespace px

uint32_t WritePngImage(CPXIO* destination, const uint8_t* pixels, uint32_t width, uint32_t height,
                       uint32_t rowStride, uint32_t bitDepth, uint32_t paletteCount, const RGBQUAD* palette,
                       uint32_t colorType, double gamma, uint32_t flags, PngOperation& op) {
    op.error = 0;
    if (!pixels) {
        op.error = PX_ERR_BADARG;
        return 0;
    }
    const PngWriteRequest r = MakeWriteRequest(width, height, bitDepth, paletteCount, palette, colorType, gamma,
                                               flags, (flags & kFlagInterlace) != 0);
    if ((op.error = CheckRequest(r))) return 0;
    // The rows must hold what the header asks for, so that no row is read
    // beyond the caller's buffer (colour types PNG does not know are left to
    // libpng to refuse).
    const uint32_t channels = SamplesPerPixel(colorType);
    size_t rowBytes = 0;
    if (channels && (!px::RowBytes(width, uint64_t{channels} * bitDepth, &rowBytes) || rowStride < rowBytes)) {
        op.error = PX_ERR_BADARG;
        return 0;
    }
    px::PngWriteStructs structs;
    if ((op.error = BeginPngWrite(destination, r, structs, op))) return 0;
    png_structp png = structs.png;
    png_infop info = structs.info;
    const uint32_t passes = static_cast<uint32_t>(png_set_interlace_handling(png));
    const bool bottomUp = (flags & kFlagBottomUp) != 0;
    px::PngRowProgress progress(height, passes);
    auto step = [&]() -> uint32_t {
        const png_uint_32 rows = png_get_image_height(png, info);
        for (uint32_t pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < rows; ++y) {
                const size_t line = bottomUp ? rows - 1 - y : y;
                png_write_row(png, pixels + line * static_cast<size_t>(rowStride));
                if (const uint32_t e = progress.RowDone()) return e;
            }
        }
        png_write_end(png, info);
        return 0;
    };
    op.error = px::RunPngGuarded(png, PX_ERR_WRITE, step);
    structs.Destroy();
    if (op.error) return 0;
    uint32_t size = 0;
    if (!destination->GetSize(&size)) size = 0;
    return size;
}

PngWriteLinesHandle* InitWritePngLines(CPXIO* destination, uint32_t width, uint32_t height, uint32_t bitDepth,
                                       uint32_t paletteCount, const RGBQUAD* palette, uint32_t colorType,
                                       double gamma, uint32_t flags, PngOperation& op) {
    op.error = 0;
    const PngWriteRequest r =
        MakeWriteRequest(width, height, bitDepth, paletteCount, palette, colorType, gamma, flags, false);
    if ((op.error = CheckRequest(r))) return nullptr;
    std::unique_ptr<PngWriteLinesHandle> handle(new (std::nothrow) PngWriteLinesHandle());
    if (!handle) {
        op.error = PX_ERR_OUTOFMEMORY;
        return nullptr;
    }
    px::PngWriteStructs structs;
    if ((op.error = BeginPngWrite(destination, r, structs, op))) return nullptr;
    handle->destination = destination;
    handle->height = height;
    structs.Release(&handle->png, &handle->info);
    return handle.release();
}

BOOL WriteNextPngLine(PngWriteLinesHandle* handle, const uint8_t* row, OperationStatus& st) {
    st.error = 0;
    if (handle->rowsWritten >= handle->height) {
        st.error = PX_ERR_LINECOUNT;
        return FALSE;
    }
    png_structp png = handle->png;
    auto step = [&]() -> uint32_t {
        png_write_row(png, row);
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_WRITE, step);
    if (st.error == 0) ++handle->rowsWritten;
    return st.error == 0;
}

BOOL DestroyWritePngLines(PngWriteLinesHandle* handle, OperationStatus& st) {
    st.error = 0;
    png_structp png = handle->png;
    png_infop info = handle->info;
    auto step = [&]() -> uint32_t {
        png_write_end(png, info);
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_WRITE, step);
    png_destroy_write_struct(&png, &info);
    delete handle;
    return st.error == 0;
}
