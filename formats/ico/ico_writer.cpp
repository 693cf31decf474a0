// The thread's list of frames to write: adding copies of a caller's frames
// and writing the list as an icon file.
#include <cstring>
#include <vector>

#include "codecs/png/png_writer.h"
#include "core/dib/dib_layout.h"
#include "core/dib/dib_reader.h"
#include "core/io/cpxio.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "formats/checked_reader.h"
#include "formats/ico/ico_codec.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// The checked layout of a packed DIB block: its header must describe an
// uncompressed DIB that the block holds in full.
uint32_t CheckDibBlock(HGLOBAL block, DibLayout* layout) {
    // Returns 0 when the block passes, and the layout may be relied on just in that case. The size
    // is tested before the header is loaded, so a tiny block is not read past its end.
    if (!block) return PX_ERR_BADARG;
    const SIZE_T size = GlobalSize(block);
    if (size < kDibHeaderBytes) return PX_ERR_BADARG;
    BITMAPINFOHEADER h{};
    const void* p = GlobalLock(block);
    const bool loaded = p && LoadDibHeader(p, &h);
    GlobalUnlock(block);
    if (!loaded || ReadDibLayout(&h, layout) != 0 || layout->compression != BI_RGB) return PX_ERR_BADARG;
    // Added in 64 bits so that a large header value cannot wrap below the block's size.
    if (static_cast<uint64_t>(layout->pixelOffset) + layout->imageBytes > size) return PX_ERR_BADARG;
    return 0;
}

// The copy has the full size of the source block and belongs to the caller. Null means that memory
// ran out.
HGLOBAL CopyBlock(HGLOBAL block) {
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (!copy) return nullptr;
    std::memcpy(GlobalLock(copy), GlobalLock(block), size);
    GlobalUnlock(block);
    GlobalUnlock(copy);
    return copy;
}

void Store16(std::vector<uint8_t>& b, size_t at, uint32_t v) { StoreU16LE(b.data() + at, v); }
void Store32(std::vector<uint8_t>& b, size_t at, uint32_t v) { StoreU32LE(b.data() + at, v); }

// One frame as it goes into the file.
struct FrameOut {
    // Filled by the first pass of FinishIconWrite and read by the later loops, so the sizes in the
    // directory and the bytes written come from the same values. The mask layout is set for DIB
    // frames alone.
    DibLayout image, mask;
    std::vector<uint8_t> png;  // the PNG stream of a PNG frame
    uint32_t size = 0;
    uint32_t tableEntries = 0;  // colour-table entries written for a DIB frame
};

// The rows of a DIB from the bottom up, as the file stores them.
bool WriteRowsBottomUp(CPXIO& destination, HGLOBAL block, const DibLayout& l) {
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block)) + l.pixelOffset;
    bool ok = true;
    for (uint32_t i = 0; ok && i < l.height; ++i) {
        // A bottom-up DIB is already in file order. In a top-down DIB of 3 rows the first row
        // written is stored row 2, then 1, then 0.
        const uint32_t stored = l.topDown ? l.height - 1 - i : i;
        ok = destination.WriteBytes(p + static_cast<size_t>(stored) * l.rowBytes, l.rowBytes) != FALSE;
    }
    GlobalUnlock(block);
    return ok;
}

}  // namespace

// Checks and copies, so the caller keeps its own blocks. The given index, sides and depth are
// recorded as they are; FinishIconWrite takes the sides and depth from the DIB header and writes
// in list order.
bool AddIconFrame(HGLOBAL image, HGLOBAL mask, uint32_t index, uint32_t width, uint32_t height, uint32_t bits,
                  uint32_t flags, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    if (!ts) return SetError(st, PX_ERR_UNSUPPORTED);
    const bool png = (flags & 1) != 0;
    DibLayout li, lm;
    // A PNG frame is handed over as a DIB too and is encoded when the file is written, so this
    // check applies to both kinds.
    if (CheckDibBlock(image, &li)) return SetError(st, PX_ERR_BADARG);
    // The order matters: lm is filled in by the check, and its depth is read after that check has
    // passed.
    if (!png && (CheckDibBlock(mask, &lm) || lm.bitCount != 1)) return SetError(st, PX_ERR_BADARG);
    IconFrameRecord r;
    r.index = index;
    r.width = width;
    r.height = height;
    r.bitsPerPixel = bits;
    r.isPng = png ? 1 : 0;
    r.image = CopyBlock(image);
    // The mask is not copied once the image copy has failed; the test below then releases whatever
    // was made.
    r.mask = png || !r.image ? nullptr : CopyBlock(mask);
    if (!r.image || (!png && !r.mask)) {
        ReleaseIconFrame(r);
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    try {
        ts->iconFramesToWrite.push_back(r);
    } catch (...) {
        ReleaseIconFrame(r);
        return SetError(st, PX_ERR_OUTOFMEMORY);
    }
    return true;
}

// Works in two passes because the directory, with each image's size and offset, stands before the
// images. Nothing reaches the destination until each frame has passed its checks and the PNG
// streams exist in memory. The list is read, not emptied.
bool FinishIconWrite(CPXIO& destination, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    if (!ts) return SetError(st, PX_ERR_UNSUPPORTED);
    const std::vector<IconFrameRecord>& list = ts->iconFramesToWrite;
    const uint32_t n = static_cast<uint32_t>(list.size());
    // The count field has 16 bits, and an icon file without images is refused.
    if (n == 0 || n > 0xFFFF) return SetError(st, PX_ERR_BADARG);

    // First pass: every frame's layout and size; PNG frames are encoded.
    std::vector<FrameOut> frames(n);
    for (uint32_t i = 0; i < n; ++i) {
        const IconFrameRecord& r = list[i];
        FrameOut& f = frames[i];
        if (!r.image) return SetError(st, PX_ERR_UNSUPPORTED);
        if (CheckDibBlock(r.image, &f.image)) return SetError(st, PX_ERR_BADARG);
        // The directory holds one byte per side: nothing beyond 256.
        if (f.image.width > kIconMaxSide || f.image.height > kIconMaxSide) return SetError(st, PX_ERR_BADARG);
        if (r.isPng) {
            // At most 256 * 256 * 4 = 262144 bytes, given the side limit above.
            std::vector<uint8_t> rgba(static_cast<size_t>(f.image.width) * f.image.height * 4);
            const void* dib = GlobalLock(r.image);
            OperationStatus cs;
            const BOOL converted = DIBToRGBA(cs, dib, 255, rgba.data(), GlobalSize(r.image));
            GlobalUnlock(r.image);
            if (!converted) return SetError(st, cs.error ? cs.error : PX_ERR_UNSUPPORTED);
            CPXIO_DynamicMemory mem;
            if (!mem.OpenDest(FALSE)) return SetError(st, PX_ERR_OUTOFMEMORY);
            PngOperation op;
            uint32_t size;
            {
                OperationScope nested;  // the PNG writer reports no progress of its own here
                size = WritePngImage(&mem, rgba.data(), f.image.width, f.image.height, 4 * f.image.width, 8, 0,
                                     nullptr, 6, 0, 0, op);
            }
            // Either sign of failure counts: no size returned or an error left in the operation.
            if (!size || op.error) {
                mem.Close();
                return SetError(st, op.error ? op.error : PX_ERR_WRITE);
            }
            try {
                // The stream is copied out before Close, while the memory file's buffer can still
                // be read.
                f.png.assign(mem.Buffer(), mem.Buffer() + mem.End());
            } catch (...) {
                mem.Close();
                return SetError(st, PX_ERR_OUTOFMEMORY);
            }
            mem.Close();
            f.size = static_cast<uint32_t>(f.png.size());
        } else {
            // Rows of both DIBs are counted with one height below, so the mask must have the
            // image's sides as well as one bit per pixel.
            if (!r.mask || CheckDibBlock(r.mask, &f.mask) || f.mask.bitCount != 1 || f.mask.width != f.image.width ||
                f.mask.height != f.image.height)
                return SetError(st, PX_ERR_BADARG);
            const uint32_t bits = f.image.bitCount;
            f.tableEntries = bits <= 8 ? (1u << bits) : 0;
            // A DIB may carry fewer colours than its depth allows. With 16 colours at 8 bits, 16
            // entries are copied and the other 240 stay zero.
            if (f.tableEntries > f.image.tableEntries) f.tableEntries = f.image.tableEntries;
            // Counts the full table whatever the image holds, as that is what gets written. A
            // 32x32 image at 4 bits gives 40 + 64 + (4 + 16) * 32 = 744. This sum must stay in
            // step with the writes in the last loop, or the following offsets point to the wrong
            // place.
            const uint64_t size = 40ull + 4ull * (bits <= 8 ? (1u << bits) : 0) +
                                  (static_cast<uint64_t>(f.mask.rowBytes) + f.image.rowBytes) * f.image.height;
            if (size > 0x7FFFFFFFu) return SetError(st, PX_ERR_BADARG);
            f.size = static_cast<uint32_t>(size);
        }
    }

    std::vector<uint8_t> head(6 + 16 * static_cast<size_t>(n), 0);
    Store16(head, 2, 1);
    Store16(head, 4, n);
    // The first image starts right after the directory: with two frames at 6 + 32 = 38. If that
    // image takes 744 bytes, the next starts at 782.
    uint64_t offset = head.size();
    for (uint32_t i = 0; i < n; ++i) {
        const FrameOut& f = frames[i];
        const size_t at = 6 + 16 * static_cast<size_t>(i);
        const uint32_t bits = f.image.bitCount;
        head[at] = static_cast<uint8_t>(f.image.width);  // 256 is stored as 0
        head[at + 1] = static_cast<uint8_t>(f.image.height);
        // The count has one byte: 4 bits store 16, while the 256 colours of 8 bits do not fit and
        // are stored as 0, as for deeper images.
        head[at + 2] = static_cast<uint8_t>(!list[i].isPng && bits < 8 ? (1u << bits) : 0);
        Store16(head, at + 4, 1);
        Store16(head, at + 6, bits);
        Store32(head, at + 8, f.size);
        // Tested before the value is narrowed to the 32-bit field.
        if (offset > 0xFFFFFFFFu) return SetError(st, PX_ERR_BADARG);
        Store32(head, at + 12, static_cast<uint32_t>(offset));
        offset += f.size;
    }
    if (!destination.WriteBytes(head.data(), static_cast<uint32_t>(head.size()))) return SetError(st, PX_ERR_WRITE);

    RowProgress progress(n);
    for (uint32_t i = 0; i < n; ++i) {
        const IconFrameRecord& r = list[i];
        const FrameOut& f = frames[i];
        if (r.isPng) {
            if (!destination.WriteBytes(f.png.data(), f.size)) return SetError(st, PX_ERR_WRITE);
        } else {
            const uint32_t bits = f.image.bitCount;
            std::vector<uint8_t> bih(40, 0);
            Store32(bih, 0, 40);
            Store32(bih, 4, f.image.width);
            // The height covers the colour rows and the mask rows: a 32-row icon stores 64.
            Store32(bih, 8, 2 * f.image.height);
            Store16(bih, 12, 1);
            Store16(bih, 14, bits);
            // The size of the colour rows alone. The fields not set stay zero, which for the
            // compression field means BI_RGB.
            Store32(bih, 20, f.image.rowBytes * f.image.height);
            // The table the file's reader expects: 2^bits entries; entries
            // the image lacks are written as zeros.
            std::vector<uint8_t> table(4 * static_cast<size_t>(bits <= 8 ? (1u << bits) : 0), 0);
            const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(r.image));
            if (f.tableEntries) std::memcpy(table.data(), p + kDibHeaderBytes, 4 * static_cast<size_t>(f.tableEntries));
            GlobalUnlock(r.image);
            // Header, table, colour rows, mask rows: readers find each part by adding up the sizes
            // before it, so the order is fixed.
            if (!destination.WriteBytes(bih.data(), 40) ||
                (!table.empty() && !destination.WriteBytes(table.data(), static_cast<uint32_t>(table.size()))) ||
                !WriteRowsBottomUp(destination, r.image, f.image) || !WriteRowsBottomUp(destination, r.mask, f.mask))
                return SetError(st, PX_ERR_WRITE);
        }
        // Asked after each frame; a stop ends the writing with the later images not written,
        // although the directory already lists them.
        if (!progress.Continue(i + 1, st)) return false;
    }
    return true;
}

}  // namespace px
