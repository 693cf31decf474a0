// EXIF tag objects: one abstract tag and eleven typed classes, one per TIFF
// field type, with their values, byte swaps, texts, copy-out, clone and
// directory-entry writing; and the operations of the owning tag lists.
//
// Values inside a tag are always in host (little-endian) order; swapping
// happens when raw values are appended from a big-endian block and when a
// tag is written big-endian.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CPXEXIFData {

// TIFF field type codes.
enum : uint16_t {
    kTypeByte = 1,
    kTypeAscii = 2,
    kTypeShort = 3,
    kTypeLong = 4,
    kTypeRational = 5,
    kTypeSByte = 6,
    kTypeUndefined = 7,
    kTypeSShort = 8,
    kTypeSLong = 9,
    kTypeSRational = 10,
    kTypeFloat = 11,
    kTypeDouble = 12,
};

class CEXIFTagBase {
public:
    CEXIFTagBase() = default;
    virtual ~CEXIFTagBase() = default;

    // Appends `count` values in host order; *values points at the first.
    // The third word is not read.
    virtual void AddValues(const void* const* values, uint32_t count, uint32_t unused) = 0;
    // Appends `count` values as stored in a block (big-endian when the flag is set).
    virtual void AddRawValues(const void* values, uint32_t count, uint8_t bigEndianData) = 0;
    // Drops every value; count stays.
    virtual void ClearValues() = 0;
    // Writes the entry at base + entryPos and the values (inline or at
    // base + dataPos); returns 12 + the extra bytes. Throws PXException 17
    // when the values do not fit in blockSize.
    virtual uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t* extra,
                           uint8_t bigEndianOut) = 0;
    // Bytes the tag reserves in a value area (see each class).
    virtual uint32_t GetExtraDataSize() const = 0;
    // The values as text joined by ", ".
    virtual std::string& GetValueText(std::string& out, uint32_t decimal) const = 0;
    // A zero-filled global block with the values in host order; nothing is
    // allocated (and *out left alone) when they take no bytes.
    virtual void CopyValues(HGLOBAL* out, uint32_t* size) const = 0;
    // A new tag of the same class with equal fields and values; NULL when
    // it cannot be made.
    virtual CEXIFTagBase* Clone() const = 0;
    // Fills the 12-byte entry. Inline values: *valuePtr points at the
    // entry's value word and *extra is 0. Outside values: the value word is
    // dataPos and *extra their size (*valuePtr left as the caller set it).
    virtual void MakeIFDEntry(uint8_t entry[12], uint32_t blockSize, uint32_t dataPos, uint8_t** valuePtr,
                              uint32_t* extra, uint8_t bigEndianOut);

    // Copies every field but the values.
    void CopyFieldsFrom(const CEXIFTagBase& other) { *this = other; }

    // Number of values held (bytes for the byte classes, strings for ASCII).
    virtual uint32_t ValueCount() const = 0;

    std::string name;
    std::string typeName;
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t valueField = 0;
    int32_t entryOffset = -1;
    int32_t offsetBase = -1;
    uint8_t bigEndian = 0;
    uint8_t fromTiffDirectory = 0;
    uint8_t writeAsUndefined = 0;

protected:
    CEXIFTagBase(const CEXIFTagBase&) = default;
    CEXIFTagBase& operator=(const CEXIFTagBase&) = default;
    // Writes `bytes` of host-order values to dst, swapping when asked.
    virtual void WriteValueBytes(uint8_t* dst, uint8_t bigEndianOut) const = 0;
    // Bytes the values take when written (ASCII: each string and its zero).
    virtual uint32_t ValueBytes() const = 0;
    // The count written in the entry.
    virtual uint32_t EntryCount() const { return count; }
    // Shared body of Write for every class.
    uint32_t WriteEntry(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t* extra,
                        uint8_t bigEndianOut);
};

struct URational {
    uint32_t numerator;
    uint32_t denominator;
};
struct SRational {
    int32_t numerator;
    int32_t denominator;
};

// The ten numeric classes share one body; Traits supplies the type name,
// the default type code and the extra-size rule.
template <typename T, typename Traits>
class CEXIFTagTyped : public CEXIFTagBase {
public:
    CEXIFTagTyped() {
        typeName = Traits::kTypeName;
        type = Traits::kDefaultType;
    }
    void AddValues(const void* const* values, uint32_t n, uint32_t unused) override;
    void AddRawValues(const void* values, uint32_t n, uint8_t bigEndianData) override;
    void ClearValues() override { values_.clear(); }
    uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t* extra,
                   uint8_t bigEndianOut) override {
        return WriteEntry(base, entryPos, dataPos, blockSize, extra, bigEndianOut);
    }
    uint32_t GetExtraDataSize() const override { return Traits::ExtraSize(ValueBytes()); }
    std::string& GetValueText(std::string& out, uint32_t decimal) const override;
    void CopyValues(HGLOBAL* out, uint32_t* size) const override;
    CEXIFTagBase* Clone() const override;
    uint32_t ValueCount() const override { return static_cast<uint32_t>(values_.size()); }

    const std::vector<T>& Values() const { return values_; }

protected:
    void WriteValueBytes(uint8_t* dst, uint8_t bigEndianOut) const override;
    uint32_t ValueBytes() const override { return static_cast<uint32_t>(values_.size() * sizeof(T)); }

    std::vector<T> values_;
};

namespace detail {
// Extra size: the byte size when it is 5 or more, else 0.
struct OutsideFromFive {
    static uint32_t ExtraSize(uint32_t bytes) { return bytes >= 5 ? bytes : 0; }
};
struct U8Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "U8";
    static constexpr uint16_t kDefaultType = 6;
};
struct I8Traits {
    static constexpr const char* kTypeName = "I8";
    static constexpr uint16_t kDefaultType = 1;
    // Signed bytes reserve their full size, even when written inline.
    static uint32_t ExtraSize(uint32_t bytes) { return bytes; }
};
struct U16Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "U16";
    static constexpr uint16_t kDefaultType = 3;
};
struct I16Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "I16";
    static constexpr uint16_t kDefaultType = 8;
};
struct U32Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "U32";
    static constexpr uint16_t kDefaultType = 4;
};
struct I32Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "I32";
    static constexpr uint16_t kDefaultType = 9;
};
struct URatTraits : OutsideFromFive {
    static constexpr const char* kTypeName = "UR";
    static constexpr uint16_t kDefaultType = 5;
};
struct SRatTraits : OutsideFromFive {
    static constexpr const char* kTypeName = "SR";
    static constexpr uint16_t kDefaultType = 10;
};
struct R4Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "R4";
    static constexpr uint16_t kDefaultType = 11;
};
struct R8Traits : OutsideFromFive {
    static constexpr const char* kTypeName = "R8";
    static constexpr uint16_t kDefaultType = 12;
};
}  // namespace detail

using CEXIFTagU8 = CEXIFTagTyped<uint8_t, detail::U8Traits>;
using CEXIFTagI8 = CEXIFTagTyped<int8_t, detail::I8Traits>;
using CEXIFTagU16 = CEXIFTagTyped<uint16_t, detail::U16Traits>;
using CEXIFTagI16 = CEXIFTagTyped<int16_t, detail::I16Traits>;
using CEXIFTagU32 = CEXIFTagTyped<uint32_t, detail::U32Traits>;
using CEXIFTagI32 = CEXIFTagTyped<int32_t, detail::I32Traits>;
using CEXIFTagURat = CEXIFTagTyped<URational, detail::URatTraits>;
using CEXIFTagSRat = CEXIFTagTyped<SRational, detail::SRatTraits>;
using CEXIFTagR4 = CEXIFTagTyped<float, detail::R4Traits>;
using CEXIFTagR8 = CEXIFTagTyped<double, detail::R8Traits>;

class CEXIFTagASCII final : public CEXIFTagBase {
public:
    CEXIFTagASCII() {
        typeName = "A";
        type = kTypeAscii;
    }
    // Both append the first `n` bytes, up to their first zero, as one
    // string, and set count to n.
    void AddValues(const void* const* values, uint32_t n, uint32_t unused) override;
    void AddRawValues(const void* values, uint32_t n, uint8_t bigEndianData) override;
    void ClearValues() override { strings_.clear(); }
    uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t* extra,
                   uint8_t bigEndianOut) override {
        return WriteEntry(base, entryPos, dataPos, blockSize, extra, bigEndianOut);
    }
    // Every string with its zero, always (also when written inline).
    uint32_t GetExtraDataSize() const override { return ValueBytes(); }
    std::string& GetValueText(std::string& out, uint32_t decimal) const override;
    void CopyValues(HGLOBAL* out, uint32_t* size) const override;
    CEXIFTagBase* Clone() const override;
    uint32_t ValueCount() const override { return static_cast<uint32_t>(strings_.size()); }

    const std::vector<std::string>& Strings() const { return strings_; }

protected:
    void WriteValueBytes(uint8_t* dst, uint8_t bigEndianOut) const override;
    uint32_t ValueBytes() const override;
    // A stored count larger than the bytes written (a text padded with zero
    // bytes in the file it came from) would send readers of the written
    // entry past its values; the entry then carries the bytes written.
    uint32_t EntryCount() const override;

private:
    void AppendText(const uint8_t* bytes, uint32_t n);

    std::vector<std::string> strings_;
};

// A new tag of the class that holds values of a TIFF type (1..12), with its
// type set; NULL for other types or when it cannot be made. UNDEFINED gives
// a byte tag.
CEXIFTagBase* MakeTagForType(uint16_t type);

// Bytes of one element of a TIFF type (ASCII and the byte types 1); 0 for
// unknown types.
uint32_t ElementSize(uint16_t type);

}  // namespace CPXEXIFData

// An owning, ordered list of tags.
class EXIFTagList {
public:
    EXIFTagList() = default;
    EXIFTagList(const EXIFTagList&) = delete;
    EXIFTagList& operator=(const EXIFTagList&) = delete;
    ~EXIFTagList() { Clear(); }

    void Add(CPXEXIFData::CEXIFTagBase* tag) { tags_.push_back(tag); }
    void Clear();
    size_t Size() const { return tags_.size(); }
    bool Empty() const { return tags_.empty(); }
    CPXEXIFData::CEXIFTagBase* operator[](size_t i) const { return tags_[i]; }
    std::vector<CPXEXIFData::CEXIFTagBase*>& Items() { return tags_; }
    const std::vector<CPXEXIFData::CEXIFTagBase*>& Items() const { return tags_; }

private:
    std::vector<CPXEXIFData::CEXIFTagBase*> tags_;
};

CPXEXIFData::CEXIFTagBase* FindTag(const EXIFTagList& list, uint16_t tag);
bool HasTag(const EXIFTagList& list, uint16_t tag);
// Deletes the first tag of the same number, then appends (the list owns it).
void AddOrReplaceTag(EXIFTagList& list, CPXEXIFData::CEXIFTagBase* tag);
void RemoveTag(EXIFTagList& list, uint16_t tag);
void ClearTagList(EXIFTagList& list);
// Clears the destination and appends a clone of every source tag; false
// when a clone could not be made (the clones made so far stay).
bool CopyTagList(EXIFTagList& destination, const EXIFTagList& source);
uint64_t ExtraDataSize(const EXIFTagList& list);
uint64_t EntryBytes(const EXIFTagList& list);
bool GetTagValueText(const EXIFTagList& list, uint16_t tag, std::string& out, uint32_t decimal);
bool GetTagValues(const EXIFTagList& list, uint16_t tag, uint32_t* type, HGLOBAL* values, uint32_t* size);
// Writes the directory (count and entries) at base + *entryPos and the
// values from base + *dataPos; advances both. Throws PXException 17 when a
// value does not fit.
bool WriteIFD(EXIFTagList& list, uint8_t* base, uint32_t* entryPos, uint32_t* dataPos, uint32_t blockSize,
              uint8_t bigEndian);
// "0x" and the tag in upper-case hexadecimal, at least four digits.
std::string FormatTagId(uint32_t tag);
// One line per tag; flags 0x100 the short form, 0x200 adds the type code.
std::string& TagListText(const EXIFTagList& list, std::string& out, uint32_t flags, uint32_t decimal);
