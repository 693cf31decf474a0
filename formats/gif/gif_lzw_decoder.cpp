// LZW decoding of GIF image data. Strings are kept as (prefix code, last
// byte) pairs with their length, first byte and largest byte, so a string is
// written straight into its row from the back and the index check costs one
// comparison per code.
#include "formats/gif/gif_lzw_decoder.h"

#include <cstring>
#include <memory>

#include "core/errors.h"
#include "formats/format_frame.h"

namespace px {

namespace {

constexpr uint32_t kMaxCodes = 4096;
constexpr uint32_t kMaxCodeBits = 12;

// The data sub-blocks of one image as a bit stream, least significant bit
// first.
class GifBitReader {
public:
    explicit GifBitReader(CheckedReader& in) : in_(in) {}

    // The next code of n bits; false when the data ends before it is whole.
    bool Read(uint32_t n, uint32_t* code) {
        while (bits_ < n) {
            if (pos_ == len_ && !NextBlock()) return false;
            acc_ |= static_cast<uint64_t>(block_[pos_++]) << bits_;
            bits_ += 8;
        }
        *code = static_cast<uint32_t>(acc_) & ((1u << n) - 1);
        acc_ >>= n;
        bits_ -= n;
        return true;
    }

    // Drops what is left of the data up to the zero-length sub-block.
    void SkipRest() {
        while (NextBlock()) pos_ = len_;
    }

private:
    // Loads the next sub-block; false at the zero-length one or where the
    // source ends (a short sub-block still gives the bytes it has).
    bool NextBlock() {
        if (ended_) return false;
        uint8_t n = 0;
        if (!in_.ReadU8(&n) || n == 0) {
            ended_ = true;
            return false;
        }
        len_ = in_.ReadSome(block_, n);
        pos_ = 0;
        if (len_ < n) ended_ = true;
        return len_ != 0;
    }

    CheckedReader& in_;
    uint64_t acc_ = 0;
    uint32_t bits_ = 0;
    uint8_t block_[256];
    uint32_t pos_ = 0;
    uint32_t len_ = 0;
    bool ended_ = false;
};

// The rows of the target in file order.
class GifRowWriter {
public:
    explicit GifRowWriter(const GifRowTarget& t) : t_(t) { SetRow(0); }

    bool Done() const { return done_; }
    uint32_t Left() const { return t_.width - x_; }
    uint8_t* At() const { return row_ + x_; }
    void Advance(uint32_t n) { x_ += n; }

    // After a full row: progress, then the next row. 0 or 14.
    uint32_t NextRow() {
        ++rowsDone_;
        if (uint32_t e = ReportRow(rowsDone_, t_.height)) return e;
        if (rowsDone_ >= t_.height) {
            done_ = true;
            return 0;
        }
        uint32_t r = fileRow_;
        if (!t_.interlaced) {
            ++r;
        } else {
            r += kGifPasses[pass_].step;
            while (r >= t_.height && pass_ < 3) r = kGifPasses[++pass_].first;
            if (r >= t_.height) {  // only for a height the passes do not cover
                done_ = true;
                return 0;
            }
        }
        SetRow(r);
        return 0;
    }

    // Copies bytes that may run over the end of the row. 0 or 14.
    uint32_t Put(const uint8_t* src, uint32_t n) {
        while (n && !done_) {
            const uint32_t k = n < Left() ? n : Left();
            std::memcpy(At(), src, k);
            x_ += k;
            src += k;
            n -= k;
            if (x_ == t_.width)
                if (uint32_t e = NextRow()) return e;
        }
        return 0;
    }

private:
    void SetRow(uint32_t r) {
        fileRow_ = r;
        const uint32_t stored = t_.bottomUp ? t_.height - 1 - r : r;
        row_ = t_.base + static_cast<size_t>(stored) * t_.stride;
        x_ = 0;
    }

    const GifRowTarget& t_;
    uint8_t* row_ = nullptr;
    uint32_t x_ = 0;
    uint32_t fileRow_ = 0;
    uint32_t rowsDone_ = 0;
    uint32_t pass_ = 0;
    bool done_ = false;
};

struct GifStringTable {
    uint16_t prefix[kMaxCodes];
    uint16_t length[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t first[kMaxCodes];
    uint8_t largest[kMaxCodes];
    uint8_t stack[kMaxCodes + 1];
};

}  // namespace

void SkipGifSubBlocks(CheckedReader& in) {
    GifBitReader bits(in);
    bits.SkipRest();
}

uint32_t DecodeGifImage(CheckedReader& in, const GifRowTarget& target) {
    uint8_t minSize = 0;
    if (!in.ReadU8(&minSize)) return PX_ERR_READ;
    GifBitReader bits(in);
    if (minSize < 1 || minSize >= kMaxCodeBits) {
        bits.SkipRest();
        return PX_ERR_BADGIF;
    }
    if (target.width == 0 || target.height == 0) {
        bits.SkipRest();
        return 0;
    }
    auto table = std::make_unique<GifStringTable>();
    GifStringTable& t = *table;
    const uint32_t clear = 1u << minSize;
    const uint32_t end = clear + 1;
    for (uint32_t i = 0; i < clear; ++i) {
        t.prefix[i] = 0;
        t.length[i] = 1;
        t.suffix[i] = t.first[i] = t.largest[i] = static_cast<uint8_t>(i);
    }
    const uint32_t limitIndex = target.colourLimit;
    uint32_t codeSize = minSize + 1u;
    uint32_t nextFree = clear + 2;
    uint32_t limit = 2 * clear;
    uint32_t prev = kMaxCodes;  // none: the next code is a root
    bool anyCode = false;
    bool badIndex = false;
    GifRowWriter rows(target);
    uint32_t result = 0;

    while (!rows.Done()) {
        uint32_t code;
        if (!bits.Read(codeSize, &code)) {
            if (!anyCode) return PX_ERR_READ;
            break;
        }
        if (code == clear) {
            codeSize = minSize + 1u;
            nextFree = clear + 2;
            limit = 2 * clear;
            prev = kMaxCodes;
            continue;
        }
        anyCode = true;
        if (code == end) break;
        if (prev == kMaxCodes) {
            if (code >= clear) break;  // a first code that is no root
        } else if (code > nextFree || (code == nextFree && nextFree >= kMaxCodes)) {
            break;  // damaged: not a code of the table nor the next one
        }
        if (prev != kMaxCodes && nextFree < kMaxCodes) {
            // The new entry: the previous string and the first byte of this
            // one (which for code == nextFree is the previous string's own).
            const uint8_t c = code == nextFree ? t.first[prev] : t.first[code];
            t.prefix[nextFree] = static_cast<uint16_t>(prev);
            t.suffix[nextFree] = c;
            t.length[nextFree] = static_cast<uint16_t>(t.length[prev] + 1);
            t.first[nextFree] = t.first[prev];
            t.largest[nextFree] = t.largest[prev] > c ? t.largest[prev] : c;
            if (++nextFree >= limit && limit < kMaxCodes) {
                ++codeSize;
                limit *= 2;
            }
        }
        prev = code;
        if (t.largest[code] >= limitIndex) badIndex = true;
        const uint32_t n = t.length[code];
        if (n <= rows.Left()) {
            uint8_t* p = rows.At() + n - 1;
            uint32_t c = code;
            for (uint32_t k = n; k > 1; --k) {
                *p-- = t.suffix[c];
                c = t.prefix[c];
            }
            *p = t.suffix[c];
            rows.Advance(n);
            if (rows.Left() == 0)
                if ((result = rows.NextRow())) return result;
        } else {
            uint8_t* p = t.stack + n - 1;
            uint32_t c = code;
            for (uint32_t k = n; k > 1; --k) {
                *p-- = t.suffix[c];
                c = t.prefix[c];
            }
            *p = t.suffix[c];
            if ((result = rows.Put(t.stack, n))) return result;
        }
    }
    bits.SkipRest();
    return badIndex ? PX_ERR_BADGIF : 0;
}

}  // namespace px
