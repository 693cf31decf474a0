/*
 * Converts single rows between netpbm's sample arrays and the caller's packed bytes, one class per
 * PNM kind and direction. Init stores the parameters and allocates the row buffer and, for gray
 * and colour readers, a table that maps each sample value to its output. After that ReadRow or
 * WriteRow is called once per row in file order, since netpbm works from the FILE's current
 * position. A writer needs WriteHeader before its first row. Readers can rescale samples to the
 * full output range, while writers pass them on unchanged together with the maximum value.
 */
#include "formats/pnm/pnm_rows.h"

#include <cstring>
#include <new>

namespace px {

namespace {

// Turns a failed allocation into false, so that Init can report it without an exception reaching
// the caller.
template <typename V>
bool TryResize(std::vector<V>& v, size_t n) {
    try {
        v.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

bool CPXPNMReader::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t d, int fmt, uint32_t maxv, bool sw, bool sixteen,
                        bool keep) {
    stream = &s;
    file = f;
    width = w;
    depth = d;
    format = fmt;
    maxValue = maxv;
    swap = sw;
    sixteenBit = sixteen;
    keepValues = keep;
    // PBM has no maximum value to scale from, and the mono reader never looks at the table.
    if (PNM_FORMAT_TYPE(fmt) == PBM_TYPE) return true;
    // v * 255 / max for 8-bit output, v * 65535 / max for 16-bit output
    // (integer division), or v itself.
    if (!TryResize(scale, static_cast<size_t>(maxv) + 1)) return false;
    // With maximum 15, sample 7 becomes 7 * 255 / 15 = 119 in 8 bits and 7 * 65535 / 15 = 30583 in
    // 16. Division rounds down: with maximum 1023, sample 512 gives 127.
    const uint32_t top = sixteen ? 65535 : 255;
    for (uint32_t v = 0; v <= maxv; ++v)
        scale[v] = static_cast<uint16_t>(keep || maxv == top ? v : static_cast<uint64_t>(v) * top / maxv);
    return true;
}

// netpbm unpacks straight into dest, so this reader needs no buffer of its own and uses the base
// Init. Only the (width + 7) / 8 bytes of the row are netpbm's to fill; padding after them is not
// touched here.
void CPXPNMPlusReaderMono::ReadRow(uint8_t* dest) {
    pbm_readpbmrow_packed(file, dest, static_cast<int>(width), format);
}

bool CPXPNMPlusReaderGray::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t d, int fmt, uint32_t maxv, bool sw,
                                bool sixteen, bool keep) {
    return CPXPNMReader::Init(s, f, w, d, fmt, maxv, sw, sixteen, keep) && TryResize(row_, w);
}

void CPXPNMPlusReaderGray::ReadRow(uint8_t* dest) {
    pgm_readpgmrow(file, row_.data(), static_cast<int>(width), maxValue, format);
    const uint16_t* lut = scale.data();
    const gray* in = row_.data();
    const uint32_t top = maxValue;
    if (sixteenBit) {
        for (uint32_t x = 0; x < width; ++x) {
            // The table has maxValue + 1 entries, so a larger sample is held to the last one
            // instead of indexing past the end. memcpy stores the result in the machine's byte
            // order at whatever alignment dest has.
            const uint16_t v = lut[in[x] <= top ? in[x] : top];
            std::memcpy(dest + 2 * x, &v, 2);
        }
    } else if (maxValue == 255 || keepValues) {
        // A kept value above 255 loses its high byte: 300 is stored as 44.
        for (uint32_t x = 0; x < width; ++x) dest[x] = static_cast<uint8_t>(in[x]);
    } else {
        // Rescaled entries reach at most 255 here, so the cast loses nothing.
        for (uint32_t x = 0; x < width; ++x) dest[x] = static_cast<uint8_t>(lut[in[x] <= top ? in[x] : top]);
    }
}

bool CPXPNMReaderColor::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t d, int fmt, uint32_t maxv, bool sw,
                             bool sixteen, bool keep) {
    return CPXPNMReader::Init(s, f, w, d, fmt, maxv, sw, sixteen, keep) && TryResize(row_, w);
}

void CPXPNMReaderColor::ReadRow(uint8_t* dest) {
    ppm_readppmrow(file, row_.data(), static_cast<int>(width), maxValue, format);
    const uint16_t* lut = scale.data();
    const pixel* in = row_.data();
    const uint32_t top = maxValue;
    // Indexes into an R, G, B triple: with swap, blue (2) goes first and red (0) last, while green
    // stays in the middle.
    const uint32_t first = swap ? 2 : 0, last = swap ? 0 : 2;
    // Kept 16-bit samples do not come this way; they go through the table below, which then holds
    // each value unchanged.
    if (!sixteenBit && (maxValue == 255 || keepValues)) {
        // No rescaling: the samples are the bytes (truncated when kept).
        const uint32_t n = width;
        if (swap) {
            for (uint32_t x = 0; x < n; ++x) {
                dest[3 * x] = static_cast<uint8_t>(in[x].b);
                dest[3 * x + 1] = static_cast<uint8_t>(in[x].g);
                dest[3 * x + 2] = static_cast<uint8_t>(in[x].r);
            }
        } else {
            for (uint32_t x = 0; x < n; ++x) {
                dest[3 * x] = static_cast<uint8_t>(in[x].r);
                dest[3 * x + 1] = static_cast<uint8_t>(in[x].g);
                dest[3 * x + 2] = static_cast<uint8_t>(in[x].b);
            }
        }
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        const pixval r = PPM_GETR(in[x]), g = PPM_GETG(in[x]), b = PPM_GETB(in[x]);
        // Each channel is clamped by itself, so one sample over the maximum does not alter the
        // other two.
        const uint16_t s[3] = {lut[r <= top ? r : top], lut[g <= top ? g : top], lut[b <= top ? b : top]};
        if (sixteenBit) {
            uint16_t o[3] = {s[first], s[1], s[last]};
            std::memcpy(dest + 6 * x, o, 6);
        } else {
            dest[3 * x] = static_cast<uint8_t>(s[first]);
            dest[3 * x + 1] = static_cast<uint8_t>(s[1]);
            dest[3 * x + 2] = static_cast<uint8_t>(s[last]);
        }
    }
}

// Stores the parameters and cannot fail; the derived classes call it first and then size their
// buffers.
bool CPXPNMWriter::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t h, int fmt, uint32_t maxv, bool plain,
                        bool sixteen, bool sw) {
    stream = &s;
    file = f;
    width = w;
    height = h;
    format = fmt;
    maxValue = maxv;
    plainOutput = plain;
    sixteenBitInput = sixteen;
    swap = sw;
    return true;
}

bool CPXPNMWriterMono::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t h, int fmt, uint32_t maxv, bool plain,
                            bool sixteen, bool sw) {
    // Whole bytes per row: a width of 10 takes 2.
    return CPXPNMWriter::Init(s, f, w, h, fmt, maxv, plain, sixteen, sw) && TryResize(row_, (w + 7u) / 8u);
}

void CPXPNMWriterMono::WriteHeader() {
    pbm_writepbminit(file, static_cast<int>(width), static_cast<int>(height), plainOutput);
}

void CPXPNMWriterMono::WriteRow(const uint8_t* source) {
    // Bits past the width are not the caller's pixels.
    std::memcpy(row_.data(), source, row_.size());
    // For width 10, 0xFF00 >> 2 ends in 0xC0, which keeps the last byte's top two bits. The test
    // matters at multiples of 8, where the mask would be 0 and wipe eight real pixels.
    if (width % 8) row_.back() &= static_cast<uint8_t>(0xFF00u >> (width % 8));
    pbm_writepbmrow_packed(file, row_.data(), static_cast<int>(width), plainOutput);
}

bool CPXPNMWriterGray::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t h, int fmt, uint32_t maxv, bool plain,
                            bool sixteen, bool sw) {
    return CPXPNMWriter::Init(s, f, w, h, fmt, maxv, plain, sixteen, sw) && TryResize(row_, w);
}

void CPXPNMWriterGray::WriteHeader() {
    pgm_writepgminit(file, static_cast<int>(width), static_cast<int>(height), maxValue, plainOutput);
}

void CPXPNMWriterGray::WriteRow(const uint8_t* source) {
    gray* out = row_.data();
    if (sixteenBitInput) {
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t v;
            // The caller's 16-bit samples are in machine byte order and may be unaligned; netpbm
            // puts them in file order when it writes.
            std::memcpy(&v, source + 2 * x, 2);
            out[x] = v;
        }
    } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = source[x];
    }
    pgm_writepgmrow(file, out, static_cast<int>(width), maxValue, plainOutput);
}

bool CPXPNMWriterColor::Init(PnmStream& s, FILE* f, uint32_t w, uint32_t h, int fmt, uint32_t maxv, bool plain,
                             bool sixteen, bool sw) {
    return CPXPNMWriter::Init(s, f, w, h, fmt, maxv, plain, sixteen, sw) && TryResize(row_, w);
}

void CPXPNMWriterColor::WriteHeader() {
    ppm_writeppminit(file, static_cast<int>(width), static_cast<int>(height), maxValue, plainOutput);
}

void CPXPNMWriterColor::WriteRow(const uint8_t* source) {
    pixel* out = row_.data();
    // The same index pair as in the reader, since swapping red and blue undoes itself: B, G, R
    // input comes out as R, G, B.
    const uint32_t first = swap ? 2 : 0, last = swap ? 0 : 2;
    if (sixteenBitInput) {
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t v[3];
            std::memcpy(v, source + 6 * x, 6);
            PPM_ASSIGN(out[x], v[first], v[1], v[last]);
        }
    } else {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = source + 3 * x;
            PPM_ASSIGN(out[x], p[first], p[1], p[last]);
        }
    }
    // maxValue must be the one given to WriteHeader, because it also sets whether netpbm writes
    // one or two bytes per sample.
    ppm_writeppmrow(file, out, static_cast<int>(width), maxValue, plainOutput);
}

}  // namespace px
