/*
 * Copies a JPEG file segment by segment without decoding it, changing only which comment and
 * application segments it carries. One mode filters the source's header segments and inserts the
 * thread's comments, ICC chunks and markers behind them; the other exchanges the source's
 * application segments one for one with the thread's markers. Both read through a MarkerStream,
 * and from the marker where they stop, the rest is copied byte for byte. Failures travel as
 * exceptions up to the entry point, which turns them into a status code. Output is written as the
 * copy proceeds, so a failed copy can leave a partial destination.
 */
#include "codecs/jpeg/jpeg_marker_copier.h"

#include "codecs/jpeg/jpeg_icc_chunks.h"
#include "core/errors.h"
#include "core/io/cpxio.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp2 = 0xE2;
constexpr uint8_t kApp13 = 0xED;
constexpr uint8_t kApp15 = 0xEF;
constexpr uint8_t kCom = 0xFE;
constexpr uint32_t kBulkBlock = 2048;

bool IsSofMarker(uint8_t code) {
    // C4, C8 and CC lie in the same range but are Huffman tables, a reserved code and arithmetic
    // coding conditioning, not frame headers.
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// APP0 is left out on purpose: replace mode copies it like any other segment, and keep mode has a
// flag of its own for it.
bool IsAppMarker(uint8_t code) { return code >= kApp1 && code <= kApp15; }

// Markers that stand alone, without a length: TEM and RST0 to RST7 (SOI and
// EOI are handled by the scans themselves).
bool IsStandaloneMarker(uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

// The byte reader and writer of one copy. Every failure throws: a short
// source "Premature EOF in JPEG file" (3), a failed write (4), a header the
// copier cannot follow (no code, which the caller turns into 9).
class MarkerStream {
public:
    MarkerStream(CPXIO* source, CPXIO* dest) : source_(source), dest_(dest) {}

    uint8_t ReadByte() {
        uint8_t b = 0;
        if (!source_->ReadExact(&b, 1)) throw PXException("Premature EOF in JPEG file", PX_ERR_READ);
        return b;
    }

    uint32_t ReadLength() {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the two sides of | are evaluated. Bytes 01 0A give 266.
        const uint32_t high = ReadByte();
        return (high << 8) | ReadByte();
    }

    void FirstMarker() {
        const uint8_t a = ReadByte();
        const uint8_t b = ReadByte();
        if (a != 0xFF || b != kSoi) throw PXException("Not a JPEG file");
    }

    // Skips garbage up to a 0xFF, then any fill bytes; the code follows.
    uint8_t NextMarker() {
        uint8_t b = ReadByte();
        while (b != 0xFF) b = ReadByte();
        // Any number of 0xFF bytes may stand before a code. They are dropped here, and WriteMarker
        // puts out a single one.
        do {
            b = ReadByte();
        } while (b == 0xFF);
        return b;
    }

    void Write(const void* data, uint32_t n) {
        if (n != 0 && !dest_->WriteBytes(data, n)) throw PXException("Write failure in JPEG copy", PX_ERR_WRITE);
    }

    void WriteMarker(uint8_t code) {
        const uint8_t b[2] = {0xFF, code};
        Write(b, 2);
    }

    void WriteLength(uint32_t length) {
        const uint8_t b[2] = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        Write(b, 2);
    }

    // Copies the payload in blocks; the bytes that did arrive before a short
    // read are written first, as a byte-wise copy would have left them.
    void CopyBytes(uint32_t n) {
        while (n > 0) {
            const uint32_t want = n < kBulkBlock ? n : kBulkBlock;
            const uint32_t got = source_->Read(buffer_, want);
            Write(buffer_, got);
            if (got == 0) throw PXException("Premature EOF in JPEG file", PX_ERR_READ);
            n -= got;
        }
    }

    // Reads instead of seeking, so a segment that runs past the end of the source is noticed.
    void SkipBytes(uint32_t n) {
        while (n > 0) {
            const uint32_t want = n < kBulkBlock ? n : kBulkBlock;
            const uint32_t got = source_->Read(buffer_, want);
            if (got == 0) throw PXException("Premature EOF in JPEG file", PX_ERR_READ);
            n -= got;
        }
    }

    // The marker (already read) with its segment, or alone when it has none.
    void CopySegment(uint8_t code) {
        WriteMarker(code);
        if (IsStandaloneMarker(code)) return;
        const uint32_t length = ReadLength();
        WriteLength(length);
        // The length counts its own two bytes, so 2 is an empty segment and less would make the
        // subtraction wrap to a huge count.
        if (length < 2) throw PXException("Erroneous JPEG marker length");
        CopyBytes(length - 2);
    }

    void SkipSegment(uint8_t code) {
        if (IsStandaloneMarker(code)) return;
        const uint32_t length = ReadLength();
        if (length < 2) throw PXException("Erroneous JPEG marker length");
        SkipBytes(length - 2);
    }

    void WriteSegment(uint8_t code, const uint8_t* payload, uint32_t n) {
        if (n > kJpegMaxSegmentPayload) throw PXException("JPEG segment payload too long", PX_ERR_BADARG);
        WriteMarker(code);
        // A payload of 10 bytes is written with a length of 12.
        WriteLength(n + 2);
        Write(payload, n);
    }

    void CopyRest() {
        for (;;) {
            const uint32_t got = source_->Read(buffer_, kBulkBlock);
            // The end of the source is the normal way out here, not an error as in CopyBytes.
            if (got == 0) return;
            Write(buffer_, got);
        }
    }

private:
    CPXIO* source_;
    CPXIO* dest_;
    uint8_t buffer_[kBulkBlock];
};

bool KeepInKeepMode(uint8_t code, uint32_t flags) {
    if (code == kApp0) return (flags & kJpegCopyKeepApp0) != 0;
    if (IsAppMarker(code)) {
        // The drop flags only narrow this one; without it, APP1 to APP15 all go.
        if (!(flags & kJpegCopyKeepAppn)) return false;
        if (code == kApp1 && (flags & kJpegCopyDropApp1)) return false;
        if (code == kApp2 && (flags & kJpegCopyDropApp2)) return false;
        if (code == kApp13 && (flags & kJpegCopyDropApp13)) return false;
        return true;
    }
    if (code == kCom) return (flags & kJpegCopyKeepComments) != 0;
    // Tables, restart intervals and the like are needed to decode the image, so no flag removes
    // them.
    return true;
}

const CFileDataTag& OutputMarker(const JpegThreadSettings& g, size_t i) {
    const CFileDataTag* tag = g.outputMarkers[i];
    // A null marker refuses the copy, whereas null comments and chunks are passed over.
    if (!tag) throw PXException("NULL marker pointer in JPG copy", PX_ERR_UNSUPPORTED);
    return *tag;
}

// Checks every segment to be inserted before any is written, so that a
// refused list leaves the destination without a half-written header block.
void CheckInsertions(const JpegThreadSettings& g, const PXPtrVector<PXArray<unsigned char>>& icc) {
    for (const CFileDataTag* c : g.outputComments.Items())
        if (c && c->text.size() > kJpegMaxSegmentPayload)
            throw PXException("JPEG comment too long", PX_ERR_BADARG);
    for (const PXArray<unsigned char>* chunk : icc.Items())
        if (chunk && chunk->Count() > kJpegMaxSegmentPayload)
            throw PXException("JPEG segment payload too long", PX_ERR_BADARG);
    for (size_t i = 0; i < g.outputMarkers.Size(); ++i)
        if (OutputMarker(g, i).data.Count() > kJpegMaxSegmentPayload)
            throw PXException("JPEG segment payload too long", PX_ERR_BADARG);
}

void KeepMode(MarkerStream& s, uint32_t flags, const JpegThreadSettings& g,
              const PXPtrVector<PXArray<unsigned char>>& icc) {
    s.FirstMarker();
    s.WriteMarker(kSoi);
    // Decides where the insertions land: without the flag just before the frame header, with it
    // just before the first scan, behind the frame header and the tables.
    const bool pastFrame = (flags & kJpegCopyPastFrame) != 0;
    // Holds the marker that ended the loop. It has been read from the source but not written, and
    // goes out only after the insertions.
    uint8_t stop = 0;
    while (!stop) {
        const uint8_t code = s.NextMarker();
        if (IsSofMarker(code)) {
            if (pastFrame) s.CopySegment(code);
            else stop = code;
        } else if (code == kEoi) {
            stop = code;
        } else if (code == kSos) {
            // Without the flag a frame header would have ended the loop, so a scan reached here
            // has none before it.
            if (!pastFrame) throw PXException("SOS without prior SOFn");
            stop = code;
        } else if (KeepInKeepMode(code, flags)) {
            s.CopySegment(code);
        } else {
            s.SkipSegment(code);
        }
    }

    // Runs when the kept segments are already written, but before the first insertion. The
    // insertions follow in a fixed order: comments, ICC chunks, markers.
    CheckInsertions(g, icc);
    for (const CFileDataTag* c : g.outputComments.Items())
        if (c && !c->text.empty())
            s.WriteSegment(kCom, reinterpret_cast<const uint8_t*>(c->text.data()),
                           static_cast<uint32_t>(c->text.size()));
    for (const PXArray<unsigned char>* chunk : icc.Items())
        if (chunk) s.WriteSegment(kApp2, chunk->Data(), chunk->Count());
    for (size_t i = 0; i < g.outputMarkers.Size(); ++i) {
        const CFileDataTag& m = OutputMarker(g, i);
        s.WriteSegment(static_cast<uint8_t>(m.id), m.data.Data(), m.data.Count());
    }

    // The source stands just behind this marker's code, so its length and all that follows come
    // from CopyRest.
    s.WriteMarker(stop);
    s.CopyRest();
}

void ReplaceMode(MarkerStream& s, const JpegThreadSettings& g) {
    s.FirstMarker();
    s.WriteMarker(kSoi);
    // Index of the next output marker. With three application segments in the source and two
    // markers, the first two are exchanged and the third is dropped; with more markers than
    // segments, the surplus is not written.
    size_t k = 0;
    for (;;) {
        const uint8_t code = s.NextMarker();
        if (code == kSos || code == kEoi) {
            s.WriteMarker(code);
            break;
        }
        if (!IsAppMarker(code)) {
            s.CopySegment(code);
            continue;
        }
        // The old segment is skipped before its replacement is written, so a source that ends
        // inside it gets no replacement for it.
        s.SkipSegment(code);
        if (k < g.outputMarkers.Size()) {
            const CFileDataTag& m = OutputMarker(g, k);
            // An id outside APP1 to APP15 stops the copy when its turn comes, after the earlier
            // segments have been written.
            if (m.id < kApp1 || m.id > kApp15)
                throw PXException("Illegal marker type in JPG copy", PX_ERR_JPGMARKERTYPE);
            s.WriteSegment(static_cast<uint8_t>(m.id), m.data.Data(), m.data.Count());
            ++k;
        }
    }
    // Entropy-coded data is not divided into segments with lengths, so from the scan on there is
    // nothing to parse.
    s.CopyRest();
}

}  // namespace

// Both streams are used from where they stand; the source must be at the start-of-image marker, or
// the copy is refused as not a JPEG file.
bool CopyJpegWithNewMarkers(CPXIO* source, CPXIO* dest, uint32_t flags, ThreadState& ts, OperationStatus& st) {
    const bool replace = (flags & kJpegCopyReplace) != 0;
    PXPtrVector<PXArray<unsigned char>> icc;
    if (!replace && (flags & kJpegCopyInsertIcc)) {
        // A separate status tells "no profile", which returns false without an error and lets the
        // copy go on without chunks, from a real failure.
        OperationStatus chunkStatus;
        if (!BuildIccChunks(ts.outputIccProfile, icc, chunkStatus) && chunkStatus.error) {
            st.error = chunkStatus.error;
            return false;
        }
    }
    MarkerStream stream(source, dest);
    bool ok = true;
    try {
        if (replace) ReplaceMode(stream, ts.jpeg);
        else KeepMode(stream, flags, ts.jpeg, icc);
    } catch (const PXException& e) {
        // Exceptions thrown without a code mean a header that could not be followed, and are
        // reported as PX_ERR_JPEGLIB.
        const uint32_t code = e.Code() ? e.Code() : PX_ERR_JPEGLIB;
        // A source that ends inside the header of replace mode ends the copy
        // with what was written.
        if (!(replace && code == PX_ERR_READ)) {
            st.error = code;
            ok = false;
        }
    }
    return ok;
}

}  // namespace px
