// Internal paths of the JPEG line reader: sources that deliver a few bytes
// at a time, a component count the reader does not handle, and the depth
// choice that only the whole-image reader asks for.
#include "codecs/jpeg/jpeg_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <jpeglib.h>

#include "core/io/cpxio.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A memory source whose reads deliver at most 7 bytes.
class TrickleSource : public CPXIO_Memory {
public:
    // A short read is not the end of the data: the base class moves on by what was delivered, and
    // the reader has to keep asking. Code that expects a full buffer from one call would break on
    // this source.
    uint32_t Read(void* buffer, uint32_t n) override { return CPXIO_Memory::Read(buffer, std::min<uint32_t>(n, 7)); }
};

// A JPEG of `components` samples per pixel written by libjpeg directly
// (colour space unknown for counts other than 1, 3, 4).
Bytes LibjpegFile(int components, uint32_t w, uint32_t h) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal libjpeg error, so there is no error path
    // below. It must be set before the compressor is created.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer and size 0, libjpeg allocates the buffer itself and grows it as needed.
    // The caller has to free it.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    // An unknown space makes libjpeg store the samples without colour conversion, so any component
    // count can be written. It must be set before jpeg_set_defaults, which reads it.
    c.in_color_space = JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_UNKNOWN);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * components);
    for (uint32_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>(i * 5 + y);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    // Writes out the remaining data and sets the final out and size, so the copy has to come after
    // it.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + size);
    // Destroying the compressor does not release the memory destination's buffer.
    free(out);
    return b;
}

// Every row of a file through a source.
std::vector<Bytes> ReadRows(CPXIO& src, uint32_t bits, uint32_t flags, uint32_t* error) {
    // Collects rows until the first failure, so a broken file gives fewer than h rows. The error
    // is stored after opening and again after closing, which makes a failure at either stage
    // visible to the caller.
    std::vector<Bytes> rows;
    OperationStatus st;
    uint32_t w = 0, h = 0, index = 0;
    JpegReadHandle* r = px::InitReadJpegLines(&src, &w, &h, bits, flags, st);
    *error = st.error;
    // Without a handle there is nothing to destroy, and the error from opening is already stored.
    if (!r) return rows;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are packed without padding: 40 pixels at 24 bits take 120 bytes.
        Bytes row(static_cast<size_t>(w) * bits / 8);
        if (!px::ReadNextJpegLine(r, row.data(), &index, st)) break;
        rows.push_back(row);
    }
    // Reached after a failed line as well, so the handle is released on both paths.
    px::DestroyReadJpegLines(r, st);
    *error = st.error;
    return rows;
}

TEST(JpegLineReader, SourcesThatTrickleGiveTheSameRows) {
    Bytes file = LibjpegFile(3, 40, 24);  // 3 components of unknown space: read as RGB
    CPXIO_Memory whole;
    ASSERT_TRUE(whole.OpenSource(file.data(), static_cast<uint32_t>(file.size())));
    TrickleSource trickle;
    ASSERT_TRUE(trickle.OpenSource(file.data(), static_cast<uint32_t>(file.size())));
    uint32_t e1 = 9, e2 = 9;
    std::vector<Bytes> a = ReadRows(whole, 24, 0, &e1), b = ReadRows(trickle, 24, 0, &e2);
    EXPECT_EQ(e1, 0u);
    EXPECT_EQ(e2, 0u);
    // Without this count, two equally empty or cut-off results would pass the comparison below.
    ASSERT_EQ(a.size(), 24u);
    EXPECT_EQ(a, b);
    whole.Close();
    trickle.Close();
}

TEST(JpegLineReader, TwoComponentFilesAreRefused) {
    Bytes file = LibjpegFile(2, 16, 8);
    CPXIO_Memory src;
    ASSERT_TRUE(src.OpenSource(file.data(), static_cast<uint32_t>(file.size())));
    OperationStatus st;
    uint32_t w = 0, h = 0, bpp = 0;
    EXPECT_TRUE(px::GetJpegDims(&src, &w, &h, &bpp, nullptr, nullptr, nullptr, st));
    // Two components of 8 bits. The dimensions can be read although decoding the same file is
    // refused.
    EXPECT_EQ(bpp, 16u);
    for (uint32_t bits : {8u, 24u, 32u}) {
        // The dimension query and each earlier attempt have moved the read position, and the next
        // attempt must start at the file header.
        src.Rewind();
        uint32_t error = 0;
        EXPECT_TRUE(ReadRows(src, bits, 0, &error).empty());
        EXPECT_EQ(error, PX_ERR_JPEGLIB);
    }
    src.Close();
}

TEST(JpegLineReader, OutputKindTable) {
    struct Case {
        // A kind of 0 means that the combination is refused. With kJpegReadFileDepth the requested
        // depth gives way: gray asked for at 24 bits stays 8, and CMYK asked for at 32 becomes RGB
        // at 24. Adding kJpegReadCmyk32 to that last request turns it into a refusal.
        uint32_t colour, bits, flags, kind;
    } cases[] = {
        {px::kJpegColourGray, 8, 0, kJpegOutGray8},
        {px::kJpegColourGray, 24, 0, kJpegOutRgb24},
        {px::kJpegColourGray, 24, kJpegReadFileDepth, kJpegOutGray8},  // the file's depth wins
        {px::kJpegColourGray, 32, 0, 0},
        {px::kJpegColourRgb, 24, 0, kJpegOutRgb24},
        {px::kJpegColourRgb, 32, 0, 0},
        {px::kJpegColourCmyk, 24, 0, kJpegOutRgb24},
        {px::kJpegColourCmyk, 32, kJpegReadCmyk32, kJpegOutCmyk32},
        {px::kJpegColourYcck, 32, kJpegReadCmyk32, kJpegOutYcck32},
        {px::kJpegColourCmyk, 32, kJpegReadFileDepth, kJpegOutRgb24},
        {px::kJpegColourCmyk, 32, kJpegReadFileDepth | kJpegReadCmyk32, 0},
        {px::kJpegColourYcbcr, 24, 0, kJpegOutYcbcr24},
        {px::kJpegColourYcbcr, 8, 0, 0},
        {0, 24, 0, 0},
    };
    for (const Case& c : cases) {
        const char* message = nullptr;
        EXPECT_EQ(px::ChooseJpegOutputKind(c.colour, c.bits, c.flags, &message), c.kind)
            << c.colour << " " << c.bits << " " << c.flags;
        // A message must be set exactly when the choice is refused. This works because the pointer
        // is reset to null for each case.
        EXPECT_EQ(message == nullptr, c.kind != 0);
    }
}

}  // namespace
