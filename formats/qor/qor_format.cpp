/*
 * Turns the codec's status codes into library codes, and supplies the byte work on strips and
 * rows. A strip is filtered in place before it is compressed and unfiltered in place after it is
 * inflated, so the inverse has to run the steps in the opposite order. A restored row then goes
 * through the depth conversion on its way to the caller. Nothing here keeps state or checks buffer
 * sizes; the callers guarantee them.
 */
#include "formats/qor/qor_format.h"

#include <cstring>

#include "core/errors.h"

namespace px {

// Codes without a case, kQorOk among them, come out as PX_ERR_OK, so a new status code needs its
// own case or its failure is reported as success.
uint32_t QorErrorToLibError(uint32_t code) {
    switch (code) {
        case kQorBadArg: return PX_ERR_BADARG;
        case 2: return PX_ERR_CANTOPEN;
        case kQorBadRecord: return PX_ERR_QORDATA;
        case kQorRead: return PX_ERR_READ;
        case kQorWrite: return PX_ERR_WRITE;
        case kQorNotReading: return PX_ERR_QORNOSTRIP;
        case kQorNotWriting: return PX_ERR_QORNOTSTARTED;
        case kQorInflate: return PX_ERR_INFLATE;
        case kQorDeflate: return PX_ERR_DEFLATE;
        case kQorNoPalette: return PX_ERR_UNSUPPORTED;
        case kQorBadVersion: return PX_ERR_QORDATA;
        case kQorBadFilters: return PX_ERR_QORDATA;
        case kQorRowCount: return PX_ERR_LINECOUNT;
        case kQorNoMemory: return PX_ERR_OUTOFMEMORY;
        default: return PX_ERR_OK;
    }
}

namespace {

// Picks the neighbour closest to a + up - c; ties go to a, then up. With a = 50, up = 60, c = 52
// the distances are 8, 2 and 6, so 60 is the prediction.
inline uint8_t Paeth(uint8_t a, uint8_t up, uint8_t c) {
    const int pa = up > c ? up - c : c - up;
    const int pb = a > c ? a - c : c - a;
    int pc = a + up - 2 * c;
    if (pc < 0) pc = -pc;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? up : c;
}

}  // namespace

void FilterQorStrip(uint8_t* strip, uint32_t rows, uint32_t L, uint32_t b, uint32_t flags) {
    // Each step walks backwards, so every neighbour it reads still holds the
    // value from before the step.
    if (flags & kQorFilterSub) {
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = strip + static_cast<size_t>(r) * L;
            // Stops at x = b, leaving the first pixel as it is. With b = 3, the bytes 10 20 30 15
            // 22 29 become 10 20 30 5 2 255; the last difference, -1, wraps modulo 256.
            for (uint32_t x = L; x-- > b;) row[x] = static_cast<uint8_t>(row[x] - row[x - b]);
        }
    }
    if (flags & kQorFilterUp) {
        // Ends at row 1, since row 0 has nothing above it to subtract.
        for (uint32_t r = rows; r-- > 1;) {
            uint8_t* row = strip + static_cast<size_t>(r) * L;
            const uint8_t* above = row - L;
            for (uint32_t x = 0; x < L; ++x) row[x] = static_cast<uint8_t>(row[x] - above[x]);
        }
    }
    if (flags & kQorFilterPaeth) {
        for (uint32_t r = rows; r-- > 1;) {
            uint8_t* row = strip + static_cast<size_t>(r) * L;
            const uint8_t* above = row - L;
            for (uint32_t x = L; x-- > b;)
                row[x] = static_cast<uint8_t>(row[x] - Paeth(row[x - b], above[x], above[x - b]));
        }
    }
}

void UnfilterQorStrip(uint8_t* strip, uint32_t rows, uint32_t L, uint32_t b, uint32_t flags) {
    // Forwards, so every neighbour used is already restored.
    if (flags & kQorFilterPaeth) {
        // Top row first: the prediction needs the row above and the left pixel as they were before
        // this filter step.
        for (uint32_t r = 1; r < rows; ++r) {
            uint8_t* row = strip + static_cast<size_t>(r) * L;
            const uint8_t* above = row - L;
            for (uint32_t x = b; x < L; ++x)
                row[x] = static_cast<uint8_t>(row[x] + Paeth(row[x - b], above[x], above[x - b]));
        }
    }
    if (flags & kQorFilterUp) {
        for (uint32_t r = 1; r < rows; ++r) {
            uint8_t* row = strip + static_cast<size_t>(r) * L;
            const uint8_t* above = row - L;
            for (uint32_t x = 0; x < L; ++x) row[x] = static_cast<uint8_t>(row[x] + above[x]);
        }
    }
    if (flags & kQorFilterSub) {
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = strip + static_cast<size_t>(r) * L;
            // The sum wraps back as the difference did: 255 + 30 gives 29.
            for (uint32_t x = b; x < L; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - b]);
        }
    }
}

uint32_t ConvertQorRow(const uint8_t* s, uint8_t* d, uint32_t width, uint32_t stored, uint32_t out,
                       const uint8_t* pal) {
    // Equal depths are copied unconverted, so indices stay indices and no palette is looked at.
    if (stored == out) {
        std::memcpy(d, s, static_cast<size_t>(width) * out);
        return kQorOk;
    }
    if (out == 1) return kQorNoPalette;
    // Packs five bits a colour, low byte first. Red 255, green 128, blue 8 give 0x7E01, or 0xFE01
    // with the alpha bit.
    auto put555 = [](uint8_t* q, uint32_t r, uint32_t g, uint32_t bl, bool alpha) {
        const uint32_t v = (alpha ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3);
        q[0] = static_cast<uint8_t>(v);
        q[1] = static_cast<uint8_t>(v >> 8);
    };
    switch (stored) {
        case 1:
            for (uint32_t x = 0; x < width; ++x, d += out) {
                // An index can be as high as 255, so pal must hold 256 entries whatever the file's
                // palette count.
                const uint8_t* e = pal + 4 * s[x];  // blue, green, red, alpha
                if (out == 2) {
                    put555(d, e[2], e[1], e[0], e[3] > 128);
                } else {
                    d[0] = e[2];
                    d[1] = e[1];
                    d[2] = e[0];
                    if (out == 4) d[3] = e[3];
                }
            }
            return kQorOk;
        case 2:
            for (uint32_t x = 0; x < width; ++x, d += out) {
                const uint32_t v = s[2 * x] | (s[2 * x + 1] << 8);
                // The low three bits stay zero, so full intensity becomes 248, not 255: 0x7E01
                // unpacks to 248, 128, 8.
                d[0] = static_cast<uint8_t>((v >> 7) & 248);
                d[1] = static_cast<uint8_t>((v >> 2) & 248);
                d[2] = static_cast<uint8_t>((v & 31) * 8);
                if (out == 4) d[3] = (v & 0x8000) ? 255 : 0;
            }
            return kQorOk;
        case 3:
            for (uint32_t x = 0; x < width; ++x, s += 3, d += out) {
                if (out == 2) {
                    put555(d, s[0], s[1], s[2], true);
                } else {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    // Writing a fourth byte is within bounds because depths 1 and 3 have already
                    // returned, which leaves 4 here.
                    d[3] = 255;
                }
            }
            return kQorOk;
        case 4:
            for (uint32_t x = 0; x < width; ++x, s += 4, d += out) {
                if (out == 2) {
                    put555(d, s[0], s[1], s[2], s[3] > 128);
                } else {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
            return kQorOk;
        default:
            return kQorBadArg;
    }
}

}  // namespace px
