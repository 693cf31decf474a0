// Round trips through our own writer and reader: every depth the reader
// returns unchanged, in strips and in tiles, uncompressed, LZW and Deflate.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "px6.h"

namespace {

// Writes a 37 x 19 test pattern with px6_WriteTIFF, reads it back with px6_ReadTIFF at the same
// depth and demands identical bytes, for each mix of depth, compression and layout. All rounds
// reuse one file, so the destination has to be closed before the source is opened and the source
// before the next round writes. The tile size is a library setting that outlives the calls and is
// put back at the end.
TEST(TiffWriteRoundTrip, EveryDepthStripsAndTilesThroughOurReader) {
    // With 16 x 16 tiles the image needs 3 x 2 of them, and those at the right and bottom edges
    // are only partly filled.
    px6_SetTIFFOutputTileSize(16, 16);
    std::vector<RGBQUAD> pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const DWORD w = 37, h = 19;
    const std::string folder = pxtest::MakeTempFolder("px6rt.");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/rt.tif";
    for (DWORD depth : {1u, 8u, 16u, 24u, 32u, 48u, 64u})
        for (DWORD compression : {1u, 5u, 8u})
            for (DWORD layout : {0u, 0x80u}) {
                SCOPED_TRACE(std::to_string(depth) + " bits, compression " + std::to_string(compression) +
                             (layout ? ", tiles" : ", strips"));
                // Rounds up to whole bytes: 37 pixels take 5 bytes at 1 bit and 111 at 24.
                const size_t row = (static_cast<size_t>(w) * depth + 7) / 8;
                std::vector<uint8_t> px(row * h);
                for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 29 + (i / row) * 3);
                if (depth == 1)  // padding bits past the last pixel read back as stored: keep them 0
                    for (DWORD y = 0; y < h; ++y) px[row * y + row - 1] &= 0xF8;
                const bool sixteen = depth == 16 || depth == 48 || depth == 64;
                // 8 bits gray (flags 2) so that the reader's gray palette maps the index back.
                const DWORD flags = layout | (depth == 8 ? 2u : 0u);
                HPXIO dest = px6_OpenFileDest(path.c_str(), FALSE);
                ASSERT_NE(dest, nullptr);
                // The stride counts 16-bit words for the 16-bit depths: a 48-bit row of 222 bytes
                // is passed as 111.
                const DWORD size = px6_WriteTIFF(dest, px.data(), w, h, depth,
                                                 static_cast<DWORD>(sixteen ? row / 2 : row), pal.data(), compression,
                                                 nullptr, flags);
                ASSERT_GT(size, 0u);
                ASSERT_EQ(px6_GetLastError(), 0u);
                EXPECT_EQ(px6_CloseDest(dest), size);

                HPXIO src = px6_OpenFileSource(path.c_str());
                DWORD ow = 0, oh = 0;
                RGBQUAD outPal[256];
                HGLOBAL block = px6_ReadTIFF(src, &ow, &oh, depth, outPal, 0, 0);
                px6_CloseSource(src);
                ASSERT_NE(block, nullptr) << px6_GetLastError();
                EXPECT_EQ(ow, w);
                EXPECT_EQ(oh, h);
                ASSERT_GE(GlobalSize(block), px.size());
                EXPECT_EQ(std::memcmp(block, px.data(), px.size()), 0);
                GlobalFree(block);
            }
    px6_SetTIFFOutputTileSize(0, 0);
    std::remove(path.c_str());
    // Removes only an empty folder, so the file has to go first.
    std::filesystem::remove(folder);
}

}  // namespace
