// Reading the frames of an icon or cursor file into the thread's read list.
#include <cstring>
#include <vector>

#include "codecs/png/png_image_reader.h"
#include "core/dib/dib_builders.h"
#include "core/dib/dib_layout.h"
#include "core/io/cpxio.h"
#include "core/progress.h"
#include "core/thread_state.h"
#include "formats/checked_reader.h"
#include "formats/ico/ico_codec.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

// Turns each directory entry into a record of global memory blocks and appends it to the calling
// thread's list. ReadIconFrames checks the header, loads the whole directory, then hands the
// entries one by one to ReadOneFrame, which seeks to the image and builds either one DIB from a
// PNG stream or a colour DIB plus a mask. A block belongs to PendingFrame while its frame is being
// read, then to the record, and to the list once it is appended. Offsets count from the source's
// position at the call, not from its start.
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct IconEntry {
    uint32_t width, height, bytes, offset;
};

// Frees a record's blocks when it is not handed to the list.
struct PendingFrame {
    IconFrameRecord record;
    ~PendingFrame() { ReleaseIconFrame(record); }
    IconFrameRecord Take() {
        // Emptying the member leaves the destructor no blocks to free, so they have one owner at a
        // time.
        IconFrameRecord r = record;
        record = IconFrameRecord{};
        return r;
    }
};

// The block's real size is compared with the end of the read first, so a block smaller than the
// computed layout fails instead of being overrun.
bool ReadInto(CPXIO& source, HGLOBAL block, uint32_t at, uint32_t n) {
    if (n == 0) return true;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    const bool ok = p && GlobalSize(block) >= static_cast<SIZE_T>(at) + n && source.ReadExact(p + at, n);
    GlobalUnlock(block);
    return ok;
}

// One frame at its entry; 0 or the frame's code.
uint32_t ReadOneFrame(CPXIO& source, uint32_t base, uint32_t fileSize, uint32_t index, const IconEntry& e,
                      IconFrameRecord* out) {
    // Summed in 64 bits, so a large offset cannot wrap around and pass the size test below.
    const uint64_t start = static_cast<uint64_t>(base) + e.offset;
    if (start + 40 > fileSize || start + e.bytes > fileSize) return PX_ERR_READ;
    if (!source.Seek(static_cast<int32_t>(start), CPXIO::kSeekStart)) return PX_ERR_READ;
    uint8_t head[40];
    if (!source.ReadExact(head, 40)) return PX_ERR_READ;

    PendingFrame frame;
    IconFrameRecord& r = frame.record;
    r.index = index;
    // A DIB image begins with its header size, 40. With any other value the bytes must be the PNG
    // signature, and the source is moved back because the PNG reader needs the stream from its
    // first byte.
    if (LoadU32LE(head) != 40) {
        if (std::memcmp(head, kPngSignature, 8) != 0) return PX_ERR_NOTICON;
        if (!source.Seek(static_cast<int32_t>(start), CPXIO::kSeekStart)) return PX_ERR_READ;
        OperationStatus pst;
        uint32_t w = 0, h = 0;
        HGLOBAL dib;
        {
            OperationScope nested;  // the PNG reader reports no progress of its own here
            dib = ReadPngToDib(&source, &w, &h, nullptr, 0, pst);
        }
        if (pst.error || !dib) {
            if (dib) GlobalFree(dib);
            return pst.error ? pst.error : PX_ERR_PNGLIB;
        }
        BITMAPINFOHEADER bih{};
        const void* p = GlobalLock(dib);
        LoadDibHeader(p, &bih);
        GlobalUnlock(dib);
        r.image = dib;
        r.width = w;
        r.height = h;
        // Depth and sides of a PNG frame come from the decoded image, not from the directory, and
        // its mask stays null.
        r.bitsPerPixel = bih.biBitCount;
        r.isPng = 1;
        *out = frame.Take();
        return 0;
    }

    const uint32_t bits = LoadU16LE(head + 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return PX_ERR_NOTICON;
    const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    // The sides come from the directory entry, since the height in the image header counts the XOR
    // and AND rows together.
    const uint32_t w = e.width, h = e.height;
    OperationStatus st;
    RGBQUAD zero[256] = {};
    r.image = CreateBlankDIB(st, w, h, bits, colours ? zero : nullptr, colours);
    // The file stores no colour table for the mask, so the mask DIB gets black and white here.
    const RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    r.mask = r.image ? CreateBlankDIB(st, w, h, 1, mono, 2) : nullptr;
    if (!r.image || !r.mask) return PX_ERR_OUTOFMEMORY;
    r.width = w;
    r.height = h;
    r.bitsPerPixel = bits;

    // A colour table that cannot be read fails this frame only.
    if (colours && !ReadInto(source, r.image, 40, 4 * colours)) return PX_ERR_READ;
    uint32_t xorRow = 0, andRow = 0;
    DibRowBytes(w, bits, &xorRow);
    DibRowBytes(w, 1, &andRow);
    const uint32_t maskTable = 4 * BuiltDibTableEntries(1, 2);
    // Table, XOR rows and AND rows follow each other in the file, so the reads must keep this
    // order without a seek. A 32x32 image at 4 bits takes 64 + 16 * 32 + 4 * 32 = 704 bytes after
    // its header.
    if (!ReadInto(source, r.image, 40 + 4 * colours, xorRow * h) ||
        !ReadInto(source, r.mask, 40 + maskTable, andRow * h))
        return PX_ERR_READ;
    *out = frame.Take();
    return 0;
}

}  // namespace

bool ReadIconFrames(CPXIO& source, uint32_t* count, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    if (!ts) return SetError(st, PX_ERR_UNSUPPORTED);
    ClearIconFrames(ts->iconFramesRead);
    if (count) *count = 0;
    uint32_t base = 0, fileSize = 0;
    if (!source.GetPos(&base) || !source.GetSize(&fileSize)) return SetError(st, PX_ERR_READ);
    CheckedReader in(source);
    uint8_t head[6];
    if (!in.ReadExact(head, 6)) return SetError(st, PX_ERR_READ);
    const uint32_t type = LoadU16LE(head + 2);
    if (LoadU16LE(head) != 0 || (type != 1 && type != 2)) return SetError(st, PX_ERR_NOTICON);
    const uint32_t n = LoadU16LE(head + 4);
    // The directory must fit in the file before memory is taken for it: 3 entries need 6 + 48 = 54
    // bytes.
    if (static_cast<uint64_t>(base) + 6 + 16ull * n > fileSize) return SetError(st, PX_ERR_READ);
    std::vector<uint8_t> dir(16 * static_cast<size_t>(n));
    if (!in.ReadExact(dir.data(), static_cast<uint32_t>(dir.size()))) return SetError(st, PX_ERR_READ);

    RowProgress progress(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* d = dir.data() + 16 * i;
        const IconEntry e{d[0] ? d[0] : 256u, d[1] ? d[1] : 256u, LoadU32LE(d + 8), LoadU32LE(d + 12)};
        IconFrameRecord record;
        if (uint32_t code = ReadOneFrame(source, base, fileSize, i, e, &record)) {
            st.error = code;
        } else {
            try {
                ts->iconFramesRead.push_back(record);
            } catch (...) {
                // The list did not take the record, so its blocks are freed here.
                ReleaseIconFrame(record);
                st.error = PX_ERR_OUTOFMEMORY;
            }
        }
        if (count) *count = static_cast<uint32_t>(ts->iconFramesRead.size());
        if (!progress.Continue(i + 1, st)) return false;
    }
    // False can come with usable records: if the second of three entries fails, the list holds
    // those with index 0 and 2.
    return st.error == 0;
}

}  // namespace px
