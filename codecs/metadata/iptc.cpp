// IPTC dataset parser, queries and writer.
#include "codecs/metadata/iptc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "codecs/metadata/photoshop_resources.h"
#include "core/containers.h"
#include "core/errors.h"
#include "px6/px6_errors.h"

namespace {

// Reads IPTC datasets into a map, answers queries from it and writes datasets out again as a
// block. CPXIPTCMain lends its tags_ map to a CPXIPTCParse, which clears and refills it; GetTag
// and GetTagList then read from it. CopyToWriter carries the entries over to an IptcWriter, whose
// Export sorts and serializes them. In the byte form a dataset is a marker byte, a record number,
// a dataset number, a length and the value.
constexpr uint8_t kTagMarker = 0x1C;

struct DatasetName {
    uint32_t dataset;
    const char* name;
};

// Matched on the dataset number alone, whatever the record.
constexpr DatasetName kIptcDatasetNames[] = {
    {80, "By-line"},
    {85, "By-line title"},
    {110, "Credits"},
    {115, "Source"},
    {5, "Object name"},
    {55, "Date created"},
    {90, "City "},
    {95, "State"},
    {101, "Country"},
    {103, "Original transmission reference"},
    {116, "Copyright"},
    {120, "Caption"},
    {122, "Caption writer"},
    {105, "Headline"},
    {40, "Special instructions"},
    {15, "Category"},
    {20, "Supplemental categories"},
    {25, "Keywords"},
};

}  // namespace

namespace px {
// Gives null for a number without a row; GetTagList leaves such entries out of its named list.
const char* IptcDatasetName(uint32_t dataset) {
    for (const DatasetName& row : kIptcDatasetNames)
        if (row.dataset == dataset) return row.name;
    return nullptr;
}
}  // namespace px

std::string IptcTagKey::Text() const {
    // Three ints of at most 11 characters, two commas and the final zero need 36 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%d,%d,%d", static_cast<int>(record), static_cast<int>(dataset),
                  static_cast<int>(index));
    return text;
}

// ---- parser ----

bool CPXIPTCParse::ParseDatasets(const uint8_t* data, uint32_t size) {
    // Kept in 64 bits so that adding a 32-bit length to a position cannot wrap round and pass the
    // end checks.
    uint64_t pos = 0;
    // The walk ends without an error at the first byte that is not a marker, such as a padding
    // zero, or at a header cut off by the end. What was read before stays in the map.
    while (pos < size && data[pos] == kTagMarker) {
        if (pos + 5 > size) break;
        const uint32_t record = data[pos + 1];
        const uint32_t dataset = data[pos + 2];
        uint64_t length = (uint32_t{data[pos + 3]} << 8) | data[pos + 4];
        uint64_t valueStart = pos + 5;
        // A set top bit means that the length is in the next four bytes; the other 15 bits are not
        // looked at. For 1C 02 78 80 04 00 00 90 00 the length is 0x9000 = 36864, and the value
        // starts 9 bytes after the marker.
        if (length & 0x8000u) {
            if (pos + 9 > size) break;
            const uint8_t* p = data + pos + 5;
            length = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
            valueStart = pos + 9;
        }
        // A value running past the end keeps what is there.
        if (valueStart + length > size) length = size - valueStart;
        // The same dataset may occur repeatedly, so the index counts up to the first free key:
        // three datasets 2,25 become 2,25,0, then 2,25,1 and 2,25,2.
        IptcTagKey key{record, dataset, 0};
        while (map_.count(key)) ++key.index;
        try {
            map_.emplace(key, std::vector<uint8_t>(data + valueStart, data + valueStart + length));
        } catch (const std::bad_alloc&) {
            // Running out of memory drops everything, so that a partial result is not taken for
            // the whole.
            map_.clear();
            error = PX_ERR_OUTOFMEMORY;
            return false;
        }
        pos = valueStart + length;
    }
    return true;
}

// With asResources the data is a run of Photoshop resources, of which only the IPTC one is used;
// otherwise it is the datasets themselves. Both ways end in ParseDatasets, and an empty map
// afterwards counts as a failure.
bool CPXIPTCParse::Parse(const uint8_t* data, uint32_t size, bool asResources) {
    error = 0;
    // A second parse starts from an empty map, so no key of the first stays.
    map_.clear();
    if (!data) {
        error = PX_ERR_BADARG;
        return false;
    }
    if (asResources) {
        PsdResourceList found;
        CPXPSDResourceParser parser(&found);
        parser.WantId(px::kPsdResourceIptc);
        if (!parser.ParseBlock(data, size, 0)) {
            error = parser.error;
            return false;
        }
        const PsdResource* r = parser.FindResource(px::kPsdResourceIptc);
        if (!r) {
            error = PX_ERR_NOIPTC;
            return false;
        }
        if (!ParseDatasets(r->Data(), r->DataSize())) return false;
    } else {
        // Bytes ahead of the first marker are skipped. Without any marker the map stays empty,
        // which is reported below as no IPTC data.
        const uint8_t* first = static_cast<const uint8_t*>(std::memchr(data, kTagMarker, size));
        if (first && !ParseDatasets(first, static_cast<uint32_t>(size - (first - data)))) return false;
    }
    if (map_.empty()) {
        error = PX_ERR_NOIPTC;
        return false;
    }
    return true;
}

// ---- main object ----

bool CPXIPTCMain::LoadFromSource(CPXIO& source, uint32_t page) {
    error = 0;
    tags_.clear();
    CPXPSDResourceManager reader;
    reader.iptcTagFallback = 1;
    PXArray<unsigned char> block;
    if (!reader.FillByType(source, page, 0, block)) {
        // A file without a resource block holds no IPTC data.
        error = reader.error ? reader.error : PX_ERR_NOIPTC;
        return false;
    }
    CPXIPTCParse parser(tags_);
    bool ok = parser.Parse(block.Data(), block.Count(), true);
    // The second attempt is made only if the block starts with a marker. It is not made after
    // running out of memory, since that says nothing about the layout. Parse resets its error, so
    // the code taken over below is that of the last attempt.
    if (!ok && parser.error != PX_ERR_OUTOFMEMORY && block.Count() > 0 && block[0] == kTagMarker) {
        // The IPTC tag of a TIFF holds the datasets themselves.
        ok = parser.Parse(block.Data(), block.Count(), false);
    }
    error = parser.error;
    return ok;
}

// Parse clears the map before it looks at the data, so the earlier tags are gone even when this
// call fails.
bool CPXIPTCMain::LoadFromByteArray(const uint8_t* data, uint32_t size) {
    error = 0;
    CPXIPTCParse parser(tags_);
    const bool ok = parser.Parse(data, size, false);
    error = parser.error;
    return ok;
}

bool CPXIPTCMain::GetTag(uint32_t record, uint32_t dataset, uint32_t index, HGLOBAL* value, uint32_t* size) {
    error = 0;
    *value = nullptr;
    *size = 0;
    auto it = tags_.find(IptcTagKey{record, dataset, index});
    if (it == tags_.end()) {
        error = PX_ERR_IPTCTAG;
        return false;
    }
    const std::vector<uint8_t>& bytes = it->second;
    // A dataset with an empty value exists, so this is a success with a null block and size 0.
    // Callers must use the return value to tell it from a missing tag.
    if (bytes.empty()) return true;
    HGLOBAL h = px::AllocGlobalZeroed(bytes.size());
    if (!h) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    std::memcpy(h, bytes.data(), bytes.size());
    *value = h;
    *size = static_cast<uint32_t>(bytes.size());
    return true;
}

// Writes one line for each entry: the key, as in "2,25,0", or with kListNamed the name and value,
// as in "Keywords, sunset". A named value ends at its first zero byte.
std::string CPXIPTCMain::GetTagList(uint32_t flags) const {
    std::string text;
    for (const auto& entry : tags_) {
        if (!(flags & kListNamed)) {
            text += entry.first.Text();
            text += '\n';
            continue;
        }
        const char* name = px::IptcDatasetName(entry.first.dataset);
        if (!name) continue;
        const std::vector<uint8_t>& v = entry.second;
        const auto end = std::find(v.begin(), v.end(), uint8_t{0});
        text += name;
        text += ", ";
        text.append(v.begin(), end);
        text += '\n';
    }
    return text;
}

// The writer's earlier records are dropped first. The index is not passed on, so repeated datasets
// simply become several records. After a failure the writer holds those added so far.
bool CPXIPTCMain::CopyToWriter(IptcWriter& writer) {
    error = 0;
    writer.Clear();
    for (const auto& entry : tags_) {
        const std::vector<uint8_t>& v = entry.second;
        // Binary values (and texts with a zero inside) are copied whole.
        if (!writer.AddTagData(entry.first.record, entry.first.dataset, v.data(), static_cast<uint32_t>(v.size()))) {
            error = writer.error;
            return false;
        }
    }
    return true;
}

// ---- writer ----

bool IptcWriter::AddTagData(uint32_t record, uint32_t dataset, const uint8_t* value, uint32_t size) {
    error = 0;
    IptcWriteRecord r;
    r.record = static_cast<uint8_t>(record);
    r.dataset = static_cast<uint8_t>(dataset);
    try {
        if (value && size) r.value.assign(value, value + size);
        records_.push_back(std::move(r));
    } catch (const std::bad_alloc&) {
        // A value that cannot be kept is not replaced by an empty one.
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

bool IptcWriter::RemoveTag(uint32_t record, uint32_t dataset) {
    error = 0;
    // Narrowed the same way as in AddTagData, so the numbers given there find their record here.
    // Only the first match goes; repeated datasets need one call each.
    const uint8_t rec = static_cast<uint8_t>(record), ds = static_cast<uint8_t>(dataset);
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->record == rec && it->dataset == ds) {
            records_.erase(it);
            return true;
        }
    }
    return false;
}

bool IptcWriter::Export(HGLOBAL* block, uint32_t* size, uint32_t flags) {
    error = 0;
    *block = nullptr;
    *size = 0;
    if (records_.empty()) {
        error = PX_ERR_BADARG;
        return false;
    }
    // Sorts the stored records themselves by record, then dataset. The sort is stable, so repeated
    // datasets, such as several keywords, keep the order in which they were added.
    std::stable_sort(records_.begin(), records_.end(), [](const IptcWriteRecord& a, const IptcWriteRecord& b) {
        return a.record != b.record ? a.record < b.record : a.dataset < b.dataset;
    });
    uint64_t datasets = 0;
    for (const IptcWriteRecord& r : records_) {
        // The limit is needed because only two length bytes are written below, and ParseDatasets
        // takes a set top bit there as the sign of the four-byte form.
        if (r.value.size() > kMaxValue) {
            error = PX_ERR_BADARG;
            return false;
        }
        datasets += 5 + r.value.size();
    }
    // Rounds up to an even size: a single 4-byte value takes 5 + 4 = 9 bytes and becomes 10. The
    // added byte is not written below, as the block is already filled with zeros. Without the
    // prefix, but with header and length, the total is then 10 + 8 + 4 = 22.
    datasets += datasets & 1u;
    uint64_t total = datasets;
    if (!(flags & kNoPrefix)) total += px::kPhotoshopPrefixSize;
    if (!(flags & kNoResourceHeader)) total += 8;
    if (!(flags & kNoLength)) total += 4;
    // The size is handed out in 32 bits, so a larger total is treated like a failed allocation.
    HGLOBAL h = total > 0xFFFFFFFFull ? nullptr : px::AllocGlobalZeroed(total);
    if (!h) {
        error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    uint8_t* p = static_cast<uint8_t*>(h);
    if (!(flags & kNoPrefix)) {
        std::memcpy(p, px::kPhotoshopPrefix, px::kPhotoshopPrefixSize);
        p += px::kPhotoshopPrefixSize;
    }
    if (!(flags & kNoResourceHeader)) {
        // The signature, the resource number 0x0404 and an empty name padded to two bytes.
        const uint8_t header[8] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
        std::memcpy(p, header, 8);
        p += 8;
    }
    if (!(flags & kNoLength)) {
        const uint32_t n = static_cast<uint32_t>(datasets);
        // Photoshop resources store numbers with the high byte first, whatever the machine's own
        // order.
        p[0] = static_cast<uint8_t>(n >> 24);
        p[1] = static_cast<uint8_t>(n >> 16);
        p[2] = static_cast<uint8_t>(n >> 8);
        p[3] = static_cast<uint8_t>(n);
        p += 4;
    }
    for (const IptcWriteRecord& r : records_) {
        const uint32_t n = static_cast<uint32_t>(r.value.size());
        p[0] = kTagMarker;
        p[1] = r.record;
        p[2] = r.dataset;
        p[3] = static_cast<uint8_t>(n >> 8);
        p[4] = static_cast<uint8_t>(n);
        p += 5;
        if (n) std::memcpy(p, r.value.data(), n);
        p += n;
    }
    *block = h;
    *size = static_cast<uint32_t>(total);
    return true;
}
