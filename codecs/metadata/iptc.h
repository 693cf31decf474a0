// IPTC (IIM) metadata: the dataset parser and its ordered map, and the
// writer that builds an IIM block, optionally wrapped as a Photoshop
// resource block for an APP13 segment.
//
// One dataset: 0x1C, record, dataset, u16 big-endian length, value. A
// length with its top bit set (read only) means the length is the u32 that
// follows and the value starts after it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CPXIO;
class IptcWriter;

// (record, dataset, index); index counts the repetitions of one
// (record, dataset) pair in file order from 0.
struct IptcTagKey {
    uint32_t record = 0;
    uint32_t dataset = 0;
    uint32_t index = 0;
    std::string Text() const;
};

struct CompareIptcTagKeys {
    bool operator()(const IptcTagKey& a, const IptcTagKey& b) const {
        return std::tie(a.record, a.dataset, a.index) < std::tie(b.record, b.dataset, b.index);
    }
};

using IptcTagMap = std::map<IptcTagKey, std::vector<uint8_t>, CompareIptcTagKeys>;

class CPXIPTCParse {
public:
    explicit CPXIPTCParse(IptcTagMap& map) : map_(map) {}
    virtual ~CPXIPTCParse() = default;

    // Replaces the map's contents by the datasets of the data. asResources:
    // the data is a Photoshop resource block whose resource 1028 holds the
    // datasets (the parser's code, or 58 without that resource); otherwise
    // raw datasets from the first 0x1C byte. 58 when no dataset was read;
    // 1 when a value cannot be stored (the map then empty).
    bool Parse(const uint8_t* data, uint32_t size, bool asResources);

    uint32_t error = 0;

private:
    bool ParseDatasets(const uint8_t* data, uint32_t size);
    IptcTagMap& map_;
};

class CPXIPTCMain {
public:
    CPXIPTCMain() = default;
    virtual ~CPXIPTCMain() = default;
    CPXIPTCMain(const CPXIPTCMain&) = delete;
    CPXIPTCMain& operator=(const CPXIPTCMain&) = delete;

    enum : uint32_t { kListNamed = 0x100 };

    // The source's Photoshop resource block (the TIFF page given; the IPTC
    // tag allowed when the Photoshop tag is missing), parsed as resources.
    bool LoadFromSource(CPXIO& source, uint32_t page);
    bool LoadFromByteArray(const uint8_t* data, uint32_t size);
    // A copy of the value in a new block (NULL for an empty value); 59 when
    // the dataset is not present.
    bool GetTag(uint32_t record, uint32_t dataset, uint32_t index, HGLOBAL* value, uint32_t* size);
    // Plain: "r,d,i\n" per dataset. Named (flags 0x100): "name, value\n" for
    // the datasets with a known name, the value up to its first zero byte.
    std::string GetTagList(uint32_t flags) const;
    // Empties the writer, then appends every dataset in key order with its
    // whole value.
    bool CopyToWriter(IptcWriter& writer);

    const IptcTagMap& Tags() const { return tags_; }

    uint32_t error = 0;

private:
    IptcTagMap tags_;
};

struct IptcWriteRecord {
    std::vector<uint8_t> value;
    uint8_t record = 0;
    uint8_t dataset = 0;
};

class IptcWriter {
public:
    enum : uint32_t { kNoPrefix = 1, kNoResourceHeader = 2, kNoLength = 4 };
    static constexpr uint32_t kMaxValue = 65535;

    // Appends a record with a copy of the value; 1 when the copy cannot be
    // made.
    bool AddTagData(uint32_t record, uint32_t dataset, const uint8_t* value, uint32_t size);
    // Removes the first record with those numbers; false (code 0) when none.
    bool RemoveTag(uint32_t record, uint32_t dataset);
    void Clear() { records_.clear(); }
    // The block: "Photoshop 3.0\0", the 8BIM header of resource 1028, the
    // u32 size of the datasets, the datasets sorted by record then dataset
    // (stable) and padded to an even size; flags leave out the first three.
    // 5 without records or with a value above 65535 bytes; 1 no memory.
    bool Export(HGLOBAL* block, uint32_t* size, uint32_t flags);

    const std::vector<IptcWriteRecord>& Records() const { return records_; }

    uint32_t error = 0;

private:
    std::vector<IptcWriteRecord> records_;
};

namespace px {
// The name of a dataset number in the named list; NULL when it has none.
const char* IptcDatasetName(uint32_t dataset);
}  // namespace px
