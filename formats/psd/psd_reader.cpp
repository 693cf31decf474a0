/*
 * Decodes the composite image into palette indices, interleaved samples or a DIB, and fetches the
 * palette or the embedded thumbnail. The image readers take the header first, which leaves the
 * source at the layer section where PsdPlaneRows::Start expects it; ReadPlanes then spreads the
 * file's separate planes over a ResultBlock whose handle goes to the caller. ReadPsdAsDib runs one
 * of the two image readers over the same source after its own look at the header. Results are
 * judged by the code in st, since a handle can come back together with an error.
 */
#include "formats/psd/psd_reader.h"

#include <cstring>
#include <vector>

#include "codecs/metadata/photoshop_resources.h"
#include "core/dib/dib_builders.h"
#include "core/io/cpxio.h"
#include "core/progress.h"
#include "formats/checked_reader.h"
#include "formats/format_frame.h"
#include "formats/psd/psd_planes.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// Returns false so that bool functions can return it directly; functions that yield a handle
// discard it with the comma operator and return nullptr.
bool Fail(OperationStatus& st, uint32_t code) {
    st.error = code;
    return false;
}

// The planes a mode needs at least.
uint32_t MinimumChannels(uint32_t mode) {
    // A file may hold more planes than this. The readers stop after the colour planes, so later
    // ones stay unread.
    switch (mode) {
        case kPsdModeRgb:
            return 3;
        case kPsdModeCmyk:
            return 4;
        default:
            return 1;
    }
}

// In these modes one plane is enough: its values index the 256-entry palette, which for gray and
// duotone is a gray ramp.
bool IsPaletteMode(uint32_t mode) {
    return mode == kPsdModeBitmap || mode == kPsdModeGray || mode == kPsdModeIndexed || mode == kPsdModeDuotone;
}

// Reads `planes` planes of samples T into out (samplesPerPixel apart, plane
// p at offset p); a plane at index extraPlane goes to `extra` instead (width
// * height samples). Progress over all planes read.
template <typename T>
bool ReadPlanes(PsdPlaneRows& rows, const PsdHeaderInfo& info, uint32_t planes, T* out, uint32_t samplesPerPixel,
                uint32_t extraPlane, T* extra, OperationStatus& st) {
    // One stored row and one converted row are reused throughout, so the working memory does not
    // grow with the height.
    std::vector<uint8_t> stored(rows.RowBytes());
    std::vector<T> values(info.width);
    const uint32_t w = info.width;
    RowProgress progress(planes * info.height);
    uint32_t done = 0;
    for (uint32_t p = 0; p < planes; ++p) {
        for (uint32_t y = 0; y < info.height; ++y) {
            // Rows delivered before a failure stay in out, and the code goes to st.
            if (uint32_t e = rows.NextRow(stored.data())) return Fail(st, e);
            const T* v;
            if (sizeof(T) == 1 && info.depth == 8) {
                // 8-bit samples wanted as 8-bit need no conversion, so v points straight into the
                // stored row.
                v = reinterpret_cast<const T*>(stored.data());
            } else {
                // The choice is made at compile time because the two converters take different
                // output pointer types, and just one of them accepts T*.
                if constexpr (sizeof(T) == 1)
                    PsdRowTo8(stored.data(), w, info.depth, values.data());
                else
                    PsdRowTo16(stored.data(), w, info.depth, values.data());
                v = values.data();
            }
            // Callers without an extra plane pass ~0u, which p cannot reach, and may then pass a
            // null extra.
            if (p == extraPlane) {
                std::memcpy(extra + static_cast<size_t>(y) * w, v, w * sizeof(T));
            } else {
                // With w 4, three samples per pixel, plane 1 and row 2, d starts at 2 * 4 * 3 + 1
                // = 25 and moves on to 28, 31 and 34.
                T* d = out + static_cast<size_t>(y) * w * samplesPerPixel + p;
                if (samplesPerPixel == 1) {
                    std::memcpy(d, v, w * sizeof(T));
                } else if (samplesPerPixel == 3) {
                    for (uint32_t x = 0; x < w; ++x) d[3 * x] = v[x];
                } else {
                    for (uint32_t x = 0; x < w; ++x) d[x * samplesPerPixel] = v[x];
                }
            }
            if (!progress.Continue(++done, st)) return false;
        }
    }
    return true;
}

// Stored CMYK values (inverted: 255 no ink) to red, green, blue: C x K / max.
template <typename T, uint32_t kMax>
void CmykToRgb(T* pixels, const T* k, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The 32-bit unsigned kv makes the products unsigned: 65535 * 65535 = 4294836225 still
        // fits, where a signed int would overflow. For 8 bits, 200 with black 128 gives 25600 /
        // 255 = 100; black 255 leaves the colour as it is and black 0 turns it black.
        const uint32_t kv = k[i];
        T* p = pixels + 3 * i;
        p[0] = static_cast<T>(p[0] * kv / kMax);
        p[1] = static_cast<T>(p[1] * kv / kMax);
        p[2] = static_cast<T>(p[2] * kv / kMax);
    }
}

// Sets the thread's file-read allocation callbacks aside, so that an
// intermediate image comes from global memory; restores them on exit.
class AllocCallbacksAside {
public:
    // The callbacks belong to the thread, so the swap affects allocations made on this thread
    // while the object lives. Without a thread state there is nothing to swap, and the destructor
    // makes the same test.
    AllocCallbacksAside() : ts_(GetThreadState()) {
        if (ts_) {
            saved_ = ts_->allocCallbacks;
            ts_->allocCallbacks = FileReadAllocCallbacks{};
        }
    }
    ~AllocCallbacksAside() {
        if (ts_) ts_->allocCallbacks = saved_;
    }
    // A copy would restore the callbacks a second time, possibly too early.
    AllocCallbacksAside(const AllocCallbacksAside&) = delete;
    AllocCallbacksAside& operator=(const AllocCallbacksAside&) = delete;

private:
    ThreadState* ts_;
    FileReadAllocCallbacks saved_;
};

}  // namespace

HGLOBAL ReadPsd8Bit(CPXIO& source, uint32_t* width, uint32_t* height, RGBQUAD* palette, uint32_t flags,
                    OperationStatus& st) {
    (void)flags;
    PsdOperationScope scope;
    if (!palette) return Fail(st, PX_ERR_BADARG), nullptr;
    // Cleared before the first read, so the caller gets defined entries even when the header turns
    // out to be unusable.
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    PsdHeaderInfo info;
    if (!ReadPsdHeaderInfo(scope, source, info, palette, nullptr)) return Fail(st, scope.error), nullptr;
    if (info.depth != 1 && info.depth != 8 && info.depth != 16) return Fail(st, PX_ERR_PSDDEPTH), nullptr;
    if (!IsPaletteMode(info.mode)) return Fail(st, PX_ERR_PSDDEPTH), nullptr;
    if (info.width == 0 || info.height == 0 || info.channels == 0) return Fail(st, PX_ERR_PSDMODE), nullptr;
    PsdPlaneRows rows(source, info);
    // Start runs before the result is allocated, so a truncated or unsupported file fails without
    // a request for image memory.
    if (uint32_t e = rows.Start(false)) return Fail(st, e), nullptr;
    if (info.mode == kPsdModeBitmap) {
        // Depth-1 rows unpack to 0 and 1, so these two entries cover the values of a bitmap plane.
        palette[0] = RGBQUAD{255, 255, 255, 255};
        palette[1] = RGBQUAD{0, 0, 0, 0};
    }
    uint64_t size = 0;
    if (!FileSizeProduct(info.width, info.height, 1, &size)) return Fail(st, PX_ERR_PSDMODE), nullptr;
    ResultBlock block;
    // The size comes from the dimensions in the file, so a refusal as a bad argument is turned
    // into a file error instead of blaming the caller.
    if (uint32_t e = block.Allocate(size)) return Fail(st, e == PX_ERR_BADARG ? PX_ERR_PSDMODE : e), nullptr;
    *width = info.width;
    *height = info.height;
    // The result is not tested: after a failed row the block is still returned, with the code in
    // st. The caller has to check st and free the handle, as ReadPsdAsDib does.
    ReadPlanes<uint8_t>(rows, info, 1, block.Data(), 1, ~0u, nullptr, st);
    return block.Release();
}

HGLOBAL ReadPsdColour(CPXIO& source, uint32_t* width, uint32_t* height, bool sixteenBits, uint32_t flags,
                      OperationStatus& st) {
    PsdOperationScope scope;
    RGBQUAD palette[256] = {};
    PsdHeaderInfo info;
    if (!ReadPsdHeaderInfo(scope, source, info, palette, nullptr)) return Fail(st, scope.error), nullptr;
    if (info.depth != 1 && info.depth != 8 && info.depth != 16) return Fail(st, PX_ERR_PSDDEPTH), nullptr;
    const bool keepCmyk = (flags & kPsdFlagKeepCmyk) != 0;
    const uint32_t mode = info.mode;
    // With 16-bit output no palette is involved: gray is delivered as plain samples, and the other
    // palette modes fall through to PX_ERR_PSDDEPTH.
    const bool viaPalette = !sixteenBits && IsPaletteMode(mode);
    uint32_t samples = 0;   // per output pixel
    uint32_t planes = 0;    // planes read
    bool convertCmyk = false;
    if (viaPalette) {
        samples = 3;
        planes = 1;
    } else if (mode == kPsdModeRgb) {
        samples = planes = 3;
    } else if (mode == kPsdModeCmyk) {
        // Converted CMYK reads four planes but stores three samples per pixel; the black plane
        // goes to a side buffer.
        planes = 4;
        samples = keepCmyk ? 4 : 3;
        convertCmyk = !keepCmyk;
    } else if (sixteenBits && mode == kPsdModeGray) {
        samples = planes = 1;
    } else {
        return Fail(st, PX_ERR_PSDDEPTH), nullptr;
    }
    if (info.width == 0 || info.height == 0 || info.channels < MinimumChannels(mode))
        return Fail(st, PX_ERR_PSDMODE), nullptr;
    PsdPlaneRows rows(source, info);
    if (uint32_t e = rows.Start(false)) return Fail(st, e), nullptr;

    const uint32_t sampleBytes = sixteenBits ? 2 : 1;
    uint64_t size = 0, pixels = 0;
    // size counts the bytes of the result, pixels the entries of the index or black buffer. A
    // converted 16-bit CMYK image of 100 x 50 needs 100 * 50 * 3 * 2 = 30000 bytes and 5000 black
    // samples.
    if (!FileSizeProduct(info.width, info.height, static_cast<uint64_t>(samples) * sampleBytes, &size) ||
        !FileSizeProduct(info.width, info.height, 1, &pixels))
        return Fail(st, PX_ERR_PSDMODE), nullptr;
    ResultBlock block;
    if (uint32_t e = block.Allocate(size)) return Fail(st, e == PX_ERR_BADARG ? PX_ERR_PSDMODE : e), nullptr;
    const size_t count = static_cast<size_t>(pixels);

    if (viaPalette) {
        // Indices first, then the colours of the palette (bitmap: white, black).
        if (mode == kPsdModeBitmap) {
            palette[0] = RGBQUAD{255, 255, 255, 0};
            palette[1] = RGBQUAD{0, 0, 0, 0};
        }
        std::vector<uint8_t> indices(count);
        // Unlike the direct branches below, a failure here returns no handle, because the block
        // holds no colours until the indices have been translated.
        if (!ReadPlanes<uint8_t>(rows, info, 1, indices.data(), 1, ~0u, nullptr, st)) return nullptr;
        uint8_t* out = block.Data();
        for (size_t i = 0; i < count; ++i) {
            // An index is a byte, so it cannot leave the 256 entries.
            const RGBQUAD& c = palette[indices[i]];
            out[3 * i] = c.rgbRed;
            out[3 * i + 1] = c.rgbGreen;
            out[3 * i + 2] = c.rgbBlue;
        }
    } else if (sixteenBits) {
        uint16_t* out = reinterpret_cast<uint16_t*>(block.Data());
        // Empty unless CMYK is converted. In that case planes 0 to 2 land in out and plane 3, the
        // black, in k.
        std::vector<uint16_t> k(convertCmyk ? count : 0);
        // Conversion waits until the four planes are in, since black is stored last. If reading
        // fails, the samples stay unconverted and the block is returned with the code in st.
        if (ReadPlanes<uint16_t>(rows, info, planes, out, samples, convertCmyk ? 3 : ~0u, k.data(), st) &&
            convertCmyk)
            CmykToRgb<uint16_t, 65535>(out, k.data(), count);
    } else {
        uint8_t* out = block.Data();
        std::vector<uint8_t> k(convertCmyk ? count : 0);
        if (ReadPlanes<uint8_t>(rows, info, planes, out, samples, convertCmyk ? 3 : ~0u, k.data(), st) &&
            convertCmyk)
            CmykToRgb<uint8_t, 255>(out, k.data(), count);
    }
    *width = info.width;
    *height = info.height;
    return block.Release();
}

HGLOBAL ReadPsdAsDib(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t flags, OperationStatus& st) {
    PsdOperationScope scope;
    uint32_t start = 0;
    // The position is kept because the PSD need not start at offset 0 of the source; the reader
    // called below parses the header again from here.
    if (!source.GetPos(&start)) return Fail(st, PX_ERR_READ), nullptr;
    PsdHeaderInfo info;
    ResolutionInfo resolution{};
    if (!ReadPsdHeaderInfo(scope, source, info, nullptr, &resolution)) return Fail(st, scope.error), nullptr;
    if (!source.Seek(static_cast<int32_t>(start), CPXIO::kSeekStart)) return Fail(st, PX_ERR_READ), nullptr;

    HGLOBAL image = nullptr;
    RGBQUAD palette[256] = {};
    uint32_t w = 0, h = 0;
    // A separate status lets the intermediate image be freed before its error is passed on to st.
    OperationStatus inner;
    {
        // The image is locked and freed with the Global functions below, so it must be global
        // memory. The block ends before the DIB is built, which puts the callbacks back for the
        // builder.
        AllocCallbacksAside aside;
        if (IsPaletteMode(info.mode))
            image = ReadPsd8Bit(source, &w, &h, palette, 0, inner);
        else if (info.mode == kPsdModeRgb || info.mode == kPsdModeCmyk)
            image = ReadPsdColour(source, &w, &h, false, flags & kPsdFlagKeepCmyk, inner);
        else
            inner.error = PX_ERR_PSDMODE;
    }
    if (inner.error) {
        // The readers can return a partly filled image along with an error.
        if (image) GlobalFree(image);
        return Fail(st, inner.error), nullptr;
    }
    const uint8_t* pixels = static_cast<const uint8_t*>(GlobalLock(image));
    HGLOBAL dib = nullptr;
    if (IsPaletteMode(info.mode)) {
        // The readers pack rows without padding, so the row distance is w here and 4 * w or 3 * w
        // for the others.
        dib = IndexedToDIB(st, pixels, w, h, w, 256, 8, palette, nullptr);
    } else if (info.mode == kPsdModeCmyk && (flags & kPsdFlagKeepCmyk)) {
        dib = RGBAToDIB(st, pixels, w, h, 4 * w, nullptr);
    } else {
        dib = RGBToDIB(st, pixels, w, h, 3 * w, nullptr, 0);
    }
    GlobalUnlock(image);
    GlobalFree(image);
    // The builder was given st itself, so there is no code to pass on.
    if (!dib) return nullptr;
    *width = w;
    *height = h;
    return dib;
}

bool GetPsdPalette(CPXIO& source, uint32_t* count, RGBQUAD* palette, OperationStatus& st) {
    PsdOperationScope scope;
    *count = 0;
    uint8_t head[kPsdHeaderSize];
    // The signature is checked before the palette pointer, so a file that is not a PSD gives
    // PX_ERR_PSDMODE even with a null palette.
    if (!source.ReadExact(head, 6)) return Fail(st, PX_ERR_READ);
    if (std::memcmp(head, "8BPS", 4) != 0 || LoadU16BE(head + 4) != 1) return Fail(st, PX_ERR_PSDMODE);
    if (!palette) return Fail(st, PX_ERR_BADARG);
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    if (!source.ReadExact(head + 6, kPsdHeaderSize - 6)) return Fail(st, PX_ERR_READ);
    // Depth and mode are the last two big-endian words of the header: 4 + 2 + 6 + 2 + 4 + 4 bytes
    // precede the depth at 22.
    const uint32_t depth = LoadU16BE(head + 22);
    const uint32_t mode = LoadU16BE(head + 24);
    if (depth != 1 && depth != 8) return Fail(st, PX_ERR_PSDDEPTH);
    if (!IsPaletteMode(mode)) return Fail(st, PX_ERR_BITDEPTH);
    // The source now stands right behind the header, where the colour-mode section starts; the
    // resources are not read.
    if (uint32_t e = ReadPsdColourModeData(source, mode, palette)) return Fail(st, e);
    *count = 256;
    return true;
}

HGLOBAL ExtractPsdThumbnail(CPXIO& source, PsdThumbnailRecord* record, OperationStatus& st) {
    PsdOperationScope scope;
    if (!record) return Fail(st, PX_ERR_BADARG), nullptr;
    PsdHeaderInfo info;
    if (!ReadPsdHeaderInfo(scope, source, info, nullptr, nullptr)) return Fail(st, scope.error), nullptr;
    if (scope.resources.Count() == 0) return Fail(st, PX_ERR_PSDRESOURCE), nullptr;
    PsdResourceList found;
    CPXPSDResourceParser parser(&found);
    // Both ids are named before the parse. Its result is not tested, as the lookups below decide
    // whether a thumbnail exists.
    parser.WantId(kPsdResourceThumbnailOld);
    parser.WantId(kPsdResourceThumbnail);
    parser.ParseBlock(scope.resources.Data(), scope.resources.Count(), 0);
    uint32_t kind = 0;
    const PsdResource* r = parser.FindResource(kPsdResourceThumbnailOld);
    if (!r) {
        kind = 1;
        r = parser.FindResource(kPsdResourceThumbnail);
    }
    // Besides covering the loads up to offset 28, this test keeps DataSize() -
    // kPsdThumbnailHeaderSize from wrapping in the size check.
    if (!r || r->DataSize() < kPsdThumbnailHeaderSize) return Fail(st, PX_ERR_PSDRESOURCE), nullptr;
    const uint8_t* d = r->Data();
    // Filled locally and copied to the caller at the end, so a failure leaves record untouched.
    PsdThumbnailRecord rec;
    rec.sourceResource = kind;
    rec.format = LoadU32BE(d);
    rec.width = LoadU32BE(d + 4);
    rec.height = LoadU32BE(d + 8);
    rec.widthBytes = LoadU32BE(d + 12);
    rec.totalSize = LoadU32BE(d + 16);
    rec.compressedSize = LoadU32BE(d + 20);
    rec.bitsPerPixel = LoadU16BE(d + 24);
    rec.planes = LoadU16BE(d + 26);
    // The JPEG data must lie inside the resource.
    if (rec.compressedSize == 0 || rec.compressedSize > r->DataSize() - kPsdThumbnailHeaderSize)
        return Fail(st, PX_ERR_PSDRESOURCE), nullptr;
    ResultBlock block;
    if (uint32_t e = block.Allocate(rec.compressedSize)) return Fail(st, e), nullptr;
    std::memcpy(block.Data(), d + kPsdThumbnailHeaderSize, rec.compressedSize);
    *record = rec;
    return block.Release();
}

}  // namespace px
