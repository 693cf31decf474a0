// The query entry of the extension hook table over a JPEG group.
#include <gtest/gtest.h>

#include <cstring>

#include "core/io/ext_hook.h"

namespace {

// Each test starts with two marker slots, the second of them null, one comment and a seven-byte
// profile. The counts and lengths expected below follow from these.
class ExtHookQuery : public ::testing::Test {
protected:
    void SetUp() override {
        auto* marker = new CFileDataTag;
        marker->id = 0xE5;
        marker->data.Assign("\x01\x02\x03", 3);
        jpeg_.outputMarkers.Add(marker);
        jpeg_.outputMarkers.Add(nullptr);  // a slot without an entry
        auto* comment = new CFileDataTag;
        comment->text = "abc";
        jpeg_.outputComments.Add(comment);
        icc_.Assign("ICCPROF", 7);
    }
    DWORD Query(LONG selector, DWORD index, void* out) { return QueryJpegOutput(jpeg_, icc_, selector, index, out); }

    JpegThreadSettings jpeg_;
    PXArray<unsigned char> icc_;
};

TEST_F(ExtHookQuery, MarkersByIndex) {
    uint32_t v = 0;
    EXPECT_EQ(Query(PX6_EXTQ_MARKER_COUNT, 0, &v), 1u);
    // The count covers slots, not entries, so the null slot is included and a caller must expect a
    // later query for an index below the count to return 0.
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(Query(PX6_EXTQ_MARKER_LENGTH, 0, &v), 1u);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(Query(PX6_EXTQ_MARKER_ID, 0, &v), 1u);
    EXPECT_EQ(v, 0xE5u);
    uint8_t data[4] = {0, 0, 0, 0x77};
    EXPECT_EQ(Query(PX6_EXTQ_MARKER_DATA, 0, data), 1u);
    EXPECT_EQ(memcmp(data, "\x01\x02\x03\x77", 4), 0) << "exactly the data length";
    // An empty slot and an index at the count give 0 and write nothing.
    for (LONG sel : {PX6_EXTQ_MARKER_LENGTH, PX6_EXTQ_MARKER_ID, PX6_EXTQ_MARKER_DATA}) {
        // Index 1 is the null slot, 2 equals the count, and 0xFFFFFFFF would pass as -1 in a
        // signed comparison.
        for (DWORD index : {1u, 2u, 0xFFFFFFFFu}) {
            v = 0x5A5A5A5A;
            EXPECT_EQ(Query(sel, index, &v), 0u) << sel << " " << index;
            EXPECT_EQ(v, 0x5A5A5A5Au);
        }
    }
}

TEST_F(ExtHookQuery, CommentsAndProfile) {
    uint32_t v = 0;
    // A count does not depend on the index, so even 99 is accepted.
    EXPECT_EQ(Query(PX6_EXTQ_COMMENT_COUNT, 99, &v), 1u);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(Query(PX6_EXTQ_COMMENT_LENGTH, 0, &v), 1u);
    EXPECT_EQ(v, 4u) << "three characters and the zero";
    char text[5];
    // The fill shows where writing stops: text[3] receives the zero and text[4] keeps its 'x'.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(Query(PX6_EXTQ_COMMENT_TEXT, 0, text), 1u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(text[4], 'x');
    EXPECT_EQ(Query(PX6_EXTQ_COMMENT_LENGTH, 1, &v), 0u);
    EXPECT_EQ(Query(PX6_EXTQ_ICC_LENGTH, 0, &v), 1u);
    EXPECT_EQ(v, 7u);
    // The profile is copied without a closing zero. The string comparison works only because the
    // array has eight zeroed bytes for seven of data.
    char icc[8] = {};
    EXPECT_EQ(Query(PX6_EXTQ_ICC_DATA, 0, icc), 1u);
    EXPECT_STREQ(icc, "ICCPROF");
}

TEST_F(ExtHookQuery, SettingsAndUnknownSelectors) {
    jpeg_.scaleNumerator = 1;
    jpeg_.scaleDenominator = 8;
    jpeg_.smoothing = 40;
    jpeg_.dctMethod = 2;
    uint32_t pair[2] = {};
    EXPECT_EQ(Query(PX6_EXTQ_DCT_SCALE, 0, pair), 1u);
    EXPECT_EQ(pair[0], 1u);
    EXPECT_EQ(pair[1], 8u);
    uint32_t v = 0;
    EXPECT_EQ(Query(PX6_EXTQ_SMOOTHING, 0, &v), 1u);
    EXPECT_EQ(v, 40u);
    EXPECT_EQ(Query(PX6_EXTQ_DCT_METHOD, 0, &v), 1u);
    EXPECT_EQ(v, 2u);
    // The ten first factors come before the ten second ones, so the caller needs room for 20
    // values. Nothing is delivered until factorsSet is on.
    uint32_t factors[20];
    EXPECT_EQ(Query(PX6_EXTQ_DOWNSAMPLE, 0, factors), 0u) << "no factors set yet";
    for (int i = 0; i < 10; ++i) {
        jpeg_.downsampleFirst[i] = 2;
        jpeg_.downsampleSecond[i] = 3;
    }
    jpeg_.factorsSet = 1;
    EXPECT_EQ(Query(PX6_EXTQ_DOWNSAMPLE, 0, factors), 1u);
    EXPECT_EQ(factors[0], 2u);
    EXPECT_EQ(factors[9], 2u);
    EXPECT_EQ(factors[10], 3u);
    EXPECT_EQ(factors[19], 3u);
    for (LONG sel : {-1, 13, 1000}) EXPECT_EQ(Query(sel, 0, &v), 0u) << sel;
    // A null output is refused even for a valid selector.
    EXPECT_EQ(Query(PX6_EXTQ_MARKER_COUNT, 0, nullptr), 0u);
}

}  // namespace
