/*
 * Builds Photoshop resource blocks by hand and checks that the parser, the manager and the
 * thread's output block handle their layout alike. Blocks made by Resource go into the parser; a
 * block exported by one manager is read back by another and compared with what went in. A failing
 * parser or manager call returns false and leaves its code in the error member, and a failed parse
 * keeps the resources it had completed. The thread's output block outlives a test, so its test
 * clears it first.
 */
#include "codecs/metadata/photoshop_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "px6/px6_errors.h"
#include "px6/px6_metadata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The name is a length byte and its characters, padded to an even total: "" takes 2 bytes, "Ab"
// takes 1 + 2 + 1 = 4. The size field leaves out the pad byte of odd data.
Bytes Resource(uint16_t id, const std::string& name, const Bytes& data) {
    Bytes r = {'8', 'B', 'I', 'M', static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
               static_cast<uint8_t>(name.size())};
    for (char c : name) r.push_back(static_cast<uint8_t>(c));
    if ((1 + name.size()) % 2) r.push_back(0);
    const uint32_t n = static_cast<uint32_t>(data.size());
    r.insert(r.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(n)});
    r.insert(r.end(), data.begin(), data.end());
    if (n % 2) r.push_back(0);
    return r;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PhotoshopResources, AddResourceBuildsTheStoredLayout) {
    CPXPSDResourceManager m;
    const uint8_t data[] = {1, 2, 3};
    ASSERT_TRUE(m.AddResource(1028, data, 3, "Ab"));
    const PsdResource& r = *m.Resources().at(0);
    const Bytes expected = {'8', 'B', 'I', 'M', 4, 4, 2, 'A', 'b', 0, 0, 0, 0, 3, 1, 2, 3, 0};
    EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.end()), expected);
    // 4 for the signature, 2 for the id, 4 for the padded name and 4 for the size.
    EXPECT_EQ(r.headerSize, 14u);
    EXPECT_EQ(r.DataSize(), 3u);
    EXPECT_EQ(Resource(1028, "Ab", {1, 2, 3}), expected);  // the test's own builder agrees

    // Names longer than 255 bytes are cut; NULL data is refused.
    ASSERT_TRUE(m.AddResource(7, data, 0, std::string(300, 'n').c_str()));
    EXPECT_EQ(m.Resources().at(1)->name.size(), 255u);
    // A length byte and 255 characters make 256, already even, so no pad is added.
    EXPECT_EQ(m.Resources().at(1)->headerSize, 4 + 2 + 256 + 4u);
    EXPECT_FALSE(m.AddResource(7, nullptr, 0, nullptr));
    EXPECT_EQ(m.error, PX_ERR_BADARG);
}

TEST(PhotoshopResources, ParseBlockCases) {
    const Bytes a = Resource(1005, "", Bytes(16, 9));
    const Bytes b = Resource(1028, "Ab", {1, 2, 3});
    Bytes cutAfterId = Join({a, {'8', 'B', 'I', 'M', 4, 4}});
    Bytes pastEnd = Join({a, Resource(1028, "", {1, 2, 3, 4})});
    // The size field still says 4 while 2 data bytes are left.
    pastEnd.resize(pastEnd.size() - 2);
    // A size field near 4 GiB must not wrap around the end check.
    Bytes hugeSize = Join({a, {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}});
    // ids holds what the list must contain after the call, on failure too: 1005 was complete
    // before the second resource broke off.
    struct Case {
        const char* what;
        Bytes block;
        bool ok;
        uint32_t code;
        std::vector<uint16_t> ids;
    } cases[] = {
        {"two resources", Join({a, b}), true, PX_ERR_OK, {1005, 1028}},
        {"garbage before and after", Join({{'x', 'y'}, a, b, Bytes(7, 'z')}), true, PX_ERR_OK, {1005, 1028}},
        {"header cut after the id", cutAfterId, false, PX_ERR_PSDRESOURCESHORT, {1005}},
        {"data runs past the end", pastEnd, false, PX_ERR_PSDRESOURCESHORT, {1005}},
        {"size near 4 GiB", hugeSize, false, PX_ERR_PSDRESOURCESHORT, {1005}},
        {"below 5 bytes", {'8', 'B', 'I', 'M'}, false, PX_ERR_PSDRESOURCESHORT, {}},
        {"no signature", Bytes(64, 0), false, PX_ERR_PSDRESOURCESHORT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdResourceList list;
        CPXPSDResourceParser parser(&list);
        EXPECT_EQ(parser.ParseBlock(c.block.data(), static_cast<uint32_t>(c.block.size()), 0), c.ok);
        EXPECT_EQ(parser.error, c.code);
        std::vector<uint16_t> ids;
        for (const auto& r : list) ids.push_back(r->id);
        EXPECT_EQ(ids, c.ids);
    }
    PsdResourceList list;
    CPXPSDResourceParser parser(&list);
    EXPECT_FALSE(parser.ParseBlock(nullptr, 10, 0));
    EXPECT_EQ(parser.error, PX_ERR_BADARG);
}

TEST(PhotoshopResources, ParserKeepsWantedIdsAndCountsWhenExamining) {
    const Bytes block = Join({Resource(1005, "", Bytes(16, 1)), Resource(1028, "", {5}), Resource(1028, "x", {6})});
    PsdResourceList list;
    CPXPSDResourceParser parser(&list);
    parser.WantId(1028);
    ASSERT_TRUE(parser.ParseBlock(block.data(), static_cast<uint32_t>(block.size()), 0));
    ASSERT_EQ(list.size(), 2u);
    // Of two resources with the same id the first is found: its data is 5, the second's is 6.
    EXPECT_EQ(parser.FindResource(1028)->Data()[0], 5);
    EXPECT_EQ(list[1]->name, "x");
    EXPECT_EQ(parser.FindResource(1005), nullptr);
    EXPECT_EQ(parser.error, PX_ERR_BADARG);
    ASSERT_TRUE(parser.ParseBlock(block.data(), static_cast<uint32_t>(block.size()), CPXPSDResourceParser::kExamineOnly));
    EXPECT_TRUE(list.empty());
    // Counting ignores the wanted id: all three resources are counted and none is stored.
    EXPECT_EQ(parser.Count(), 3u);
}

TEST(PhotoshopResources, ExportBlockPrefixesAndRoundTrip) {
    CPXPSDResourceManager m;
    const Bytes d1(20, 0xAB), d2(7, 0xCD);
    ASSERT_TRUE(m.AddResource(1, d1.data(), 20, nullptr));
    ASSERT_TRUE(m.AddResource(2, d2.data(), 7, "Ab"));
    // The first takes 4 + 2 + 2 + 4 + 20 = 32 bytes, the second 4 + 2 + 4 + 4 + 7 + 1 = 22, so 54
    // in all. Flags 3 put a 4-byte length and the 14-byte signature in front, which makes 72.
    const uint32_t stored = m.Resources()[0]->bytes.Count() + m.Resources()[1]->bytes.Count();
    PXArray<unsigned char> out;
    ASSERT_TRUE(m.ExportBlock(out, 3));
    ASSERT_EQ(out.Count(), stored + 18);
    const uint32_t length = (out[0] << 24) | (out[1] << 16) | (out[2] << 8) | out[3];
    // The length counts itself and the signature as well as the resources.
    EXPECT_EQ(length, stored + 18);
    EXPECT_EQ(std::memcmp(out.Data() + 4, "Photoshop 3.0\0", 14), 0);

    CPXPSDResourceManager back;
    ASSERT_TRUE(back.FillFromByteArray(out.Data() + 18, out.Count() - 18, 0));
    ASSERT_EQ(back.Resources().size(), 2u);
    HGLOBAL data = nullptr, name = nullptr;
    uint32_t size = 0, nameSize = 0;
    // Both blocks are handed over to the caller, which frees them. The name has a terminating zero
    // that nameSize leaves out.
    ASSERT_TRUE(back.GetResource(2, &data, &size, &name, &nameSize));
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), d2);  // no pad byte
    EXPECT_STREQ(static_cast<const char*>(name), "Ab");
    EXPECT_EQ(nameSize, 2u);
    GlobalFree(data);
    GlobalFree(name);

    CPXPSDResourceManager copy;
    ASSERT_TRUE(copy.CopyFrom(back));
    EXPECT_TRUE(copy.RemoveResource(1));
    EXPECT_FALSE(copy.RemoveResource(1));
    EXPECT_EQ(copy.error, PX_ERR_PSDRESOURCE);
    EXPECT_EQ(back.Resources().size(), 2u);  // a deep copy

    CPXPSDResourceManager empty;
    // With no resources the export fails rather than giving an empty block.
    EXPECT_FALSE(empty.ExportBlock(out, 0));
    EXPECT_EQ(empty.error, PX_ERR_OUTOFMEMORY);
}

TEST(PhotoshopResources, OutputBlockIsTheThreads) {
    ThreadState* ts = GetThreadState();
    ASSERT_NE(ts, nullptr);
    ts->psdOutputResources.Release();
    const Bytes block = Resource(1028, "", {1});
    EXPECT_TRUE(px6_SetPSDOutputResourceBlock(block.data(), static_cast<DWORD>(block.size())));
    EXPECT_EQ(Bytes(ts->psdOutputResources.begin(), ts->psdOutputResources.end()), block);
    // A refused call also drops the block stored before, so the old one doesn't stay in effect.
    EXPECT_FALSE(px6_SetPSDOutputResourceBlock(nullptr, 4));
    EXPECT_TRUE(ts->psdOutputResources.Empty());
}

}  // namespace
