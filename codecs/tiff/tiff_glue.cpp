#include "codecs/tiff/tiff_glue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "core/errors.h"
#include "core/io/cpxio.h"
#include "core/settings.h"

namespace {

// The client data of every handle: the source, the position libtiff sees
// (kept here in 64 bits, because the source's own position is 32-bit) and
// the handle's options. Freed by the close procedure, which TIFFClose calls.
struct TiffClient {
    CPXIO* io = nullptr;
    uint64_t position = 0;
    TiffHandleExtras extras;
};

TiffClient* ClientOf(thandle_t h) { return static_cast<TiffClient*>(h); }

tmsize_t TiffReadProc(thandle_t h, void* buffer, tmsize_t size) {
    TiffClient* c = ClientOf(h);
    if (size <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    tmsize_t total = 0;
    while (total < size) {
        const tmsize_t left = size - total;
        const uint32_t ask = left > (1 << 30) ? (1u << 30) : static_cast<uint32_t>(left);
        const uint32_t got = c->io->Read(out + total, ask);
        total += got;
        c->position += got;
        if (got < ask) break;
    }
    return total;
}

tmsize_t TiffWriteProc(thandle_t h, void* buffer, tmsize_t size) {
    TiffClient* c = ClientOf(h);
    if (size <= 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    tmsize_t done = 0;
    while (done < size) {
        const tmsize_t left = size - done;
        const uint32_t n = left > (1 << 30) ? (1u << 30) : static_cast<uint32_t>(left);
        if (!c->io->WriteBytes(in + done, n)) return 0;
        done += n;
        c->position += n;
    }
    return size;
}

// libtiff expects the new position, or (toff_t)-1 when the seek failed.
// Offsets are 64-bit; the source moves in steps that fit its 32-bit seek.
toff_t TiffSeekProc(thandle_t h, toff_t offset, int whence) {
    TiffClient* c = ClientOf(h);
    constexpr toff_t kFail = static_cast<toff_t>(-1);
    uint64_t target = 0;
    if (whence == SEEK_CUR) {
        const int64_t back = static_cast<int64_t>(offset);
        if (back < 0 && static_cast<uint64_t>(-back) > c->position) return kFail;
        target = c->position + static_cast<uint64_t>(back);
    } else if (whence == SEEK_END) {
        uint32_t size = 0;
        if (!c->io->GetSize(&size)) return kFail;
        const int64_t back = static_cast<int64_t>(offset);
        if (back < 0 && static_cast<uint64_t>(-back) > size) return kFail;
        target = static_cast<uint64_t>(size) + static_cast<uint64_t>(back);
    } else {
        target = offset;
    }
    constexpr uint64_t kStep = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    const int64_t delta = static_cast<int64_t>(offset);
    const bool smallDelta = delta >= std::numeric_limits<int32_t>::min() && delta <= std::numeric_limits<int32_t>::max();
    // Relative seeks keep their origin where they fit the source's seek (a
    // memory source reaches its end only from the end).
    if (whence == SEEK_END && smallDelta) {
        if (!c->io->Seek(static_cast<int32_t>(delta), CPXIO::kSeekEnd)) return kFail;
    } else if (whence == SEEK_CUR && smallDelta) {
        if (!c->io->Seek(static_cast<int32_t>(delta), CPXIO::kSeekCurrent)) return kFail;
    } else if (target <= kStep) {
        if (!c->io->Seek(static_cast<int32_t>(target), CPXIO::kSeekStart)) return kFail;
    } else {
        if (!c->io->Seek(static_cast<int32_t>(kStep), CPXIO::kSeekStart)) return kFail;
        uint64_t at = kStep;
        while (at < target) {
            const uint64_t step = (target - at) > kStep ? kStep : (target - at);
            if (!c->io->Seek(static_cast<int32_t>(step), CPXIO::kSeekCurrent)) return kFail;
            at += step;
        }
    }
    c->position = target;
    return target;
}

toff_t TiffSizeProc(thandle_t h) {
    uint32_t size = 0;
    if (!ClientOf(h)->io->GetSize(&size)) return 0;
    return size;
}

// The source stays open: it belongs to the caller. Only our record goes.
int TiffCloseProc(thandle_t h) {
    delete ClientOf(h);
    return 0;
}

int TiffMapProc(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmapProc(thandle_t, void*, toff_t) {}

void AddLibTiffMessage(const char* prefix, uint32_t level, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    char line[1100];
    // The error list ends every line with its own line feed.
    std::snprintf(line, sizeof line, "%s%s", prefix, text);
    AddErrorMessage(line, PX_ERR_TIFFLIB, level);
}

void LibTiffErrorHandler(const char* /*module*/, const char* format, va_list args) {
    AddLibTiffMessage("LibTiff Error: ", 3, format, args);
}

void LibTiffWarningHandler(const char* /*module*/, const char* format, va_list args) {
    AddLibTiffMessage("LibTiff Warning: ", 2, format, args);
}

const TIFFFieldInfo kTiffExtraFieldInfo[] = {
    {34665, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("EXIF Offset")},
    {32932, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("baAnnotations")},
    {33550, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoPixelScale")},
    {33920, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("Intergraph TransformationMatrix")},
    {34264, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("GeoTransformationMatrix")},
    {33922, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTiePoints")},
    {34735, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectory")},
    {34736, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoDoubleParams")},
    {34737, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GeoASCIIParams")},
};

uint32_t gExtenderInstalls = 0;

void TiffTagExtender(TIFF* tif) {
    TIFFMergeFieldInfo(tif, kTiffExtraFieldInfo, sizeof kTiffExtraFieldInfo / sizeof kTiffExtraFieldInfo[0]);
    auto previous = reinterpret_cast<TIFFExtendProc>(GetLibrarySettings().previousTiffExtender);
    if (previous) previous(tif);
}

// The extender and the message handlers are process-wide libtiff state; they
// are installed once, by whichever thread opens the first handle.
void InstallOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        LibrarySettings& settings = GetLibrarySettings();
        settings.tiffExtenderInstalled = 1;
        settings.previousTiffExtender = reinterpret_cast<void*>(TIFFSetTagExtender(TiffTagExtender));
        ++gExtenderInstalls;
        TIFFSetErrorHandler(LibTiffErrorHandler);
        TIFFSetWarningHandler(LibTiffWarningHandler);
    });
}

}  // namespace

TIFF* OpenTiffOnSource(CPXIO* source, const char* mode) {
    if (!source || !mode) return nullptr;
    InstallOnce();
    TiffClient* client = new (std::nothrow) TiffClient;
    if (!client) return nullptr;
    client->io = source;
    uint32_t pos = 0;
    if (source->GetPos(&pos)) client->position = pos;
    TIFF* tif = TIFFClientOpen(source->GetName(), mode, static_cast<thandle_t>(client), TiffReadProc, TiffWriteProc,
                               TiffSeekProc, TiffCloseProc, TiffSizeProc, TiffMapProc, TiffUnmapProc);
    // A failed open does not call the close procedure.
    if (!tif) delete client;
    return tif;
}

TiffHandleExtras* GetTiffExtras(TIFF* tif) {
    if (!tif) return nullptr;
    return &ClientOf(TIFFClientdata(tif))->extras;
}

namespace px {

const TIFFFieldInfo* TiffExtraFieldInfo(uint32_t* count) {
    if (count) *count = sizeof kTiffExtraFieldInfo / sizeof kTiffExtraFieldInfo[0];
    return kTiffExtraFieldInfo;
}

uint32_t TiffExtenderInstallCount() { return gExtenderInstalls; }

}  // namespace px
