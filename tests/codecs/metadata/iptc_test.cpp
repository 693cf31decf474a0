/*
 * Builds IPTC datasets byte by byte, parses them into a map keyed by record, dataset and repeat
 * index, and writes them out again through IptcWriter. The helpers make both the input and the
 * expected output, so parsing and export are held to one idea of the layout. Failures are read
 * from the error member of the object that failed, right after the call.
 */
#include "codecs/metadata/iptc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "px6/px6_errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length is two bytes, high byte first: "Rome" becomes 1C 02 5A 00 04 and four letters. Values
// must stay below 32768 bytes, since a set top bit marks an extended length.
Bytes Dataset(uint8_t record, uint8_t dataset, const std::string& value) {
    Bytes d = {0x1C, record, dataset, static_cast<uint8_t>(value.size() >> 8), static_cast<uint8_t>(value.size())};
    for (char c : value) d.push_back(static_cast<uint8_t>(c));
    return d;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A missing key gives a text of its own, so that it can't be taken for a tag with an empty value.
std::string ValueOf(const IptcTagMap& map, uint32_t r, uint32_t d, uint32_t i) {
    auto it = map.find(IptcTagKey{r, d, i});
    return it == map.end() ? "<none>" : std::string(it->second.begin(), it->second.end());
}

TEST(Iptc, RepeatedDatasetsGetIndexesAndListsFollowKeyOrder) {
    // The three leading bytes must be skipped to reach the first marker, and 2:90 stands before
    // 2:25 so that file order and key order differ.
    const Bytes raw = Join({{'?', '?', '?'}, Dataset(2, 90, "Rome"), Dataset(2, 25, "k1"), Dataset(2, 25, "k2")});
    CPXIPTCMain m;
    ASSERT_TRUE(m.LoadFromByteArray(raw.data(), static_cast<uint32_t>(raw.size())));
    EXPECT_EQ(ValueOf(m.Tags(), 2, 25, 0), "k1");
    EXPECT_EQ(ValueOf(m.Tags(), 2, 25, 1), "k2");
    EXPECT_EQ(ValueOf(m.Tags(), 2, 90, 0), "Rome");
    const std::string plain = m.GetTagList(0);
    EXPECT_EQ(plain, "2,25,0\n2,25,1\n2,90,0\n");
    EXPECT_EQ(plain.size() + 1, 22u);
    EXPECT_EQ(m.GetTagList(CPXIPTCMain::kListNamed), "Keywords, k1\nKeywords, k2\nCity , Rome\n");

    HGLOBAL value = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(m.GetTag(2, 5, 0, &value, &size));
    EXPECT_EQ(m.error, PX_ERR_IPTCTAG);
    EXPECT_EQ(value, nullptr);
}

TEST(Iptc, DatasetLayouts) {
    // 0x80 0x04 has the top bit set, so the other bits count the length bytes that follow: four of
    // them, holding 3.
    Bytes extended = {0x1C, 2, 120, 0x80, 0x04, 0, 0, 0, 3, 'a', 'b', 'c'};
    // A value cut short is kept as far as it goes: 50 bytes claimed, 2 present, "ab" stored. A
    // header with one of its two length bytes is refused.
    struct Case {
        const char* what;
        Bytes raw;
        bool ok;
        uint32_t code;
        std::string value;  // of 2:120:0
    } cases[] = {
        {"plain", Dataset(2, 120, "text"), true, PX_ERR_OK, "text"},
        {"extended length", extended, true, PX_ERR_OK, "abc"},
        {"value running past the end", Join({{0x1C, 2, 120, 0, 50}, {'a', 'b'}}), true, PX_ERR_OK, "ab"},
        {"empty value", Dataset(2, 120, ""), true, PX_ERR_OK, ""},
        {"header cut", {0x1C, 2, 120, 0}, false, PX_ERR_NOIPTC, "<none>"},
        {"no marker", Bytes(10, 'x'), false, PX_ERR_NOIPTC, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPXIPTCMain m;
        EXPECT_EQ(m.LoadFromByteArray(c.raw.data(), static_cast<uint32_t>(c.raw.size())), c.ok);
        EXPECT_EQ(m.error, c.code);
        EXPECT_EQ(ValueOf(m.Tags(), 2, 120, 0), c.value);
    }
}

TEST(Iptc, ReparsingLeavesNoKeysOfTheFirstParse) {
    const Bytes first = Join({Dataset(2, 25, "old"), Dataset(2, 5, "gone")});
    const Bytes second = Dataset(2, 25, "new");
    IptcTagMap map;
    CPXIPTCParse parser(map);
    ASSERT_TRUE(parser.Parse(first.data(), static_cast<uint32_t>(first.size()), false));
    ASSERT_TRUE(parser.Parse(second.data(), static_cast<uint32_t>(second.size()), false));
    // Had the second parse only added to the map, 2:5 would still be there and "new" would have
    // index 1.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(ValueOf(map, 2, 25, 0), "new");
}

TEST(Iptc, ResourceFormNeedsResource1028) {
    const Bytes iim = Dataset(2, 5, "T");
    Bytes block = {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, static_cast<uint8_t>(iim.size())};
    block.insert(block.end(), iim.begin(), iim.end());
    block.push_back(0);  // pad of the odd size
    IptcTagMap map;
    CPXIPTCParse parser(map);
    ASSERT_TRUE(parser.Parse(block.data(), static_cast<uint32_t>(block.size()), true));
    EXPECT_EQ(ValueOf(map, 2, 5, 0), "T");
    block[5] = 5;  // resource 1029
    // The block is still well formed, so the error is a missing IPTC resource; the three bytes
    // tried next can't even hold a signature.
    EXPECT_FALSE(parser.Parse(block.data(), static_cast<uint32_t>(block.size()), true));
    EXPECT_EQ(parser.error, PX_ERR_NOIPTC);
    EXPECT_FALSE(parser.Parse(block.data(), 3, true));
    EXPECT_EQ(parser.error, PX_ERR_PSDRESOURCESHORT);
}

// The exported block belongs to the caller, so it is copied and freed here. A failed export gives
// an empty vector, and the reason stays in w.error.
Bytes Exported(IptcWriter& w, uint32_t flags) {
    HGLOBAL block = nullptr;
    uint32_t size = 0;
    if (!w.Export(&block, &size, flags)) return {};
    Bytes out(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    GlobalFree(block);
    return out;
}

TEST(Iptc, WriterBlockLayout) {
    IptcWriter w;
    ASSERT_TRUE(w.AddTagData(2, 5, reinterpret_cast<const uint8_t*>("Abc"), 3));
    // 8 bytes of datasets: even, so no pad byte.
    EXPECT_EQ(Exported(w, 7), (Bytes{0x1C, 2, 5, 0, 3, 'A', 'b', 'c'}));
    const Bytes whole = Exported(w, 0);
    // 14 bytes of signature, 12 of resource header and 8 of datasets; flag value 7 above left just
    // the last 8.
    ASSERT_EQ(whole.size(), 34u);
    EXPECT_EQ(std::string(whole.begin(), whole.begin() + 14), std::string("Photoshop 3.0\0", 14));
    EXPECT_EQ(Bytes(whole.begin() + 14, whole.begin() + 26), (Bytes{'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 8}));

    // Sorted by record, then dataset; equal pairs keep their order.
    IptcWriter s;
    s.AddTagData(2, 25, reinterpret_cast<const uint8_t*>("b"), 1);
    s.AddTagData(1, 90, reinterpret_cast<const uint8_t*>("x"), 1);
    s.AddTagData(2, 25, reinterpret_cast<const uint8_t*>("a"), 1);
    EXPECT_EQ(Exported(s, 7), Join({Dataset(1, 90, "x"), Dataset(2, 25, "b"), Dataset(2, 25, "a")}));
    // One call takes out one dataset, the first of the equal pairs: "b" goes and "a" stays.
    EXPECT_TRUE(s.RemoveTag(2, 25));
    EXPECT_EQ(Exported(s, 7), Join({Dataset(1, 90, "x"), Dataset(2, 25, "a")}));
    s.AddTagData(2, 5, reinterpret_cast<const uint8_t*>("ab"), 2);  // 19 bytes: one pad byte
    EXPECT_EQ(Exported(s, 7), Join({Dataset(1, 90, "x"), Dataset(2, 5, "ab"), Dataset(2, 25, "a"), {0}}));

    IptcWriter big;
    // One byte more than a 16-bit length can count. AddTagData accepts it and the export fails.
    const Bytes tooLong(65536, 'v');
    ASSERT_TRUE(big.AddTagData(2, 120, tooLong.data(), static_cast<uint32_t>(tooLong.size())));
    EXPECT_TRUE(Exported(big, 0).empty());
    EXPECT_EQ(big.error, PX_ERR_BADARG);
}

TEST(Iptc, CopyToWriterKeepsValuesWhole) {
    const Bytes raw = Join({Dataset(2, 120, std::string("a\0b", 3)), Dataset(2, 25, "k")});
    CPXIPTCMain m;
    ASSERT_TRUE(m.LoadFromByteArray(raw.data(), static_cast<uint32_t>(raw.size())));
    IptcWriter w;
    w.AddTagData(9, 9, nullptr, 0);  // emptied by the copy
    ASSERT_TRUE(m.CopyToWriter(w));
    // The copy follows key order, so 2:25 comes first and 2:120 second although the input has them
    // the other way round.
    ASSERT_EQ(w.Records().size(), 2u);
    EXPECT_EQ(w.Records()[1].value, (Bytes{'a', 0, 'b'}));
    // The named list shows a text value up to its first zero.
    EXPECT_EQ(m.GetTagList(CPXIPTCMain::kListNamed), "Keywords, k\nCaption, a\n");
}

}  // namespace
