/*
 * Decodes a non-interlaced PNG one row per call. InitReadPngLines reads the header, fixes the row
 * format and moves the libpng structs into a heap handle; ReadNextPngLine then takes rows in file
 * order, and DestroyReadPngLines reads the tail and frees the handle. libpng keeps pulling bytes
 * from the source during all three calls, so the source must stay alive and in position until the
 * handle is destroyed.
 */
#include "codecs/png/png_line_reader.h"

#include <memory>
#include <new>

#include "codecs/png/png_read_setup.h"
#include "core/checked_size.h"

PngReadLinesHandle* InitReadPngLines(CPXIO* source, uint32_t* width, uint32_t* height, RGBQUAD* palette,
                                     uint32_t flags, OperationStatus& st) {
    st.error = 0;
    *width = 0;
    *height = 0;
    const uint32_t target = palette ? 8 : 24;
    std::unique_ptr<PngReadLinesHandle> handle(new (std::nothrow) PngReadLinesHandle());
    if (!handle) return px::FailNull(st, PX_ERR_OUTOFMEMORY);
    px::PngReadStructs s;
    if (!s.Create()) return px::FailNull(st, PX_ERR_PNGSTRUCT);
    png_structp png = s.png;
    png_infop info = s.info;
    png_uint_32 w = 0, h = 0;
    int colour = 0;
    size_t rowBytes = 0;
    auto step = [&]() -> uint32_t {
        png_set_read_fn(png, source, px::PngReadData);
        png_read_info(png, info);
        int depth = 0, interlace = 0;
        png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
        // Rows of an interlaced file are complete only after the last pass, so they cannot be
        // handed out one at a time.
        if (interlace != PNG_INTERLACE_NONE) return PX_ERR_INTERLACED;
        if (!px::SetupPngRowFormat(png, info, palette, target, static_cast<uint32_t>(depth),
                                   static_cast<uint32_t>(colour)))
            return PX_ERR_BITDEPTH;
        if (depth == 16) png_set_strip_16(png);
        px::SetupPngBackground(png, info);
        px::CapturePngBackground(png, info);
        px::SetupPngGamma(png, info, flags);
        png_read_update_info(png, info);
        if (!px::RowBytes(w, target, &rowBytes) || png_get_rowbytes(png, info) != rowBytes)
            return PX_ERR_UNSUPPORTED;
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
    if (st.error) return nullptr;
    *width = w;
    *height = h;
    handle->source = source;
    handle->height = h;
    handle->rowBytes = rowBytes;
    // Rows of indices of a palette file are checked against its palette.
    png_colorp entries = nullptr;
    int count = 0;
    if (palette && colour == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &entries, &count))
        handle->paletteCount = static_cast<uint32_t>(count);
    // Comes after the last step that can fail: on the earlier error returns the structs still
    // belong to s and not to the handle.
    s.Release(&handle->png, &handle->info);
    return handle.release();
}

BOOL ReadNextPngLine(PngReadLinesHandle* handle, uint8_t* row, uint32_t* rowsRead, OperationStatus& st) {
    st.error = 0;
    if (handle->rowsRead >= handle->height) {
        st.error = PX_ERR_LINECOUNT;
    } else {
        png_structp png = handle->png;
        // The byte count doubles as the pixel count, because rows are checked only when they hold
        // one index per byte.
        const uint32_t width = static_cast<uint32_t>(handle->rowBytes);
        const uint32_t indexBits = handle->paletteCount ? 8 : 0;
        const uint32_t count = handle->paletteCount;
        auto step = [&]() -> uint32_t {
            png_read_row(png, row, nullptr);
            return px::CheckPaletteIndexes(row, width, indexBits, count);
        };
        st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
        // A failed row is not counted, so *rowsRead reports good rows only.
        if (st.error == 0) ++handle->rowsRead;
    }
    *rowsRead = handle->rowsRead;
    return st.error == 0;
}

BOOL DestroyReadPngLines(PngReadLinesHandle* handle, OperationStatus& st) {
    st.error = 0;
    png_structp png = handle->png;
    png_infop info = handle->info;
    auto step = [&]() -> uint32_t {
        png_read_end(png, nullptr);
        return 0;
    };
    st.error = px::RunPngGuarded(png, PX_ERR_PNGLIB, step);
    // Runs whatever png_read_end gave, so the handle is gone even when FALSE is returned.
    png_destroy_read_struct(&png, &info, nullptr);
    delete handle;
    return st.error == 0;
}
