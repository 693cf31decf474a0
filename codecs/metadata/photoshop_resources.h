// Photoshop image resources ("8BIM" resources): the parser that splits a
// resource block, the manager that callers fill, edit, query and export,
// and the reading of a file's resource block from JPEG APP13 segments, the
// TIFF Photoshop tag and the PSD image-resource section.
//
// One resource, numbers big-endian:
//   "8BIM", u16 id, u8 name length L, L name bytes, a zero pad byte when
//   1 + L is odd, u32 data size S, S data bytes, a zero pad byte when S is
//   odd. The header size H is 11 + L + pad.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/operation_status.h"

class CPXIO;

struct PsdResource {
    uint16_t id = 0;
    uint32_t headerSize = 0xFFFFFFFFu;  // H; unset until the resource is built
    uint32_t dataSize = 0;              // S, without the pad byte
    PXArray<unsigned char> bytes;       // the whole resource as stored: header, data, padding
    std::string name;

    const uint8_t* Data() const { return bytes.Data() + headerSize; }
    uint32_t DataSize() const { return dataSize; }
};

using PsdResourceList = std::vector<std::unique_ptr<PsdResource>>;

namespace px {

constexpr uint16_t kPsdResourceIptc = 1028;
constexpr uint16_t kPsdResourceIcc = 1039;
constexpr uint32_t kTiffTagPhotoshop = 34377;
constexpr uint32_t kTiffTagIptc = 33723;
// "Photoshop 3.0" and its zero byte, in front of the block in a JPEG APP13.
constexpr char kPhotoshopPrefix[] = "Photoshop 3.0";
constexpr uint32_t kPhotoshopPrefixSize = 14;

// The bytes of a counted tag of a TIFF page as stored in the file, with the
// thread's operation depth raised around the read. The codes of
// ReadTiffBinaryTag (54 when the page has no such tag).
bool ReadTiffTagBytes(CPXIO& source, uint32_t page, uint32_t tag, PXArray<unsigned char>& out, OperationStatus& st);

}  // namespace px

// Splits a resource block into resources appended to the output list.
class CPXPSDResourceParser {
public:
    enum : uint32_t { kExamineOnly = 1 };

    explicit CPXPSDResourceParser(PsdResourceList* output) : output_(output) {}

    // Keeps only resources with these ids (none named: all).
    void WantId(uint16_t id) { wanted_.push_back(id); }

    // Clears the output list and reads every resource. flags bit 0: count
    // only, keep nothing. True when at least one resource was read and the
    // block ended cleanly (at its end or in bytes without a further
    // signature). 5 for NULL data; 67 for a block below 5 bytes, without a
    // resource, with a damaged header or with a resource running past the
    // end (the resources read before it stay in the list).
    bool ParseBlock(const uint8_t* data, uint32_t size, uint32_t flags);

    // The first parsed resource with that id; none: NULL and code 5.
    const PsdResource* FindResource(uint16_t id);

    uint32_t Count() const { return count_; }

    uint32_t error = 0;

private:
    enum class Step { kRead, kNoSignature, kDamaged, kPastEnd };
    Step ReadOne(const uint8_t* data, uint32_t size, uint64_t& pos, bool store);
    bool Wanted(uint16_t id) const;

    std::vector<uint16_t> wanted_;
    PsdResourceList* output_;
    uint32_t count_ = 0;
};

class CPXPSDResourceManager {
public:
    CPXPSDResourceManager() = default;
    virtual ~CPXPSDResourceManager() = default;
    CPXPSDResourceManager(const CPXPSDResourceManager&) = delete;
    CPXPSDResourceManager& operator=(const CPXPSDResourceManager&) = delete;

    enum : uint32_t { kExportLength = 1, kExportPrefix = 2 };

    // Appends a resource built from the parts (name cut to 255 bytes), even
    // when the id is present already. 5 NULL data; 1 no memory.
    bool AddResource(uint16_t id, const uint8_t* data, uint32_t size, const char* name);
    // Replaces the list by copies of the other's resources (1: list empty).
    bool CopyFrom(const CPXPSDResourceManager& other);
    // Deletes the first resource with the id; 72 when there is none.
    bool RemoveResource(uint16_t id);
    // The first resource with the id; 72 when there is none.
    const PsdResource* FindResource(uint16_t id);
    // The data (S bytes) and the name of the first resource with the id in
    // new global blocks (no block for empty data or an empty name; the
    // name's block holds a terminating zero that its size leaves out).
    bool GetResource(uint16_t id, HGLOBAL* data, uint32_t* size, HGLOBAL* name, uint32_t* nameSize);
    // The ids in list order in a new block of u16 values.
    bool GetResourceList(HGLOBAL* ids, uint32_t* count);
    // The resources in list order; flags bit 0 puts a u32 length in front
    // (counting itself), bit 1 the "Photoshop 3.0" prefix. 1 when empty.
    bool ExportBlock(PXArray<unsigned char>& out, uint32_t flags);
    // The resource block of a JPEG, TIFF or PSD source (see the .cpp).
    bool FillByType(CPXIO& source, uint32_t page, uint32_t flags, PXArray<unsigned char>& out);
    bool FillFromSource(CPXIO& source, uint32_t page, uint32_t flags);
    bool FillFromByteArray(const uint8_t* data, uint32_t size, uint32_t flags);

    const PsdResourceList& Resources() const { return resources_; }

    uint32_t error = 0;
    // Lets a TIFF source fall back to the IPTC tag when the Photoshop tag is
    // missing (set by the IPTC reader).
    uint8_t iptcTagFallback = 0;

private:
    PsdResourceList resources_;
};
