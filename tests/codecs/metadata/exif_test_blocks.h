// Test helper: builds EXIF blocks (and bare TIFF structures) entry by entry
// in either byte order, so that parser tests can place every value where
// they want it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace exiftest {

// One directory entry: values as host-order elements of `unit` bytes each
// (rationals: two 4-byte halves, each swapped on its own).
struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;  // host order
    uint32_t unit = 1;          // bytes swapped together for big-endian
    bool rawValueWord = false;  // value word given as `valueWord`, no data written
    uint32_t valueWord = 0;
};

template <typename T>
Entry Numbers(uint16_t tag, uint16_t type, const std::vector<T>& values, uint32_t unit = sizeof(T)) {
    Entry e;
    e.tag = tag;
    e.type = type;
    e.count = static_cast<uint32_t>(values.size() * sizeof(T) / (type == 5 || type == 10 ? 8 : sizeof(T)));
    e.data.resize(values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(e.data.data(), values.data(), e.data.size());
    e.unit = unit;
    return e;
}

inline Entry U16(uint16_t tag, std::vector<uint16_t> v) { return Numbers(tag, 3, v); }
inline Entry U32(uint16_t tag, std::vector<uint32_t> v) { return Numbers(tag, 4, v); }
inline Entry Rational(uint16_t tag, std::vector<uint32_t> halves) {
    Entry e = Numbers(tag, 5, halves, 4);
    e.count = static_cast<uint32_t>(halves.size() / 2);
    return e;
}
inline Entry Bytes(uint16_t tag, uint16_t type, const std::string& bytes) {
    Entry e;
    e.tag = tag;
    e.type = type;
    e.count = static_cast<uint32_t>(bytes.size());
    e.data.assign(bytes.begin(), bytes.end());
    return e;
}
// ASCII with its terminating zero.
inline Entry Ascii(uint16_t tag, const std::string& text) { return Bytes(tag, 2, text + std::string(1, '\0')); }
// An entry whose count and value word are given as they are.
inline Entry Raw(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueWord) {
    Entry e;
    e.tag = tag;
    e.type = type;
    e.count = count;
    e.rawValueWord = true;
    e.valueWord = valueWord;
    return e;
}

class Builder {
public:
    // A TIFF header with IFD0 at offset 8 (patched by the first AddDir).
    explicit Builder(bool bigEndian) : be_(bigEndian) {
        tiff_.resize(8, 0);
        tiff_[0] = tiff_[1] = be_ ? 'M' : 'I';
        Put16(2, 42);
        Put32(4, 8);
    }

    bool BigEndian() const { return be_; }

    // Appends a directory with its value area; returns its offset.
    uint32_t AddDir(const std::vector<Entry>& entries, uint32_t next = 0) {
        const uint32_t at = Size();
        tiff_.resize(at + 2 + 12 * entries.size() + 4, 0);
        Put16(at, static_cast<uint16_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            uint32_t p = static_cast<uint32_t>(at + 2 + 12 * i);
            Put16(p, e.tag);
            Put16(p + 2, e.type);
            Put32(p + 4, e.count);
            if (e.rawValueWord) {
                Put32(p + 8, e.valueWord);
                continue;
            }
            std::vector<uint8_t> bytes = Ordered(e);
            if (bytes.size() <= 4) {
                std::memcpy(&tiff_[p + 8], bytes.data(), bytes.size());
            } else {
                uint32_t where = Size();
                tiff_.insert(tiff_.end(), bytes.begin(), bytes.end());
                if (tiff_.size() % 2) tiff_.push_back(0);
                Put32(p + 8, where);
            }
        }
        Put32(static_cast<uint32_t>(at + 2 + 12 * entries.size()), next);
        if (!haveIfd0_) {
            Put32(4, at);
            haveIfd0_ = true;
        }
        return at;
    }

    // Appends bytes; returns their offset.
    uint32_t AddBytes(const std::string& bytes) {
        uint32_t at = Size();
        tiff_.insert(tiff_.end(), bytes.begin(), bytes.end());
        return at;
    }

    // Patches entry i of the directory at `dir` to hold the value word v.
    void SetValueWord(uint32_t dir, size_t i, uint32_t v) { Put32(static_cast<uint32_t>(dir + 2 + 12 * i + 8), v); }
    void SetNextOf(uint32_t dir, uint32_t next) {
        uint16_t n = Get16(dir);
        Put32(dir + 2 + 12u * n, next);
    }
    void Put16(uint32_t at, uint16_t v) {
        tiff_[at] = static_cast<uint8_t>(be_ ? v >> 8 : v);
        tiff_[at + 1] = static_cast<uint8_t>(be_ ? v : v >> 8);
    }
    void Put32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) tiff_[at + i] = static_cast<uint8_t>(v >> (be_ ? 24 - 8 * i : 8 * i));
    }
    uint16_t Get16(uint32_t at) const {
        return be_ ? static_cast<uint16_t>(tiff_[at] << 8 | tiff_[at + 1])
                   : static_cast<uint16_t>(tiff_[at] | tiff_[at + 1] << 8);
    }

    uint32_t Size() const { return static_cast<uint32_t>(tiff_.size()); }
    std::vector<uint8_t>& Tiff() { return tiff_; }

    // The EXIF block: FF E1, the segment length, "Exif", 0, 0, the TIFF structure.
    std::vector<uint8_t> Block() const {
        std::vector<uint8_t> b(10 + tiff_.size(), 0);
        const uint8_t head[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
        std::memcpy(b.data(), head, 10);
        if (!tiff_.empty()) std::memcpy(b.data() + 10, tiff_.data(), tiff_.size());
        size_t len = b.size() - 2;
        b[2] = static_cast<uint8_t>(len >> 8);
        b[3] = static_cast<uint8_t>(len);
        return b;
    }

private:
    std::vector<uint8_t> Ordered(const Entry& e) const {
        std::vector<uint8_t> bytes = e.data;
        if (be_ && e.unit > 1) {
            for (size_t i = 0; i + e.unit <= bytes.size(); i += e.unit) {
                for (size_t a = i, b = i + e.unit - 1; a < b; ++a, --b) std::swap(bytes[a], bytes[b]);
            }
        }
        return bytes;
    }

    bool be_;
    bool haveIfd0_ = false;
    std::vector<uint8_t> tiff_;
};

}  // namespace exiftest
