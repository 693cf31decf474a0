// The residual decoder of the Photo CD reader.
#include "formats/pcd/pcd_residuals.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/errors.h"

namespace px {

namespace {

constexpr uint32_t kBlockBytes = 2048;
constexpr uint32_t kSyncMask = 0xFFFFFF00u;
constexpr uint32_t kSyncBits = 0xFFFFFE00u;  // 23 ones and a zero
constexpr uint32_t kNearSync = 0x00FFF000u;  // twelve ones in bits 12-23

// A 32-bit window over the source, most significant bit first, kept above
// 24 valid bits; once the source gives no more bytes it is marked ended.
class PcdBits {
public:
    explicit PcdBits(CPXIO& io) : io_(io) { Fill(); }

    uint32_t Window() const { return sum_; }
    bool Ended() const { return ended_; }

    void Skip(uint32_t n) {
        sum_ <<= n;
        bits_ -= static_cast<int32_t>(n);
        Fill();
    }

private:
    void Fill() {
        while (bits_ <= 24) {
            if (pos_ == end_) {
                end_ = ended_ ? 0 : io_.Read(block_, kBlockBytes);
                pos_ = 0;
                if (end_ == 0) {
                    ended_ = true;
                    return;
                }
            }
            sum_ |= static_cast<uint32_t>(block_[pos_++]) << (24 - bits_);
            bits_ += 8;
        }
    }

    CPXIO& io_;
    uint8_t block_[kBlockBytes];
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
    uint32_t sum_ = 0;
    int32_t bits_ = 0;
    bool ended_ = false;
};

// A table flattened for the next 16 bits of the window: the first entry (in
// file order) whose code matches, as length << 8 | value, 0 for none.
struct PcdTable {
    std::vector<uint16_t> lookup;
};

uint32_t ReadTable(PcdBits& in, PcdTable& table) {
    struct Entry {
        uint32_t length;
        uint32_t code;
        uint8_t value;
    };
    const uint32_t count = (in.Window() >> 24) + 1;
    in.Skip(8);
    Entry entries[256];
    for (uint32_t i = 0; i < count && !in.Ended(); ++i) {
        Entry& e = entries[i];
        e.length = (in.Window() >> 24) + 1;
        in.Skip(8);
        e.code = in.Window() >> 16;
        in.Skip(16);
        e.value = static_cast<uint8_t>(in.Window() >> 24);
        in.Skip(8);
        if (e.length > 16) return PX_ERR_NOTPCD;
    }
    if (in.Ended()) return 0;
    try {
        table.lookup.assign(65536, 0);
    } catch (const std::bad_alloc&) {
        return PX_ERR_OUTOFMEMORY;
    }
    // Later entries first, so that the first matching entry wins.
    for (uint32_t i = count; i-- > 0;) {
        const Entry& e = entries[i];
        const uint32_t mask = (0xFFFFu << (16 - e.length)) & 0xFFFFu;
        const uint32_t first = e.code & mask;
        const uint32_t last = first | (~mask & 0xFFFFu);
        const uint16_t packed = static_cast<uint16_t>((e.length << 8) | e.value);
        std::fill(table.lookup.begin() + first, table.lookup.begin() + last + 1, packed);
    }
    return 0;
}

// Moves to the next sync pattern: a byte at a time until twelve ones show,
// then a bit at a time until the window starts with the pattern.
void SeekSync(PcdBits& in) {
    while (!in.Ended() && (in.Window() & kNearSync) != kNearSync) in.Skip(8);
    while (!in.Ended() && (in.Window() & kSyncMask) != kSyncBits) in.Skip(1);
}

}  // namespace

uint32_t DecodePcdResiduals(CPXIO& source, const PcdResidualTarget& target, bool* sourceEnded) {
    *sourceEnded = false;
    std::unique_ptr<PcdBits> holder(new (std::nothrow) PcdBits(source));
    if (!holder) return PX_ERR_OUTOFMEMORY;
    PcdBits& in = *holder;
    PcdTable tables[3];
    const uint32_t tableCount = std::min<uint32_t>(target.tableCount, 3);
    auto ended = [&]() {
        *sourceEnded = true;
        return 0u;
    };
    for (uint32_t t = 0; t < tableCount; ++t) {
        if (in.Ended()) return ended();
        if (const uint32_t e = ReadTable(in, tables[t])) return e;
    }
    in.Skip(16);
    in.Skip(16);
    SeekSync(in);
    while (!in.Ended()) {
        // A row header at the sync.
        in.Skip(16);
        const uint32_t row = (in.Window() >> 9) & 0x1FFF;
        if (row == target.stopRow) return 0;
        in.Skip(8);
        in.Skip(16);
        if (in.Ended()) break;
        const uint32_t plane = in.Window() >> 30;
        if (plane == 1 || row > target.stopRow) return PX_ERR_NOTPCD;
        const uint32_t tableIndex = plane == 0 ? 0 : plane - 1;
        if (tableIndex >= tableCount) return PX_ERR_NOTPCD;
        uint8_t* dest = nullptr;
        uint32_t width = target.rowWidth;
        if (plane == 0) {
            dest = target.luma + static_cast<size_t>(row) * target.stride;
        } else {
            dest = (plane == 2 ? target.c1 : target.c2) + static_cast<size_t>(row / 2) * target.stride;
            width = target.rowWidth / 2;
        }
        const uint16_t* lookup = tables[tableIndex].lookup.data();
        // The row's codes until the next sync; codes past its width are dropped.
        uint32_t x = 0;
        while (!in.Ended()) {
            const uint32_t w = in.Window();
            if ((w & kSyncMask) == kSyncBits) break;
            const uint32_t packed = lookup[w >> 16];
            if (packed == 0) {
                SeekSync(in);  // damaged row: go on at the next one
                break;
            }
            if (x < width) {
                const int32_t v = dest[x] + static_cast<int8_t>(packed & 0xFF);
                dest[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
            ++x;
            in.Skip(packed >> 8);
        }
    }
    return ended();
}

}  // namespace px
