// Exports of the PSD reader and writer. The bodies raise the operation depth
// themselves (PsdOperationScope), so the exports leave it alone.
#include "api/export_path.h"
#include "core/dword_out.h"
#include "formats/format_frame.h"
#include "formats/psd/psd_header.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "px6/px6_formats.h"

namespace {

// Reads, writes and copies PSD files, including their palette and thumbnail, through a path that
// checks the first handle and then runs the body without raising the operation depth. The image
// reader chooses among three decoders by flags and bit depth. The header call differs from the
// rest in opening its own PsdOperationScope and carrying the error out of it.
template <typename R, typename Body>
R PsdExport(const char* name, R failValue, CPXIO* io, Body&& body) {
    // Depth::Body is the reason for not using FormatExport here: the PSD bodies raise the depth,
    // and raising it at this level too would count it twice.
    return px::RunExport(name, failValue, px::Depth::Body, [&](OperationStatus& st) -> R {
        if (!px::CheckIOArgument(io, st)) return failValue;
        return body(*io, st);
    });
}

}  // namespace

// Compares total size only, not the order of fields; the copy in px6_GetPSDThumbnail goes by field
// name and does not rely on order.
static_assert(sizeof(PXPsdThumbnail) == sizeof(PsdThumbnailRecord), "thumbnail record layout");

PX6_EXPORT BOOL PX6_CALL px6_GetPSDDims(HPXIO source, DWORD* width, DWORD* height, DWORD* bitsPerChannel,
                                        DWORD* colourMode, ResolutionInfo* resolution, DWORD reserved) {
    return PsdExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        PsdOperationScope scope;
        const bool ok = px::ReadPsdHeader(scope, &io, px::DwordOut(width), px::DwordOut(height),
                                          px::DwordOut(bitsPerChannel), px::DwordOut(colourMode), resolution,
                                          reserved);
        // ReadPsdHeader is given the scope and not st, so its error has to be carried over before
        // the scope ends with the lambda. Without this line a failure would return FALSE with no
        // code recorded.
        st.error = scope.error;
        return ok ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GetPSDPalette(HPXIO source, DWORD* count, RGBQUAD* palette, DWORD /*reserved*/) {
    return PsdExport(__func__, FALSE, source, [&](CPXIO& io, OperationStatus& st) -> BOOL {
        if (!count) return px::SetError(st, PX_ERR_BADARG);
        // palette may be null as far as this check goes; only the count is insisted on.
        return px::GetPsdPalette(io, px::DwordOut(count), palette, st) ? TRUE : FALSE;
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_ReadPSD(HPXIO source, DWORD* width, DWORD* height, DWORD bitsPerPixel,
                                        RGBQUAD* palette, DWORD flags) {
    return PsdExport(__func__, static_cast<HGLOBAL>(nullptr), source, [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        // The comma operator records the code first and then makes nullptr the returned value.
        if (!width || !height) return px::SetError(st, PX_ERR_BADARG), nullptr;
        uint32_t w = 0, h = 0;
        HGLOBAL block = nullptr;
        // The DIB flag is tested first and overrides bitsPerPixel: a DIB request with bitsPerPixel
        // 16 goes to the DIB reader, though 16 is refused without the flag. The palette is not
        // used on this branch.
        if (flags & px::kFormatFlagDib) {
            block = px::ReadPsdAsDib(io, &w, &h, flags, st);
        } else if (bitsPerPixel == 8) {
            // The 8-bit result needs somewhere to put its colours, so this branch alone requires a
            // palette.
            if (!palette) return px::SetError(st, PX_ERR_BADARG), nullptr;
            block = px::ReadPsd8Bit(io, &w, &h, palette, flags, st);
        } else if (bitsPerPixel == 24 || bitsPerPixel == 32 || bitsPerPixel == 48 || bitsPerPixel == 64) {
            // The comparison selects deep output: 48 and 64 give true, 24 and 32 give false. 24
            // and 32 therefore reach the reader alike, apart from what flags says.
            block = px::ReadPsdColour(io, &w, &h, bitsPerPixel > 32, flags, st);
        } else {
            return px::SetError(st, PX_ERR_BADARG), nullptr;
        }
        // The sizes are copied out only with a valid block, so the caller's values survive a
        // failed read.
        if (block) {
            *width = w;
            *height = h;
        }
        return block;
    });
}

PX6_EXPORT HGLOBAL PX6_CALL px6_GetPSDThumbnail(HPXIO source, PXPsdThumbnail* thumbnail, DWORD /*reserved*/) {
    return PsdExport(__func__, static_cast<HGLOBAL>(nullptr), source, [&](CPXIO& io, OperationStatus& st) -> HGLOBAL {
        // Value-initialised, so a field the extractor does not fill reaches the caller as 0.
        PsdThumbnailRecord record{};
        HGLOBAL block = px::ExtractPsdThumbnail(io, thumbnail ? &record : nullptr, st);
        if (block) {
            thumbnail->sourceResource = record.sourceResource;
            thumbnail->format = record.format;
            thumbnail->width = record.width;
            thumbnail->height = record.height;
            thumbnail->widthBytes = record.widthBytes;
            thumbnail->totalSize = record.totalSize;
            thumbnail->compressedSize = record.compressedSize;
            thumbnail->bitsPerPixel = record.bitsPerPixel;
            thumbnail->planes = record.planes;
        }
        return block;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_CopyPSDWithNewResources(HPXIO source, HPXIO dest, DWORD /*reserved*/) {
    return PsdExport(__func__, FALSE, source, [&](CPXIO& in, OperationStatus& st) -> BOOL {
        // PsdExport has checked the source by now but knows nothing of the second handle, so the
        // destination is checked here. If both are bad, the source's error is the one recorded.
        if (!px::CheckIOArgument(dest, st)) return FALSE;
        return px::ReplacePsdResources(in, *dest, st) ? TRUE : FALSE;
    });
}

PX6_EXPORT DWORD PX6_CALL px6_WritePSD(HPXIO dest, const BYTE* pixels, DWORD width, DWORD height, DWORD bitsPerPixel,
                                       DWORD rowStride, const RGBQUAD* palette, DWORD flags) {
    return PsdExport(__func__, static_cast<DWORD>(0), dest, [&](CPXIO& io, OperationStatus& st) -> DWORD {
        // pixels and palette are not tested before the writer sees them.
        return px::WritePsd(io, pixels, width, height, bitsPerPixel, rowStride, palette, flags, st);
    });
}
