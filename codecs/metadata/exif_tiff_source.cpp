// A libtiff handle over a data source, for the EXIF walker (see the header).
#include "codecs/metadata/exif_tiff_source.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/io/cpxio.h"

namespace px {

namespace {

// Lets libtiff read a TIFF out of a CPXIO. OpenExifTiffOnSource passes the source's address to
// libtiff as the client handle, and the read, seek and size callbacks turn it back with SourceOf,
// so the source must outlive the returned handle. Messages from libtiff pass through FormatMessage
// into the error list, errors at level 3 and warnings at level 2.
CPXIO* SourceOf(thandle_t h) { return static_cast<CPXIO*>(h); }

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > 0xFFFFFFFFu) return -1;
    return static_cast<tmsize_t>(SourceOf(h)->Read(buffer, static_cast<uint32_t>(n)));
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    CPXIO* io = SourceOf(h);
    uint32_t origin = whence == SEEK_CUR ? CPXIO::kSeekCurrent : whence == SEEK_END ? CPXIO::kSeekEnd : CPXIO::kSeekStart;
    // libtiff passes offsets unsigned, so a backward step arrives as a huge number:
    // 0xFFFFFFFFFFFFFFF8 becomes -8 here. CPXIO::Seek takes 32 signed bits, so anything outside
    // that range fails rather than being cut to a wrong position.
    int64_t signedOffset = static_cast<int64_t>(offset);
    if (signedOffset > INT32_MAX || signedOffset < INT32_MIN) return static_cast<toff_t>(-1);
    if (!io->Seek(static_cast<int32_t>(signedOffset), origin)) return static_cast<toff_t>(-1);
    uint32_t pos = 0;
    if (!io->GetPos(&pos)) return static_cast<toff_t>(-1);
    return pos;
}

int CloseProc(thandle_t) { return 0; }  // the source stays the caller's

toff_t SizeProc(thandle_t h) {
    uint32_t size = 0;
    return SourceOf(h)->GetSize(&size) ? size : 0;
}

int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

std::string FormatMessage(const char* module, const char* format, va_list args) {
    char buf[1024];
    vsnprintf(buf, sizeof buf, format, args);
    std::string text;
    if (module && *module) {
        text = module;
        text += ": ";
    }
    text += buf;
    return text;
}

int ErrorHandler(TIFF*, void*, const char* module, const char* format, va_list args) {
    AddErrorMessage(FormatMessage(module, format, args).c_str(), PX_ERR_TIFFLIB, 3);
    // A nonzero result tells libtiff that the message is dealt with, so its global handler is not
    // called as well.
    return 1;
}

int WarningHandler(TIFF*, void*, const char* module, const char* format, va_list args) {
    AddErrorMessage(FormatMessage(module, format, args).c_str(), PX_ERR_TIFFLIB, 2);
    return 1;
}

}  // namespace

TIFF* OpenExifTiffOnSource(CPXIO& source) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, ErrorHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, WarningHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt(source.GetName(), "rm", &source, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, opts);
    // libtiff copies what it needs from the options while opening, so they can be freed whether or
    // not the open succeeded.
    TIFFOpenOptionsFree(opts);
    return tif;
}

}  // namespace px
