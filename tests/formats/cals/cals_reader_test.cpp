// CALS reader: header records and their spellings, hand-coded Group 4
// rasters (modes, runs, damage), and libtiff-made fixtures against
// ImageMagick's reading of the source TIFF and of the CALS file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats/cals/g4_code_trees.h"
#include "support/test_support.h"

namespace {

using pxtest::MemorySource;
using pxtest::TakeBlock;

const char* const kConvert = "/usr/bin/convert";

std::string Fixture(const std::string& name) { return std::string(PX6_TEST_DATA_DIR) + "/cals/" + name; }

// A file that cannot be opened gives an empty vector, not an error. A lost fixture therefore shows
// up later, as a failed ParsePbm or as a refused header.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The 2048-byte header made of the given records (each padded to 128 bytes).
std::vector<uint8_t> Header(const std::vector<std::string>& records) {
    // Filling with spaces first gives the padding: a record shorter than 128 bytes leaves blanks
    // behind it. Sixteen records of 128 bytes make up the 2048.
    std::vector<uint8_t> h(2048, ' ');
    // Both limits keep the copy inside the block. Records after the sixteenth are dropped, and a
    // longer text is cut at 128 bytes so it cannot run into the next record.
    for (size_t i = 0; i < records.size() && i < 16; ++i)
        std::memcpy(h.data() + 128 * i, records[i].data(), std::min<size_t>(records[i].size(), 128));
    return h;
}

TEST(CalsReader, HeaderRecordsAndTheirSpellings) {
    // The accepted rows fix what the parser tolerates: upper, lower and mixed case, "rdensty"
    // beside "rdensity", blanks around the numbers, colons before the name, and text after a
    // second colon, so "75:x" reads as 75. A density of 0 comes out as 300. The refused rows hold
    // zeros for the sizes, because the loop leaves those fields unchecked.
    const struct {
        std::vector<std::string> records;
        DWORD error, width, height;
        double density;
    } rows[] = {
        {{"rtype: 1", "rpelcnt: 001728,002200", "rdensty: 0200"}, 0, 1728, 2200, 200},
        {{"RTYPE: 1", "RPELCNT: 001728,002200", "RDENSTY: 0200"}, 0, 1728, 2200, 200},
        {{"Dtype:1", "rPelCnt:  17 ,  5", "RDENSITY:   0"}, 0, 17, 5, 300},
        {{"notes: a: b", "::rtype: 1", "rpelcnt: 8,9", "rdensity: 75:x"}, 0, 8, 9, 75},
        {{"rtype: 2", "rtype: 1", "rpelcnt: 1,1", "rdensty: 1", "rpelcnt: 3,4"}, 0, 3, 4, 1},  // the last wins
        {{"rtype: 2", "rpelcnt: 001728,002200", "rdensty: 0200"}, PX_ERR_CALSTYPE, 0, 0, 0},
        {{"rtype: 1", "rdensty: 0200"}, PX_ERR_CALSHEADER, 0, 0, 0},
        {{"rtype: 1", "rpelcnt: 1728", "rdensty: 0200"}, PX_ERR_CALSHEADER, 0, 0, 0},
        {{"rtype: 1", "rpelcnt: 1728,", "rdensty: 0200"}, PX_ERR_CALSHEADER, 0, 0, 0},
        {{"rtype: 1", "rpelcnt: 1728,2200"}, PX_ERR_CALSHEADER, 0, 0, 0},
        {{"rtype:", "rpelcnt: 1728,2200", "rdensty: 200"}, PX_ERR_CALSHEADER, 0, 0, 0},
        {{"rtypes: 1", "rpelcnt: 1728,2200", "rdensty: 200"}, PX_ERR_CALSHEADER, 0, 0, 0},
    };
    for (const auto& r : rows) {
        // Indexing the second record needs at least two records in a row, so a new case with a
        // single record would break this line.
        SCOPED_TRACE(r.records[0] + " | " + r.records[1]);
        const std::vector<uint8_t> bytes = Header(r.records);
        MemorySource src(bytes);
        DWORD w = 0, h = 0;
        ResolutionInfo res = {0, 0, 0};
        EXPECT_EQ(px6_GetCALSDims(src.io, &w, &h, &res, 0), r.error == 0);
        // The code is compared for accepted headers too, where it has to be 0.
        EXPECT_EQ(px6_GetLastError(), r.error);
        if (r.error) continue;
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, r.height);
        EXPECT_EQ(res.x, r.density);
        EXPECT_EQ(res.y, r.density);
        EXPECT_EQ(res.unit, 2u);
    }
}

TEST(CalsReader, ShortHeaderAndArguments) {
    std::vector<uint8_t> bytes = Header({"rtype: 1", "rpelcnt: 8,8", "rdensty: 200"});
    // The three records end at byte 384, so they survive the cut whole. The refusal can then come
    // only from the length being 48 bytes under 2048.
    bytes.resize(2000);
    MemorySource src(bytes);
    DWORD w = 0, h = 0;
    // The resolution pointer is null here, yet the expected code is the header error. A null
    // width, two lines down, is what counts as a bad argument.
    EXPECT_FALSE(px6_GetCALSDims(src.io, &w, &h, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CALSHEADER);
    EXPECT_FALSE(px6_GetCALSDims(src.io, nullptr, &h, nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(px6_ReadCALS(nullptr, &w, &h, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

// Each tree decodes every code it was built from to its own leaf.
TEST(CalsReader, CodeTreesAreBuiltFromPrefixCodes) {
    px::G4CodeTrees trees;
    ASSERT_EQ(px::BuildG4CodeTrees(trees), 0u);
    // White 64 "11011" and black 0 "0000110111" through the lookup tables.
    const auto& w64 = trees.white.Lookup(0x1B << 7);
    EXPECT_EQ(w64.length, 5);
    EXPECT_EQ(w64.kind, px::kG4MakeUp);
    EXPECT_EQ(w64.value, 64);
    // The black index is 13 bits wide: the ten-bit code 0x37 is shifted by 3 to fill it.
    const auto& b0 = trees.black.Lookup(0x37 << 3);
    EXPECT_EQ(b0.length, 10);
    EXPECT_EQ(b0.kind, px::kG4Terminating);
    EXPECT_EQ(b0.value, 0);
    // The end-of-block code needs the walk past the table.
    EXPECT_EQ(trees.mode.Lookup(0).kind, px::kG4Inner);
    // The mode index has 7 bits. Seven zeros use them all up without reaching a leaf, so the entry
    // names an inner node and reports the 7 bits already spent.
    EXPECT_EQ(trees.mode.Lookup(0).length, 7);
    EXPECT_EQ(trees.mode.Lookup(1).length, 0) << "six zeros and a one: in no tree";
    // 0x40 is a one followed by six zeros, that is the one-bit V0 code with filler bits behind it.
    EXPECT_EQ(trees.mode.Lookup(0x40).kind, px::kG4Vertical);
    EXPECT_EQ(trees.white.Lookup(0).length, 0) << "the fax end-of-line code is not a run";
    // 104 codes per colour: 64 terminating, 27 make-up, 13 extended make-up.
    uint32_t leaves = 0;
    // The comparison adds 1 for a leaf and 0 for an inner node. A total of 104 shows that no code
    // overwrote another and none was left out.
    for (uint32_t i = 0; i < trees.white.NodeCount(); ++i) leaves += trees.white.Node(i).kind != px::kG4Inner;
    EXPECT_EQ(leaves, 104u);
}

// A raster written code by code.
struct Raster {
    std::vector<uint8_t> bytes;
    // Bits written so far. The remainder by 8 is the position inside the last byte, and a
    // remainder of 0 means that the next bit opens a new byte.
    uint32_t used = 0;
    // Appends a text of ones and zeros, highest bit first, and returns the object so that calls
    // can be chained. Blanks are skipped before the byte test and take no room. "001" followed by
    // "1011 011" gives the ten bits 00110110 11, stored as 0x36 0xC0 with the unused low bits
    // zero.
    Raster& Bits(const char* s) {
        for (; *s; ++s) {
            if (*s == ' ') continue;
            if (used % 8 == 0) bytes.push_back(0);
            if (*s == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
            ++used;
        }
        return *this;
    }
};

// Two end-of-line codes in a row, 24 bits, which close a Group 4 raster.
constexpr const char* kEofb = "000000000001 000000000001";
constexpr const char* kV0 = "1";
constexpr const char* kH = "001";
constexpr const char* kP = "0001";

// Rows as text: '#' black, '.' white.
std::vector<std::string> RowsOf(const std::vector<uint8_t>& bits, uint32_t width, uint32_t height) {
    std::vector<std::string> rows;
    const uint32_t rowBytes = (width + 7) / 8;
    // The size test ends the loop at the first incomplete row, so a short buffer gives fewer rows
    // instead of a read past its end.
    for (uint32_t y = 0; y < height && (y + 1) * rowBytes <= bits.size(); ++y) {
        std::string r;
        // The leftmost pixel is the top bit of its byte, and a set bit is white. Pixel 10 is in
        // byte 1 and is brought down by a shift of 5.
        for (uint32_t x = 0; x < width; ++x) r += (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? '.' : '#';
        rows.push_back(r);
    }
    return rows;
}

TEST(CalsReader, HandCodedRasters) {
    const std::string white(16, '.');
    // In the second case H with 00111 and 0011 codes white 10 and black 5, so the colour changes
    // at 10 and 15, and one V0 runs to the edge at 16. Row 1 needs three V0 to copy the changes at
    // 10, 15 and 16, which makes four in total. The run past the width is white 14 plus black 5,
    // ending at 19, and VR3 lands at 16 + 3 = 19 as well.
    const struct {
        const char* name;
        Raster raster;
        uint32_t width, height;
        DWORD error;
        // The picture expected back even when the error is set: finished rows keep their pixels,
        // while the row that failed and those after it are white.
        std::vector<std::string> rows;
    } cases[] = {
        {"only the end of block", Raster().Bits(kEofb), 16, 3, 0, {white, white, white}},
        {"horizontal white 10 black 5, then V0",
         Raster().Bits(kH).Bits("00111 0011").Bits(kV0).Bits(kV0).Bits(kV0).Bits(kV0).Bits(kEofb), 16, 2, 0,
         {"..........#####.", "..........#####."}},
        {"pass mode over a black stretch",
         // Row 0: black 4-7 and 12-13. Row 1: V0 to 4, pass to 12, V0 to 14, V0 to the end.
         Raster().Bits(kH).Bits("1011 011").Bits(kH).Bits("1011 11").Bits(kV0)
             .Bits(kV0).Bits(kP).Bits(kV0).Bits(kV0).Bits(kEofb), 16, 2, 0,
         {"....####....##..", "....##########.."}},
        {"every row done without the end of block", Raster().Bits(kV0).Bits(kV0), 16, 2, 0, {white, white}},
        {"a run past the width", Raster().Bits(kV0).Bits(kH).Bits("110100 0011").Bits(kEofb), 16, 2,
         PX_ERR_CALSHEADER, {white, white}},
        {"VR3 past the width", Raster().Bits("0000011").Bits(kEofb), 16, 1, PX_ERR_CALSHEADER, {white}},
        {"a code in no tree", Raster().Bits(kH).Bits("00111 0011").Bits(kV0).Bits("0000001 0000"), 16, 2,
         PX_ERR_CALSHEADER, {"..........#####.", white}},
        {"data ending before the end of block",
         Raster().Bits(kH).Bits("00111 0011").Bits(kV0).Bits(kV0).Bits(kV0).Bits(kV0), 16, 3,
         PX_ERR_CALSHEADER, {"..........#####.", "..........#####.", white}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = Header({"rtype: 1", "rpelcnt: " + std::to_string(c.width) + "," +
                                                            std::to_string(c.height), "rdensty: 300"});
        // The raster starts directly behind the 2048 header bytes, with nothing in between.
        file.insert(file.end(), c.raster.bytes.begin(), c.raster.bytes.end());
        MemorySource src(file);
        DWORD w = 0, h = 0;
        const std::vector<uint8_t> got = TakeBlock(px6_ReadCALS(src.io, &w, &h, 0));
        EXPECT_EQ(px6_GetLastError(), c.error);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // A damaged raster still gives a block for the whole image, for example 2 * 3 = 6 bytes
        // for 16 by 3 pixels. The assertion stops the case before rows are compared in a block of
        // the wrong size.
        ASSERT_EQ(got.size(), (c.width + 7) / 8 * c.height) << "the rows decoded so far come back";
        EXPECT_EQ(RowsOf(got, c.width, c.height), c.rows);
    }
}

TEST(CalsReader, ImpossibleSizesAreRefused) {
    // The first size fits 32-bit fields but needs about 2 * 10^18 bytes, the second has a width
    // above 32 bits, and the third has no width at all. Such a header gives no block, unlike a
    // damaged raster, which gives back a partial image.
    for (const char* size : {"rpelcnt: 4000000000,4000000000", "rpelcnt: 99999999999,99999", "rpelcnt: 0,10"}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> file = Header({"rtype: 1", size, "rdensty: 300"});
        MemorySource src(file);
        DWORD w = 0, h = 0;
        EXPECT_EQ(px6_ReadCALS(src.io, &w, &h, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_CALSHEADER);
    }
}

// The pixels of a P4 file as our 1-bit rows (1 = white).
bool ParsePbm(const std::vector<uint8_t>& pbm, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rows) {
    unsigned w = 0, h = 0;
    int consumed = 0;
    // sscanf needs terminated text, which the raw file is not, so the first 64 bytes or fewer are
    // copied into a string.
    const std::string head(pbm.begin(), pbm.begin() + std::min<size_t>(pbm.size(), 64));
    // The %n conversion stores the number of characters read but is not counted in the result,
    // hence 2. An empty file, as after a failed conversion, ends here with false.
    if (std::sscanf(head.c_str(), "P4 %u %u%n", &w, &h, &consumed) != 2) return false;
    // One whitespace character separates the height from the pixels, and it is not part of the
    // count.
    const size_t at = static_cast<size_t>(consumed) + 1;
    const size_t size = static_cast<size_t>((w + 7) / 8) * h;
    // The outputs are written after this test, so a false return leaves them as they were.
    if (pbm.size() < at + size) return false;
    rows->assign(pbm.begin() + static_cast<std::ptrdiff_t>(at), pbm.begin() + static_cast<std::ptrdiff_t>(at + size));
    // P4 stores black as 1, the reverse of our rows. The flip also turns the padding bits over,
    // which is why comparisons go through Masked.
    for (auto& b : *rows) b = static_cast<uint8_t>(~b);
    *width = w;
    *height = h;
    return true;
}

// The pixels of a 1-bit image with the bits after the last pixel of each row cleared.
std::vector<uint8_t> Masked(std::vector<uint8_t> rows, uint32_t width) {
    const uint32_t rowBytes = (width + 7) / 8;
    // At a width of 17 a row has 3 bytes and one pixel in the last. 0xFF00 >> 1 is 0x7F80, whose
    // low byte 0x80 keeps just that pixel. Widths divisible by 8 have no spare bits, and there a
    // mask of 0xFF00 would wipe the whole byte.
    if (width % 8)
        for (size_t i = rowBytes - 1; i < rows.size(); i += rowBytes) rows[i] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    return rows;
}

std::vector<uint8_t> ConvertToPbm(const std::string& input, const pxtest::TempDir& dir) {
    // Later calls with the same directory overwrite this file, so its bytes are read back before
    // returning.
    const std::string out = dir.File("out.pbm");
    if (!pxtest::RunCommand(std::string(kConvert) + " '" + input + "' pbm:" + out + " 2>/dev/null")) return {};
    return ReadFileBytes(out);
}

std::vector<uint8_t> ReadCalsFile(const std::string& path, DWORD* w, DWORD* h, DWORD* error) {
    const std::vector<uint8_t> file = ReadFileBytes(path);
    MemorySource src(file);
    // The error code is fetched right after this, before another px6_ call can replace it.
    std::vector<uint8_t> got = TakeBlock(px6_ReadCALS(src.io, w, h, 0));
    *error = px6_GetLastError();
    return got;
}

TEST(CalsReader, LibtiffFixturesDecodeToImageMagicksPixels) {
    if (!pxtest::HaveTool(kConvert)) GTEST_SKIP() << "needs /usr/bin/convert";
    pxtest::TempDir dir;
    const struct {
        const char* name;
        double density;
    } rows[] = {{"page", 200}, {"odd", 400}, {"small", 300}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        uint32_t pw = 0, ph = 0;
        std::vector<uint8_t> want;
        ASSERT_TRUE(ParsePbm(ConvertToPbm(Fixture(std::string(r.name) + ".tif"), dir), &pw, &ph, &want));
        DWORD w = 0, h = 0, error = 0;
        const std::vector<uint8_t> got = ReadCalsFile(Fixture(std::string(r.name) + ".cal"), &w, &h, &error);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(w, pw);
        EXPECT_EQ(h, ph);
        // Padding bits may differ between the two sources, so they are cleared on both sides
        // first.
        EXPECT_EQ(Masked(got, w), Masked(want, pw));
        // The resolution of the header.
        const std::vector<uint8_t> file = ReadFileBytes(Fixture(std::string(r.name) + ".cal"));
        MemorySource src(file);
        ResolutionInfo res = {0, 0, 0};
        EXPECT_TRUE(px6_GetCALSDims(src.io, &w, &h, &res, 0));
        EXPECT_EQ(res.x, r.density);
    }
}

// Changing elements past 65535: a 66001-pixel row (ImageMagick refuses such
// widths, so the source drawing itself is the reference).
TEST(CalsReader, WideRowsDecode) {
    uint32_t pw = 0, ph = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(ParsePbm(ReadFileBytes(Fixture("wide.pbm")), &pw, &ph, &want));
    DWORD w = 0, h = 0, error = 0;
    const std::vector<uint8_t> got = ReadCalsFile(Fixture("wide.cal"), &w, &h, &error);
    EXPECT_EQ(error, 0u);
    // A column kept in 16 bits would wrap here, with 66001 turning into 465.
    ASSERT_EQ(w, 66001u);
    EXPECT_EQ(Masked(got, w), Masked(want, pw));
    // Black pixels far right of 65535 exist in the drawing.
    bool farBlack = false;
    const uint32_t rowBytes = (w + 7) / 8;
    // The search begins 64 columns past 65536, so a black pixel found here has a position that 16
    // bits cannot hold. Without one the test would prove nothing about wide rows.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 65600; x < w && !farBlack; ++x) farBlack = !((want[y * rowBytes + x / 8] >> (7 - x % 8)) & 1);
    EXPECT_TRUE(farBlack);
}

TEST(CalsReader, ImageMagickReadsOurFixturesAlike) {
    if (!pxtest::HaveTool(kConvert)) GTEST_SKIP() << "needs /usr/bin/convert";
    pxtest::TempDir dir;
    // ImageMagick's own reader takes only the lower-case "rtype", "rpelcnt"
    // and "rdensty" spellings, so the other fixtures are left out here.
    uint32_t pw = 0, ph = 0;
    std::vector<uint8_t> theirs;
    // The "cals:" prefix makes ImageMagick use its CALS reader, whatever it would have guessed
    // from the file.
    ASSERT_TRUE(ParsePbm(ConvertToPbm("cals:" + Fixture("page.cal"), dir), &pw, &ph, &theirs));
    DWORD w = 0, h = 0, error = 0;
    const std::vector<uint8_t> ours = ReadCalsFile(Fixture("page.cal"), &w, &h, &error);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(w, pw);
    EXPECT_EQ(h, ph);
    EXPECT_EQ(Masked(ours, w), Masked(theirs, pw));
}

TEST(CalsReader, TruncatedRasterKeepsTheRowsDecoded) {
    DWORD w = 0, h = 0, error = 0;
    const std::vector<uint8_t> whole = ReadCalsFile(Fixture("page.cal"), &w, &h, &error);
    ASSERT_EQ(error, 0u);
    std::vector<uint8_t> file = ReadFileBytes(Fixture("page.cal"));
    // Keeps the complete header and the first half of the raster bytes, so the failure comes from
    // the pixel data.
    file.resize(2048 + (file.size() - 2048) / 2);
    MemorySource src(file);
    const std::vector<uint8_t> part = TakeBlock(px6_ReadCALS(src.io, &w, &h, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CALSHEADER);
    // Equal sizes are needed before the row comparison below, which indexes both blocks with the
    // same offsets.
    ASSERT_EQ(part.size(), whole.size());
    const size_t rowBytes = (w + 7) / 8;
    size_t sameRows = 0;
    // Counts the leading rows that agree. The test against h comes first and keeps the index
    // inside the blocks. More than 10 shows that decoding got going, and fewer than h shows that
    // the cut had an effect.
    while (sameRows < h && std::memcmp(&part[sameRows * rowBytes], &whole[sameRows * rowBytes], rowBytes) == 0)
        ++sameRows;
    EXPECT_GT(sameRows, 10u);
    EXPECT_LT(sameRows, h);
    // The rows never reached stay white.
    EXPECT_EQ(part.back(), 0xFF);
}

TEST(CalsReader, CancelKeepsTheRowsDecoded) {
    const std::vector<uint8_t> file = ReadFileBytes(Fixture("page.cal"));
    MemorySource src(file);
    // The 5 is the index of the progress call that cancels. Calls 0 to 4 go through, so the log
    // ends with six entries.
    pxtest::ScopedProgressLog progress(5);
    DWORD w = 0, h = 0;
    const std::vector<uint8_t> got = TakeBlock(px6_ReadCALS(src.io, &w, &h, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_CANCELLED);
    // A cancelled read still returns its block, whereas the metafile reader returns null.
    EXPECT_FALSE(got.empty());
    ASSERT_EQ(progress.log.calls.size(), 6u);
    EXPECT_EQ(progress.log.calls[5], std::make_pair(5u, 120u));
}

}  // namespace
