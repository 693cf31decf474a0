// The Group 4 decoder: a bit window over the source read in blocks, the
// three code trees walked through their lookup tables, and two lines of
// changing elements (32-bit positions, so any width decodes).
#include "formats/cals/g4_decoder.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"

namespace px {

namespace {

constexpr uint32_t kInputBlock = 64 * 1024;

// Bits of the source, most significant bit of each byte first. The window
// holds `avail` real bits at its top; below them it is zero.
class BitInput {
public:
    explicit BitInput(CPXIO& io) : io_(io), buffer_(kInputBlock) {}

    void Refill() {
        if (end_ - pos_ >= 8) {
            // Whole bytes of the next eight at once.
            uint64_t next = 0;
            for (int i = 0; i < 8; ++i) next = (next << 8) | buffer_[pos_ + static_cast<uint32_t>(i)];
            const uint32_t take = (64 - avail_) >> 3;
            window_ |= next >> avail_;
            avail_ += 8 * take;
            pos_ += take;
            if (avail_ < 64) window_ &= ~uint64_t{0} << (64 - avail_);
            return;
        }
        RefillSlow();
    }

    uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(window_ >> (64 - n)); }
    uint32_t Avail() const { return avail_; }
    void Consume(uint32_t n) {
        window_ <<= n;
        avail_ -= n;
    }

    // The leaf reached through the tree, false for a code in no tree or data
    // that ends inside the code.
    bool ReadCode(const G4CodeTree& tree, uint32_t* kind, int32_t* value) {
        if (avail_ < 32) Refill();
        const G4CodeTree::Entry e = tree.Lookup(Peek(tree.LookupBits()));
        if (e.length == 0 || e.length > avail_) return false;
        Consume(e.length);
        if (e.kind == kG4Inner) return WalkTree(tree, e.value, kind, value);
        *kind = e.kind;
        *value = e.value;
        return true;
    }

private:
    void RefillSlow() {
        while (avail_ <= 56) {
            if (pos_ == end_) {
                if (eof_) return;
                end_ = io_.Read(buffer_.data(), kInputBlock);
                pos_ = 0;
                if (end_ == 0) {
                    eof_ = true;
                    return;
                }
                if (end_ >= 8) {
                    Refill();
                    return;
                }
            }
            window_ |= static_cast<uint64_t>(buffer_[pos_++]) << (56 - avail_);
            avail_ += 8;
        }
    }

    // Past the table: bit by bit from node `at`.
    bool WalkTree(const G4CodeTree& tree, int32_t at, uint32_t* kind, int32_t* value) {
        for (;;) {
            if (avail_ == 0) Refill();
            if (avail_ == 0) return false;
            const int bit = static_cast<int>(window_ >> 63);
            Consume(1);
            at = tree.Node(at).child[bit];
            if (at < 0) return false;
            const G4CodeNode& n = tree.Node(at);
            if (n.kind != kG4Inner) {
                *kind = n.kind;
                *value = n.value;
                return true;
            }
        }
    }

    CPXIO& io_;
    std::vector<uint8_t> buffer_;
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
    bool eof_ = false;
    uint64_t window_ = 0;
    uint32_t avail_ = 0;
};

// Clears bits [x0, x1) of a row (black pixels).
void ClearBits(uint8_t* row, uint32_t x0, uint32_t x1) {
    if (x0 >= x1) return;
    uint32_t first = x0 >> 3;
    const uint32_t last = (x1 - 1) >> 3;
    const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (x0 & 7));               // bits from x0 on
    const uint8_t tailMask = static_cast<uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));  // bits up to x1 - 1
    if (first == last) {
        row[first] &= static_cast<uint8_t>(~(headMask & tailMask));
        return;
    }
    row[first] &= static_cast<uint8_t>(~headMask);
    ++first;
    if (last > first) std::memset(row + first, 0, last - first);
    row[last] &= static_cast<uint8_t>(~tailMask);
}

// One run of the given colour: make-up codes then a terminating code. False
// for damaged data or a run that passes `room`.
bool ReadRun(BitInput& in, const G4CodeTree& tree, uint64_t room, uint64_t* run) {
    uint64_t total = 0;
    for (;;) {
        uint32_t kind = 0;
        int32_t value = 0;
        if (!in.ReadCode(tree, &kind, &value)) return false;
        total += static_cast<uint32_t>(value);
        if (total > room) return false;
        if (kind == kG4Terminating) break;
        if (kind != kG4MakeUp) return false;
    }
    *run = total;
    return true;
}

// Records a change of colour at p on the coding line; a second change at
// the same place undoes the first.
inline void AddChange(uint32_t* line, uint32_t* count, uint32_t p) {
    if (*count > 0 && line[*count - 1] == p)
        --*count;
    else
        line[(*count)++] = p;
}

}  // namespace

uint32_t DecodeG4(CPXIO& source, const G4CodeTrees& trees, const G4Raster& raster) {
    const uint32_t width = raster.width;
    std::vector<uint32_t> refLine, codingLine;
    try {
        refLine.assign(static_cast<size_t>(width) + 3, width);
        codingLine.assign(static_cast<size_t>(width) + 3, width);
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }
    uint32_t* ref = refLine.data();
    uint32_t* cur = codingLine.data();
    BitInput in(source);

    for (uint32_t y = 0; y < raster.height; ++y) {
        uint8_t* row = raster.rows + static_cast<size_t>(y) * raster.rowBytes;
        int64_t a0 = -1;   // -1: the imaginary element before the row
        uint32_t colour = 0;  // 0 white, 1 black
        uint32_t bi = 0;   // first reference element right of a0
        uint32_t changes = 0;
        while (a0 < static_cast<int64_t>(width)) {
            while (static_cast<int64_t>(ref[bi]) <= a0) ++bi;
            const uint32_t b1i = bi + ((bi & 1) != colour ? 1 : 0);
            const uint32_t b1 = ref[b1i];
            const uint32_t b2 = ref[b1i + 1];
            const uint32_t start = a0 < 0 ? 0 : static_cast<uint32_t>(a0);
            uint32_t kind = 0;
            int32_t value = 0;
            if (!in.ReadCode(trees.mode, &kind, &value)) return PX_ERR_CALSHEADER;
            if (kind == kG4Vertical) {
                const int64_t a1 = static_cast<int64_t>(b1) + value;
                if (a1 < start || a1 > width) return PX_ERR_CALSHEADER;
                if (colour) ClearBits(row, start, static_cast<uint32_t>(a1));
                if (a1 < width) AddChange(cur, &changes, static_cast<uint32_t>(a1));
                a0 = a1;
                colour ^= 1;
            } else if (kind == kG4Horizontal) {
                uint64_t run1 = 0, run2 = 0;
                const uint64_t room = width - start;
                if (!ReadRun(in, colour ? trees.black : trees.white, room, &run1)) return PX_ERR_CALSHEADER;
                if (!ReadRun(in, colour ? trees.white : trees.black, room - run1, &run2)) return PX_ERR_CALSHEADER;
                const uint32_t a1 = start + static_cast<uint32_t>(run1);
                const uint32_t a2 = a1 + static_cast<uint32_t>(run2);
                ClearBits(row, colour ? start : a1, colour ? a1 : a2);
                if (a1 < width) AddChange(cur, &changes, a1);
                if (a2 < width) AddChange(cur, &changes, a2);
                a0 = a2;
            } else if (kind == kG4Pass) {
                if (colour) ClearBits(row, start, b2);
                a0 = b2;
            } else if (kind == kG4EndOfBlock) {
                return 0;
            } else {
                return PX_ERR_CALSHEADER;
            }
        }
        cur[changes] = cur[changes + 1] = cur[changes + 2] = width;
        std::swap(ref, cur);
        if (const uint32_t e = ReportProgress(y, raster.height)) return e;
    }
    return 0;
}

}  // namespace px
