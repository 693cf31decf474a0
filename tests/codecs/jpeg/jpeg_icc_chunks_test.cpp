// Cutting an ICC profile into JPEG APP2 chunks.
#include "codecs/jpeg/jpeg_icc_chunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Returns void because ASSERT_TRUE needs it; a failure leaves only this helper, not the calling
// test. The bytes repeat every 256, and 65519 is no multiple of that: the second chunk starts with
// 36 and the first with 1, so data taken from the wrong offset is noticed.
void FillProfile(PXArray<unsigned char>& p, uint32_t size) {
    ASSERT_TRUE(p.Resize(size));
    for (uint32_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i * 13 + 1);
}

TEST(IccChunks, SizesAroundTheChunkLimit) {
    struct Case {
        uint32_t size;
        // A JPEG segment length is at most 65535 and counts its own 2 bytes. Less the 14 bytes of
        // ICC header, that leaves 65519 for the profile.
        std::vector<uint32_t> payloads;  // profile bytes per chunk
    } cases[] = {
        {1, {1}},
        {65519, {65519}},
        {65520, {65519, 1}},
        {3 * 65519 + 7, {65519, 65519, 65519, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PXArray<unsigned char> profile;
        FillProfile(profile, c.size);
        PXPtrVector<PXArray<unsigned char>> chunks;
        OperationStatus st;
        ASSERT_TRUE(px::BuildIccChunks(profile, chunks, st));
        EXPECT_EQ(st.error, 0u);
        ASSERT_EQ(chunks.Size(), c.payloads.size());
        uint32_t offset = 0;
        for (size_t k = 0; k < chunks.Size(); ++k) {
            const PXArray<unsigned char>& chunk = *chunks[k];
            // The 14 extra bytes are the 12-byte identifier with its zero, the chunk number and
            // the chunk count.
            ASSERT_EQ(chunk.Count(), c.payloads[k] + 14);
            EXPECT_EQ(std::memcmp(chunk.Data(), "ICC_PROFILE\0", 12), 0);
            // Chunk numbers start at 1, while k starts at 0.
            EXPECT_EQ(chunk[12], k + 1);
            EXPECT_EQ(chunk[13], c.payloads.size());
            EXPECT_EQ(std::memcmp(chunk.Data() + 14, profile.Data() + offset, c.payloads[k]), 0);
            offset += c.payloads[k];
        }
    }
}

TEST(IccChunks, NoProfileAndTooManyChunks) {
    PXPtrVector<PXArray<unsigned char>> chunks;
    chunks.Add(new PXArray<unsigned char>());  // cleared first
    OperationStatus st;
    PXArray<unsigned char> none;
    EXPECT_FALSE(px::BuildIccChunks(none, chunks, st));
    // Having no profile returns false without an error, so callers must look at the status to tell
    // it from a real failure.
    EXPECT_EQ(st.error, 0u);
    EXPECT_EQ(chunks.Size(), 0u);

    // 255 chunks is the most the one-byte count can say.
    PXArray<unsigned char> largest;
    FillProfile(largest, 255u * 65519u);
    ASSERT_TRUE(px::BuildIccChunks(largest, chunks, st));
    ASSERT_EQ(chunks.Size(), 255u);
    EXPECT_EQ((*chunks[254])[12], 255);
    EXPECT_EQ((*chunks[254])[13], 255);
    largest.Release();

    PXArray<unsigned char> tooLarge;
    // One byte more would need a 256th chunk, a number that does not fit in one byte.
    FillProfile(tooLarge, 255u * 65519u + 1);
    EXPECT_FALSE(px::BuildIccChunks(tooLarge, chunks, st));
    EXPECT_EQ(st.error, PX_ERR_BADARG);
    // The list still held 255 chunks from the call before, so a failure must empty it too.
    EXPECT_EQ(chunks.Size(), 0u);
}

}  // namespace
