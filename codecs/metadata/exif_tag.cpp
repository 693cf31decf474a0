// EXIF tag objects and tag lists.
#include "codecs/metadata/exif_tag.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "codecs/metadata/exif_bytes.h"
#include "core/errors.h"

namespace CPXEXIFData {

namespace {

// Reverses the bytes of every `unit`-byte piece of n bytes in place.
void SwapUnits(uint8_t* p, size_t n, size_t unit) {
    // Single bytes have no order to reverse, and the test also keeps a zero unit from looping
    // forever.
    if (unit < 2) return;
    // Only whole units are swapped. With n 4 and unit 2, bytes 12 34 56 78 become 34 12 78 56.
    for (size_t i = 0; i + unit <= n; i += unit) {
        for (size_t a = i, b = i + unit - 1; a < b; ++a, --b) {
            uint8_t t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
    }
}

// Size of the pieces that a big-endian swap reverses (rationals swap each
// 32-bit half).
template <typename T>
constexpr size_t SwapUnit() {
    // A rational is two separate 32-bit numbers. Reversing all 8 bytes at once would also exchange
    // numerator and denominator.
    if constexpr (std::is_same_v<T, URational> || std::is_same_v<T, SRational>) {
        return 4;
    } else {
        return sizeof(T);
    }
}

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends one formatted value through a fixed buffer, so no allocation is needed beyond the
// string's own growth.
void AppendFormat(std::string& out, const char* format, ...) {
    char buf[64];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored. A huge double
    // printed with %.5f can exceed the buffer, so at most 63 characters are appended.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// Bytes always show two hexadecimal digits: 10 gives x0a and 255 gives xff. GetValueText picks
// among these overloads by element type, so a new value type needs one too.
void AppendValue(std::string& out, uint8_t v, uint32_t) { AppendFormat(out, v < 16 ? "x0%x" : "x%x", v); }
void AppendValue(std::string& out, int8_t v, uint32_t) { AppendFormat(out, "%d", v); }
void AppendValue(std::string& out, uint16_t v, uint32_t) { AppendFormat(out, "%d", v); }
void AppendValue(std::string& out, int16_t v, uint32_t) { AppendFormat(out, "%d", v); }
void AppendValue(std::string& out, uint32_t v, uint32_t) { AppendFormat(out, "%" PRIu32, v); }
void AppendValue(std::string& out, int32_t v, uint32_t) { AppendFormat(out, "%" PRId32, v); }
void AppendValue(std::string& out, float v, uint32_t) { AppendFormat(out, "%.5f", static_cast<double>(v)); }
void AppendValue(std::string& out, double v, uint32_t) { AppendFormat(out, "%.5f", v); }
// Without decimal, 1 over 3 prints as 1/3; with it, as 0.33333. A zero denominator prints 0.0 in
// decimal form, which avoids inf or nan in the text.
void AppendValue(std::string& out, URational v, uint32_t decimal) {
    if (!decimal) {
        AppendFormat(out, "%" PRIu32 "/%" PRIu32, v.numerator, v.denominator);
    } else if (v.denominator == 0) {
        out += "0.0";
    } else {
        AppendFormat(out, "%.5f", static_cast<double>(v.numerator) / static_cast<double>(v.denominator));
    }
}
void AppendValue(std::string& out, SRational v, uint32_t decimal) {
    if (!decimal) {
        AppendFormat(out, "%" PRId32 "/%" PRId32, v.numerator, v.denominator);
    } else if (v.denominator == 0) {
        out += "0.0";
    } else {
        AppendFormat(out, "%.5f", static_cast<double>(v.numerator) / static_cast<double>(v.denominator));
    }
}

// Null means the allocation failed; nothing is copied then.
HGLOBAL CopyToGlobal(const void* bytes, uint32_t n) {
    HGLOBAL h = px::AllocGlobalZeroed(n);
    if (h) std::memcpy(h, bytes, n);
    return h;
}

}  // namespace

void CEXIFTagBase::MakeIFDEntry(uint8_t entry[12], uint32_t blockSize, uint32_t dataPos, uint8_t** valuePtr,
                                uint32_t* extra, uint8_t bigEndianOut) {
    const bool be = bigEndianOut != 0;
    px::PutU16(entry, tag, be);
    // The override affects only the type code in the entry. The value bytes and the tag's own type
    // field stay as they are.
    px::PutU16(entry + 2, writeAsUndefined ? static_cast<uint16_t>(kTypeUndefined) : type, be);
    px::PutU32(entry + 4, EntryCount(), be);
    uint32_t e = GetExtraDataSize();
    // An entry has a 4-byte value word, so up to 4 bytes are stored in it and 5 or more go to the
    // data area. Three 16-bit values take 6 bytes and go outside; two fit inline. The word is
    // zeroed first, so unused bytes are defined.
    if (e < 5) {
        std::memset(entry + 8, 0, 4);
        *valuePtr = entry + 8;
        *extra = 0;
        return;
    }
    if (e > blockSize) throw PXException("Tag data size greater than allocated buffer", PX_ERR_UNSUPPORTED);
    // The offset written is relative to base, the same origin WriteEntry uses for the data
    // pointer.
    px::PutU32(entry + 8, dataPos, be);
    *extra = e;
}

// Builds the entry in a local buffer, checks both target ranges, then writes the values and the
// entry. Both checks come before the first write to base, so a tag that does not fit leaves the
// block unchanged.
uint32_t CEXIFTagBase::WriteEntry(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize,
                                  uint32_t* extra, uint8_t bigEndianOut) {
    uint8_t entry[12] = {};
    uint8_t* valuePtr = base + dataPos;
    uint32_t e = 0;
    MakeIFDEntry(entry, blockSize, dataPos, &valuePtr, &e, bigEndianOut);
    // The sum is made in 64 bits so that it cannot wrap. With dataPos 100 and 8 extra bytes, a
    // block of 108 just fits and one of 107 throws. Inline values skip this test because they
    // don't use dataPos.
    if (e != 0 && static_cast<uint64_t>(dataPos) + e > blockSize) {
        throw PXException("Out of bounds in EXIF tag write", PX_ERR_UNSUPPORTED);
    }
    if (static_cast<uint64_t>(entryPos) + 12 > blockSize) {
        throw PXException("Out of bounds in EXIF tag write", PX_ERR_UNSUPPORTED);
    }
    // This must precede the copy below: for inline values valuePtr points into the local entry,
    // and copying first would write an empty value word.
    WriteValueBytes(valuePtr, bigEndianOut);
    std::memcpy(base + entryPos, entry, 12);
    *extra = e;
    return 12 + e;
}

// ---- typed classes ----

template <typename T, typename Traits>
void CEXIFTagTyped<T, Traits>::AddValues(const void* const* values, uint32_t n, uint32_t) {
    if (n != 0 && values && *values) {
        const T* src = static_cast<const T*>(*values);
        try {
            // Reserving first makes the only allocation happen before anything is added, so a
            // failure leaves the vector as it was.
            values_.reserve(values_.size() + n);
            values_.insert(values_.end(), src, src + n);
        } catch (const std::bad_alloc&) {
            return;  // the tag keeps its old values and count
        } catch (const std::length_error&) {
            return;
        }
    }
    count = static_cast<uint32_t>(values_.size());
}

template <typename T, typename Traits>
void CEXIFTagTyped<T, Traits>::AddRawValues(const void* values, uint32_t n, uint8_t bigEndianData) {
    if (n != 0 && values) {
        size_t old = values_.size();
        try {
            values_.resize(old + n);
        } catch (...) {
            return;
        }
        uint8_t* dst = reinterpret_cast<uint8_t*>(values_.data() + old);
        std::memcpy(dst, values, static_cast<size_t>(n) * sizeof(T));
        // Only the part just appended is swapped; earlier values are already in host order and
        // would be corrupted by another swap.
        if (bigEndianData) SwapUnits(dst, static_cast<size_t>(n) * sizeof(T), SwapUnit<T>());
    }
    count = static_cast<uint32_t>(values_.size());
}

template <typename T, typename Traits>
std::string& CEXIFTagTyped<T, Traits>::GetValueText(std::string& out, uint32_t decimal) const {
    out.clear();
    for (size_t i = 0; i < values_.size(); ++i) {
        if (i) out += ", ";
        AppendValue(out, values_[i], decimal);
    }
    return out;
}

template <typename T, typename Traits>
void CEXIFTagTyped<T, Traits>::CopyValues(HGLOBAL* out, uint32_t* size) const {
    uint32_t bytes = ValueBytes();
    *size = bytes;
    if (bytes == 0) return;
    *out = CopyToGlobal(values_.data(), bytes);
}

template <typename T, typename Traits>
CEXIFTagBase* CEXIFTagTyped<T, Traits>::Clone() const {
    auto* copy = new (std::nothrow) CEXIFTagTyped;
    if (!copy) return nullptr;
    try {
        copy->CopyFieldsFrom(*this);
        copy->values_ = values_;
    } catch (...) {
        delete copy;
        return nullptr;
    }
    return copy;
}

template <typename T, typename Traits>
void CEXIFTagTyped<T, Traits>::WriteValueBytes(uint8_t* dst, uint8_t bigEndianOut) const {
    size_t bytes = ValueBytes();
    // An empty vector may have a null data pointer, so memcpy is not reached.
    if (bytes == 0) return;
    std::memcpy(dst, values_.data(), bytes);
    // The swap is done in the destination, which keeps the tag's values in host order for later
    // reads or writes.
    if (bigEndianOut) SwapUnits(dst, bytes, SwapUnit<T>());
}

// The template bodies live in this source file, so other files can link only against the classes
// instantiated here. A new alias in the header needs a matching line.
template class CEXIFTagTyped<uint8_t, detail::U8Traits>;
template class CEXIFTagTyped<int8_t, detail::I8Traits>;
template class CEXIFTagTyped<uint16_t, detail::U16Traits>;
template class CEXIFTagTyped<int16_t, detail::I16Traits>;
template class CEXIFTagTyped<uint32_t, detail::U32Traits>;
template class CEXIFTagTyped<int32_t, detail::I32Traits>;
template class CEXIFTagTyped<URational, detail::URatTraits>;
template class CEXIFTagTyped<SRational, detail::SRatTraits>;
template class CEXIFTagTyped<float, detail::R4Traits>;
template class CEXIFTagTyped<double, detail::R8Traits>;

// ---- ASCII ----

void CEXIFTagASCII::AppendText(const uint8_t* bytes, uint32_t n) {
    // Unlike the numeric classes, count is replaced with n instead of being summed, and it is set
    // even when there are no bytes to read.
    count = n;
    if (!bytes) return;
    try {
        // Text ends at the first zero or after n bytes. Canon followed by three zeros has n 8: the
        // string holds 5 characters while count stays 8.
        const void* zero = std::memchr(bytes, 0, n);
        size_t len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : n;
        strings_.emplace_back(reinterpret_cast<const char*>(bytes), len);
    } catch (...) {
        // appends nothing; the count stays set
    }
}

void CEXIFTagASCII::AddValues(const void* const* values, uint32_t n, uint32_t) {
    AppendText(values ? static_cast<const uint8_t*>(*values) : nullptr, n);
}

void CEXIFTagASCII::AddRawValues(const void* values, uint32_t n, uint8_t) {
    AppendText(static_cast<const uint8_t*>(values), n);
}

std::string& CEXIFTagASCII::GetValueText(std::string& out, uint32_t) const {
    out.clear();
    for (size_t i = 0; i < strings_.size(); ++i) {
        if (i) out += ", ";
        out += strings_[i];
    }
    return out;
}

uint32_t CEXIFTagASCII::ValueBytes() const {
    // Each string adds its length and one zero byte, so ab and c take 3 + 2 = 5 bytes. The sum
    // runs in 64 bits and is capped at the largest 32-bit value instead of wrapping to a small
    // size.
    uint64_t total = 0;
    for (const std::string& s : strings_) total += s.size() + 1;
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

uint32_t CEXIFTagASCII::EntryCount() const {
    uint32_t bytes = ValueBytes();
    // For a stored count of 8 and the text Canon, 6 bytes are written and the entry says 6.
    return count > bytes ? bytes : count;
}

void CEXIFTagASCII::CopyValues(HGLOBAL* out, uint32_t* size) const {
    uint32_t bytes = ValueBytes();
    *size = bytes;
    if (bytes == 0) return;
    HGLOBAL h = px::AllocGlobalZeroed(bytes);
    *out = h;
    if (!h) return;
    // The block holds the strings one after another, each with its closing zero, so several texts
    // can be told apart.
    WriteValueBytes(static_cast<uint8_t*>(h), 0);
}

CEXIFTagBase* CEXIFTagASCII::Clone() const {
    CEXIFTagASCII* copy = new (std::nothrow) CEXIFTagASCII;
    if (!copy) return nullptr;
    try {
        copy->CopyFieldsFrom(*this);
        copy->strings_ = strings_;
    } catch (...) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// The destination must have room for ValueBytes() bytes; nothing is checked here. Text has no byte
// order, so the flag is ignored.
void CEXIFTagASCII::WriteValueBytes(uint8_t* dst, uint8_t) const {
    for (const std::string& s : strings_) {
        std::memcpy(dst, s.data(), s.size());
        dst[s.size()] = 0;
        dst += s.size() + 1;
    }
}

// ---- factory ----

CEXIFTagBase* MakeTagForType(uint16_t t) {
    CEXIFTagBase* tag = nullptr;
    switch (t) {
        case kTypeByte:
        case kTypeUndefined: tag = new (std::nothrow) CEXIFTagU8; break;
        case kTypeAscii: tag = new (std::nothrow) CEXIFTagASCII; break;
        case kTypeShort: tag = new (std::nothrow) CEXIFTagU16; break;
        case kTypeLong: tag = new (std::nothrow) CEXIFTagU32; break;
        case kTypeRational: tag = new (std::nothrow) CEXIFTagURat; break;
        case kTypeSByte: tag = new (std::nothrow) CEXIFTagI8; break;
        case kTypeSShort: tag = new (std::nothrow) CEXIFTagI16; break;
        case kTypeSLong: tag = new (std::nothrow) CEXIFTagI32; break;
        case kTypeSRational: tag = new (std::nothrow) CEXIFTagSRat; break;
        case kTypeFloat: tag = new (std::nothrow) CEXIFTagR4; break;
        case kTypeDouble: tag = new (std::nothrow) CEXIFTagR8; break;
        default: return nullptr;
    }
    // Types 1 and 7 share one class, and its constructor sets a default code. Storing t afterwards
    // keeps the difference, so the tag is written back with the type it was read with.
    if (tag) tag->type = t;
    return tag;
}

uint32_t ElementSize(uint16_t t) {
    switch (t) {
        case kTypeByte:
        case kTypeAscii:
        case kTypeSByte:
        case kTypeUndefined: return 1;
        case kTypeShort:
        case kTypeSShort: return 2;
        case kTypeLong:
        case kTypeSLong:
        case kTypeFloat: return 4;
        case kTypeRational:
        case kTypeSRational:
        case kTypeDouble: return 8;
        default: return 0;
    }
}

}  // namespace CPXEXIFData

// ---- lists ----

using CPXEXIFData::CEXIFTagBase;

// The list owns its tags, so pointers obtained earlier from FindTag or Items are invalid after
// this.
void EXIFTagList::Clear() {
    for (CEXIFTagBase* t : tags_) delete t;
    tags_.clear();
}

// With duplicate numbers the first in list order wins. The returned tag still belongs to the list.
CEXIFTagBase* FindTag(const EXIFTagList& list, uint16_t tag) {
    for (CEXIFTagBase* t : list.Items()) {
        if (t->tag == tag) return t;
    }
    return nullptr;
}

bool HasTag(const EXIFTagList& list, uint16_t tag) { return FindTag(list, tag) != nullptr; }

void RemoveTag(EXIFTagList& list, uint16_t tag) {
    auto& items = list.Items();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)->tag == tag) {
            delete *it;
            items.erase(it);
            // Erasing invalidates the iterator, so the loop must end here. Later duplicates of the
            // number remain.
            return;
        }
    }
}

// Takes ownership even on failure: if Add throws, the new tag is deleted before the exception goes
// on, and the old one is already gone. The tag passed in must not be in the list yet, since
// RemoveTag could delete it before it is added.
void AddOrReplaceTag(EXIFTagList& list, CEXIFTagBase* tag) {
    RemoveTag(list, tag->tag);
    try {
        list.Add(tag);
    } catch (...) {
        delete tag;
        throw;
    }
}

void ClearTagList(EXIFTagList& list) { list.Clear(); }

// The destination must be a different list from the source, because it is cleared before the
// source is read.
bool CopyTagList(EXIFTagList& destination, const EXIFTagList& source) {
    destination.Clear();
    for (const CEXIFTagBase* t : source.Items()) {
        CEXIFTagBase* copy = t->Clone();
        if (!copy) return false;
        try {
            destination.Add(copy);
        } catch (...) {
            // The list takes ownership only once Add succeeds, so a clone that could not be added
            // is deleted here.
            delete copy;
            return false;
        }
    }
    return true;
}

// This can exceed what WriteIFD uses, since ASCII and signed-byte tags report their bytes even
// when they are written inline. The text ab counts 3 here but advances the data position by 0.
uint64_t ExtraDataSize(const EXIFTagList& list) {
    uint64_t total = 0;
    for (const CEXIFTagBase* t : list.Items()) total += t->GetExtraDataSize();
    return total;
}

// The 2-byte tag count that WriteIFD puts before the entries is not included.
uint64_t EntryBytes(const EXIFTagList& list) { return 12ull * list.Size(); }

// A missing tag leaves out empty, not with its earlier text.
bool GetTagValueText(const EXIFTagList& list, uint16_t tag, std::string& out, uint32_t decimal) {
    out.clear();
    CEXIFTagBase* t = FindTag(list, tag);
    if (!t) return false;
    t->GetValueText(out, decimal);
    return true;
}

// On a missing tag no output is written. Otherwise the values are a copy in a global block, which
// the caller frees.
bool GetTagValues(const EXIFTagList& list, uint16_t tag, uint32_t* type, HGLOBAL* values, uint32_t* size) {
    CEXIFTagBase* t = FindTag(list, tag);
    if (!t) return false;
    t->CopyValues(values, size);
    *type = t->type;
    return true;
}

// Writes the count, then the entries in list order without sorting them. With *entryPos 8 and
// three tags, entries start at 10, 22 and 34, and *entryPos ends at 46. If a tag throws, the
// positions already include the tags written before it.
bool WriteIFD(EXIFTagList& list, uint8_t* base, uint32_t* entryPos, uint32_t* dataPos, uint32_t blockSize,
              uint8_t bigEndian) {
    if (static_cast<uint64_t>(*entryPos) + 2 > blockSize) {
        throw PXException("Out of bounds in EXIF tag write", PX_ERR_UNSUPPORTED);
    }
    uint16_t n = static_cast<uint16_t>(list.Size());
    px::PutU16(base + *entryPos, n, bigEndian != 0);
    *entryPos += 2;
    for (CEXIFTagBase* t : list.Items()) {
        // The tag records where its entry was placed, which is why the list is not const.
        t->entryOffset = static_cast<int32_t>(*entryPos);
        uint32_t extra = 0;
        // The return value includes the 12 entry bytes. The two positions advance separately, so
        // extra is used instead.
        t->Write(base, *entryPos, *dataPos, blockSize, &extra, bigEndian);
        *dataPos += extra;
        *entryPos += 12;
    }
    return true;
}

std::string FormatTagId(uint32_t tag) {
    char buf[32];
    // The padding depends on the number of digits: 5 becomes 0x0005 and 0x10F becomes 0x010F.
    const char* pad = tag < 16 ? "000" : tag < 256 ? "00" : tag < 4096 ? "0" : "";
    snprintf(buf, sizeof buf, "0x%s%X", pad, tag);
    return buf;
}

// Text is appended without clearing out, so several lists can be collected in one string.
std::string& TagListText(const EXIFTagList& list, std::string& out, uint32_t flags, uint32_t decimal) {
    std::string value;
    char num[32];
    for (const CEXIFTagBase* t : list.Items()) {
        t->GetValueText(value, decimal);
        // The short form has only name and full value and takes precedence, so 0x200 has no effect
        // beside it.
        if (flags & 0x100) {
            out += t->name;
            out += ", ";
            out += value;
            out += "\n";
            continue;
        }
        out += FormatTagId(t->tag);
        out += ", ";
        if (flags & 0x200) {
            snprintf(num, sizeof num, "%d, ", t->type);
            out += num;
        }
        // With 0x200, a type 3 tag 0x0112 holding the single value 6 gives 0x0112, 3, 1, its name,
        // then 6.
        snprintf(num, sizeof num, "%d", static_cast<int>(t->count));
        out += num;
        out += ", ";
        out += t->name;
        out += ", ";
        // Only the long form shortens values: more than 100 characters are cut to 100 and followed
        // by dots, so large byte tags don't flood the listing.
        if (value.size() > 100) {
            out.append(value, 0, 100);
            out += "...";
        } else {
            out += value;
        }
        out += "\n";
    }
    return out;
}
