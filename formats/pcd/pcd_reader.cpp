// The Photo CD image pack and overview readers.
#include "formats/pcd/pcd_reader.h"

#include <cstring>

#include "core/buffer/quarter_turn.h"
#include "core/containers.h"
#include "core/dib/dib_builders.h"
#include "core/errors.h"
#include "core/scratch_alloc.h"
#include "formats/format_frame.h"
#include "formats/pcd/pcd_planes.h"
#include "formats/pcd/pcd_residuals.h"

namespace px {

namespace {

// Reads one image of a pack, or one thumbnail of an overview, and returns it as RGB pixels or as a
// DIB. The signature is checked first; then a plain image is read into the corner of planes
// already allocated at the final size. For larger resolutions it is doubled in place and corrected
// with residuals where the pack has them. Chroma stays at half the luma size until the shared last
// step doubles it, converts the pixels and applies the rotation. Most seeks are relative, so each
// step depends on the position the previous one left.
constexpr uint32_t kHeadBytes = 3 * kPcdSectorBytes;
constexpr uint32_t kRotationOffset = 0x0E02;
constexpr uint32_t kOverviewImagesAt = 10240;
constexpr uint32_t kThumbWidth = 192;
constexpr uint32_t kThumbHeight = 128;
// 24576 luma bytes and two chroma components of 6144 each, 36864 in all.
constexpr uint32_t kThumbBytes = kThumbWidth * kThumbHeight * 3 / 2;

bool IsOverview(const uint8_t* head) { return std::memcmp(head, "PCD_OPA", 7) == 0; }

// Three planes of the output size, with the output width as row stride.
struct PcdPlanes {
    PXArray<uint8_t> luma, c1, c2;
    uint32_t stride = 0;

    // The chroma planes get the full size too, because they are doubled in place up to the luma
    // size. The largest image, 6144 x 4096, keeps the product within 32 bits.
    bool Allocate(uint32_t width, uint32_t height) {
        stride = width;
        const uint32_t n = width * height + 1;
        return ScratchResize(luma, n) && ScratchResize(c1, n) && ScratchResize(c2, n);
    }
};

// A plain image: h / 2 groups of two luma rows (w bytes) and one row of
// each chroma component (w / 2 bytes), into the top left of the planes.
uint32_t ReadPlainImage(CPXIO& io, uint32_t w, uint32_t h, PcdPlanes& p) {
    // Chroma rows go to consecutive rows g, which leaves them as a w / 2 x h / 2 corner ready for
    // Upsample2x. A 192 x 128 image takes 64 groups of 192 + 192 + 96 + 96 = 576 bytes.
    for (uint32_t g = 0; g < h / 2; ++g) {
        uint8_t* y0 = p.luma.Data() + static_cast<size_t>(2 * g) * p.stride;
        if (!io.ReadExact(y0, w) || !io.ReadExact(y0 + p.stride, w) ||
            !io.ReadExact(p.c1.Data() + static_cast<size_t>(g) * p.stride, w / 2) ||
            !io.ReadExact(p.c2.Data() + static_cast<size_t>(g) * p.stride, w / 2))
            return PX_ERR_READ;
    }
    return 0;
}

// Quarter-turn mode of a rotation attribute 1..3.
uint32_t TurnOf(uint32_t attribute) {
    // The caller handles 0 (no turn) itself; here it would fall through to clockwise.
    return attribute == 1 ? kTurnCounterClockwise : attribute == 2 ? kTurnHalf : kTurnClockwise;
}

// Doubles the chroma planes to the full size, interleaves, converts and
// turns the image: the finished block, or NULL with the code in st.
HGLOBAL FinishPcdImage(PcdPlanes& p, uint32_t w, uint32_t h, uint32_t rotation, uint32_t* width, uint32_t* height,
                       OperationStatus& st) {
    Upsample2x(w / 2, h / 2, p.stride, p.c1.Data());
    Upsample2x(w / 2, h / 2, p.stride, p.c2.Data());
    ResultBlock block;
    if (const uint32_t e = block.Allocate(static_cast<uint64_t>(w) * h * 3)) return SetError(st, e), nullptr;
    InterleavePcdPlanes(p.luma.Data(), p.c1.Data(), p.c2.Data(), p.stride, w, h, block.Data());
    p.luma.Release();
    p.c1.Release();
    p.c2.Release();
    if (!PcdYccToRgb(block.Data(), w, h, st)) return nullptr;
    if (rotation != 0) {
        if (!QuickRotateInPlace<uint8_t>(block.Data(), w, h, TurnOf(rotation), 3, st)) return nullptr;
        // A quarter turn exchanges the sides, so 768 x 512 is reported as 512 x 768; attribute 2
        // is a half turn and keeps them.
        if (rotation != 2) std::swap(w, h);
    }
    *width = w;
    *height = h;
    return block.Release();
}

// Runs a reader with the thread's allocation callbacks set aside and hands
// back its image as a packed 24-bit DIB from the result allocator.
template <typename Reader>
HGLOBAL ReadAsDib(uint32_t* width, uint32_t* height, OperationStatus& st, Reader&& reader) {
    HGLOBAL image = nullptr;
    uint32_t w = 0, h = 0;
    {
        ThreadState* ts = GetThreadState();
        FileReadAllocCallbacks saved;
        if (ts) {
            // The callbacks are cleared so that the intermediate image can be locked and freed
            // with the Global calls below. They are put back before the outcome is checked, so a
            // failed read restores them too, and the final block is allocated with them in force.
            saved = ts->allocCallbacks;
            ts->allocCallbacks = FileReadAllocCallbacks{};
        }
        image = reader(&w, &h);
        if (ts) ts->allocCallbacks = saved;
    }
    if (!image) return nullptr;
    const uint8_t* pixels = static_cast<const uint8_t*>(GlobalLock(image));
    OperationStatus inner;
    HGLOBAL dib = RGBToDIB(inner, pixels, w, h, 3 * w, nullptr, 0);
    GlobalUnlock(image);
    GlobalFree(image);
    if (!dib) return SetError(st, inner.error ? inner.error : PX_ERR_OUTOFMEMORY), nullptr;
    const size_t size = GlobalSize(dib);
    ResultBlock block;
    const uint32_t e = block.Allocate(size);
    if (!e) std::memcpy(block.Data(), GlobalLock(dib), size);
    GlobalUnlock(dib);
    GlobalFree(dib);
    // Checked only after the temporary DIB is freed, so a failed allocation does not leak it.
    if (e) return SetError(st, e), nullptr;
    *width = w;
    *height = h;
    return block.Release();
}

}  // namespace

void PcdResolutionSize(uint32_t resolution, uint32_t* width, uint32_t* height) {
    // Resolutions out of range are clamped to 1..6, each step doubling both sides: 3 gives 768 x
    // 512 and 6 gives 6144 x 4096.
    const uint32_t r = resolution < 1 ? 1 : resolution > 6 ? 6 : resolution;
    *width = kThumbWidth << (r - 1);
    *height = kThumbHeight << (r - 1);
}

uint32_t GetPcdIndexImageCount(CPXIO& source, OperationStatus& st) {
    // Seven signature bytes, and the image count as a big-endian word in bytes 10 and 11.
    uint8_t head[12];
    if (!source.ReadExact(head, sizeof head)) return SetError(st, PX_ERR_NOTPCD), 0;
    if (!IsOverview(head)) return SetError(st, PX_ERR_NOTPCDOVERVIEW), 0;
    return LoadU16BE(head + 10);
}

HGLOBAL ReadPcdImage(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t resolution, OperationStatus& st) {
    *width = *height = 0;
    PXArray<uint8_t> head;
    if (!ScratchResize(head, kHeadBytes)) return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    if (!source.ReadExact(head.Data(), kHeadBytes)) return SetError(st, PX_ERR_NOTPCD), nullptr;
    if (IsOverview(head.Data())) return SetError(st, PX_ERR_NOTPCDOVERVIEW), nullptr;
    if (std::memcmp(head.Data() + kPcdSectorBytes, "PCD", 3) != 0) return SetError(st, PX_ERR_NOTPCD), nullptr;
    const uint32_t rotation = head.Data()[kRotationOffset] & 3u;
    head.Release();

    const uint32_t res = resolution < 1 ? 1 : resolution > 6 ? 6 : resolution;
    uint32_t w = 0, h = 0;
    PcdResolutionSize(res, &w, &h);
    PcdPlanes p;
    if (!p.Allocate(w, h)) return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;

    // The plain image of resolution 1, 2 or 3 (sectors 4, 23 and 96).
    const uint32_t plain = res < 3 ? res : 3;
    // Counted from the end of the three sectors already read: 3 + 1 = 4, 3 + 20 = 23, 3 + 93 = 96.
    const uint32_t skipSectors = plain == 1 ? 1 : plain == 2 ? 20 : 93;
    uint32_t pw = 0, ph = 0;
    PcdResolutionSize(plain, &pw, &ph);
    if (!source.Seek(static_cast<int32_t>(skipSectors * kPcdSectorBytes), CPXIO::kSeekCurrent))
        return SetError(st, PX_ERR_READ), nullptr;
    if (const uint32_t e = ReadPlainImage(source, pw, ph, p)) return SetError(st, e), nullptr;

    if (res >= 4) {
        // 4Base: luma residuals 4 sectors after the Base image.
        Upsample2x(kPcdBaseWidth, kPcdBaseHeight, p.stride, p.luma.Data());
        Upsample2x(kPcdBaseWidth / 2, kPcdBaseHeight / 2, p.stride, p.c1.Data());
        Upsample2x(kPcdBaseWidth / 2, kPcdBaseHeight / 2, p.stride, p.c2.Data());
        // Set once no more residual data can be read; the later stages then only interpolate.
        bool ended = false;
        if (!source.Seek(static_cast<int32_t>(4 * kPcdSectorBytes), CPXIO::kSeekCurrent)) {
            ended = true;  // a pack without residuals: the interpolated image stands
        } else {
            PcdResidualTarget t;
            t.luma = p.luma.Data();
            t.c1 = p.c1.Data();
            t.c2 = p.c2.Data();
            t.stride = p.stride;
            t.rowWidth = 2 * kPcdBaseWidth;
            t.stopRow = 2 * kPcdBaseHeight;
            // A single table, as this stage corrects luma alone; the next one asks for three, for
            // its three planes.
            t.tableCount = 1;
            if (const uint32_t e = DecodePcdResiduals(source, t, &ended)) return SetError(st, e), nullptr;
        }
        if (res >= 5) {
            // 16Base: all three planes, 12 sectors after the sector the 4Base data ended in.
            Upsample2x(2 * kPcdBaseWidth, 2 * kPcdBaseHeight, p.stride, p.luma.Data());
            Upsample2x(kPcdBaseWidth, kPcdBaseHeight, p.stride, p.c1.Data());
            Upsample2x(kPcdBaseWidth, kPcdBaseHeight, p.stride, p.c2.Data());
            uint32_t pos = 0;
            if (!ended) {
                if (!source.GetPos(&pos)) return SetError(st, PX_ERR_READ), nullptr;
                // The division drops the offset within the sector, so a position anywhere in
                // sector 400 leads to the start of sector 412. Sectors are counted from the start
                // of the source here, unlike in the relative seeks before.
                const uint64_t target = (static_cast<uint64_t>(pos / kPcdSectorBytes) + 12) * kPcdSectorBytes;
                uint32_t size = 0;
                // Seek takes a signed 32-bit offset, so a target past that ends the data too. If
                // the size is unavailable, the seek alone decides.
                if (target > 0x7FFFFFFFu || (source.GetSize(&size) && target >= size)) {
                    ended = true;  // the pack ends before its 16Base data
                } else if (!source.Seek(static_cast<int32_t>(target), CPXIO::kSeekStart)) {
                    return SetError(st, PX_ERR_READ), nullptr;
                }
            }
            if (!ended) {
                PcdResidualTarget t;
                t.luma = p.luma.Data();
                t.c1 = p.c1.Data();
                t.c2 = p.c2.Data();
                t.stride = p.stride;
                t.rowWidth = 4 * kPcdBaseWidth;
                t.stopRow = 4 * kPcdBaseHeight;
                t.tableCount = 3;
                if (const uint32_t e = DecodePcdResiduals(source, t, &ended)) return SetError(st, e), nullptr;
            }
            // Nothing is decoded for resolution 6: it is the 16Base image interpolated once more,
            // with chroma again left at half size for FinishPcdImage.
            if (res == 6) {
                Upsample2x(4 * kPcdBaseWidth, 4 * kPcdBaseHeight, p.stride, p.luma.Data());
                Upsample2x(2 * kPcdBaseWidth, 2 * kPcdBaseHeight, p.stride, p.c1.Data());
                Upsample2x(2 * kPcdBaseWidth, 2 * kPcdBaseHeight, p.stride, p.c2.Data());
            }
        }
    }
    return FinishPcdImage(p, w, h, rotation, width, height, st);
}

HGLOBAL ReadPcdThumbnail(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t index, OperationStatus& st) {
    *width = *height = 0;
    // The header up to the first thumbnail: the count and the rotation bytes.
    PXArray<uint8_t> head;
    if (!ScratchResize(head, kOverviewImagesAt)) return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    // The first part is read and checked on its own, so a short or foreign file is reported as
    // such before the rest of the header is asked for.
    if (!source.ReadExact(head.Data(), kHeadBytes)) return SetError(st, PX_ERR_NOTPCD), nullptr;
    if (!IsOverview(head.Data())) return SetError(st, PX_ERR_NOTPCDOVERVIEW), nullptr;
    const uint32_t count = LoadU16BE(head.Data() + 10);
    if (index >= count) return SetError(st, PX_ERR_BADARG), nullptr;
    if (!source.ReadExact(head.Data() + kHeadBytes, kOverviewImagesAt - kHeadBytes))
        return SetError(st, PX_ERR_READ), nullptr;
    // Thumbnail i has its rotation in byte 12 + i. From index 10228 on, that byte lies outside the
    // buffer and the image is left unturned.
    const uint32_t rotation = 12 + index < kOverviewImagesAt ? head.Data()[12 + index] & 3u : 0;
    head.Release();
    // Up to 65535 thumbnails: the offset is worked out in 64 bits.
    const uint64_t skip = static_cast<uint64_t>(index) * kThumbBytes;
    // The limit keeps the absolute position, 10240 plus the skip, within a signed 32-bit offset;
    // 58253 is the last index that passes.
    if (skip > 0x7FFFFFFFu - kOverviewImagesAt || !source.Seek(static_cast<int32_t>(skip), CPXIO::kSeekCurrent))
        return SetError(st, PX_ERR_READ), nullptr;
    PcdPlanes p;
    if (!p.Allocate(kThumbWidth, kThumbHeight)) return SetError(st, PX_ERR_OUTOFMEMORY), nullptr;
    if (const uint32_t e = ReadPlainImage(source, kThumbWidth, kThumbHeight, p)) return SetError(st, e), nullptr;
    return FinishPcdImage(p, kThumbWidth, kThumbHeight, rotation, width, height, st);
}

HGLOBAL ReadPcd(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t resolution, uint32_t flags,
                OperationStatus& st) {
    if (!(flags & kPcdFlagDib)) return ReadPcdImage(source, width, height, resolution, st);
    *width = *height = 0;
    // Errors of the read itself go straight to the caller's st through the capture. ReadAsDib
    // stores the sizes only on success, so they stay zero otherwise.
    return ReadAsDib(width, height, st, [&](uint32_t* w, uint32_t* h) {
        return ReadPcdImage(source, w, h, resolution, st);
    });
}

HGLOBAL ReadPcdIndex(CPXIO& source, uint32_t* width, uint32_t* height, uint32_t index, uint32_t flags,
                     OperationStatus& st) {
    // Same choice as in ReadPcd: without the flag the packed RGB block is returned directly, with
    // no intermediate copy.
    if (!(flags & kPcdFlagDib)) return ReadPcdThumbnail(source, width, height, index, st);
    *width = *height = 0;
    return ReadAsDib(width, height, st, [&](uint32_t* w, uint32_t* h) {
        return ReadPcdThumbnail(source, w, h, index, st);
    });
}

}  // namespace px
