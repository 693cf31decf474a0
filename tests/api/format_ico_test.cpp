// Icon and cursor frames through the exports: files made by ImageMagick and
// netpbm against their own readings, written icons read back by ImageMagick
// and PIL, and malformed files.
#include <algorithm>
#include <set>

#include "format_bmp_test_util.h"

using bmptest::Bytes;
using bmptest::Capture;
using bmptest::kConvert;
using bmptest::ReadFileBytes;
using bmptest::Source;
using bmptest::WriteFileBytes;

namespace {

// Feeds icon and cursor files to px6_ReadIconFrames, flattens the frames from px6_GetIconFrame to
// RGBA, and compares them with what outside tools decode from the same files. The writing tests
// queue frames with px6_AddIcon, turn the queue into a file with px6_FinishIconWrite, and decode
// the result again. The library keeps the frames read and the frames queued as two separate lists
// that outlive a test: px6_ClearIcons(0) empties the first, px6_ClearIcons(1) the second. Tests
// must therefore clear what they rely on being empty. Comparisons against a tool are skipped where
// it is not installed.
constexpr const char* kWinicontopam = "/usr/bin/winicontopam";
constexpr const char* kPython = "/usr/bin/python3";

std::string IcoPath(const std::string& name) { return std::string(PX6_TEST_DATA_DIR) + "/ico/" + name; }
std::string TempFile(const std::string& name) { return std::string(::testing::TempDir()) + "/px6_ico_" + name; }

// The top byte is widened to unsigned before its shift, since a value of 0x80 or more shifted by
// 24 would not fit an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The RGBA pixels (top-down) of a frame: the image DIB through its table,
// the alpha of 32-bit images or else the AND mask (set bits transparent).
Bytes FrameRgba(const PXIconFrame& f) {
    // The block starts with a 40-byte DIB header: width at 4, height at 8, bit count at 14,
    // colours used at 32. The height counts image rows alone; it is not doubled for the mask as
    // inside an icon file.
    const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(f.image));
    const uint32_t w = Le32(dib + 4), h = Le32(dib + 8), bits = dib[14] | (dib[15] << 8);
    const uint32_t used = Le32(dib + 32);
    // Zero colours used means a full table, so a 4-bit frame has 16 entries, or 64 bytes, before
    // its pixels.
    const uint32_t table = bits <= 8 ? (used ? used : 1u << bits) : 0;
    const uint8_t* pal = dib + 40;
    const uint8_t* px = pal + 4 * table;
    const size_t row = (w * bits + 31) / 32 * 4;
    const uint8_t* mask = nullptr;
    // The mask is a 1-bit DIB of its own, so its rows begin after a 40-byte header and two 4-byte
    // colours.
    if (f.mask) mask = static_cast<const uint8_t*>(GlobalLock(f.mask)) + 40 + 8;
    // Mask rows are padded to 4 bytes like image rows: 16 pixels need 2 bytes but take 4.
    const size_t maskRow = (w + 31) / 32 * 4;
    Bytes out(4 * size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // DIB rows run bottom-up, so output row 0 comes from stored row h - 1.
            const uint8_t* r = px + (h - 1 - y) * row;
            uint8_t* o = &out[4 * (size_t(y) * w + x)];
            const uint8_t* c;
            if (bits >= 24) {
                c = r + x * (bits / 8);
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 is the low half of
                // byte 2; at 1 bit, x = 9 is bit 6 of byte 1.
                const uint32_t idx = bits == 8 ? r[x] : bits == 4 ? (r[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                                   : (r[x / 8] >> (7 - x % 8)) & 1;
                c = pal + 4 * idx;
            }
            // Table entries and direct pixels both store blue first, so one swap serves every
            // depth.
            o[0] = c[2];
            o[1] = c[1];
            o[2] = c[0];
            o[3] = bits == 32 ? c[3] : 255;
            if (bits != 32 && mask && ((mask[(h - 1 - y) * maskRow + x / 8] >> (7 - x % 8)) & 1)) o[3] = 0;
        }
    // Only the locks are released; the handles still belong to whoever supplied the frame.
    GlobalUnlock(f.image);
    if (f.mask) GlobalUnlock(f.mask);
    return out;
}

Bytes MagickFrame(const std::string& path, int i) {
    // The quotes also keep the shell from treating the brackets as a pattern. With error output
    // dropped, a failed run shows up as a size mismatch in ExpectSamePixels.
    return Capture(std::string(kConvert) + " '" + path + "[" + std::to_string(i) + "]' -depth 8 rgba:- 2>/dev/null");
}

// The raster of winicontopam's PAM of image i (RGB_ALPHA).
Bytes NetpbmFrame(const std::string& path, int i) {
    const Bytes pam = Capture(std::string(kWinicontopam) + " -image " + std::to_string(i) + " '" + path +
                              "' 2>/dev/null");
    const std::string s(pam.begin(), pam.end());
    const size_t at = s.find("ENDHDR\n");
    // The raster starts right after the 7 bytes of the end marker. Without a marker the result is
    // empty, which fails the size check later.
    return at == std::string::npos ? Bytes() : Bytes(pam.begin() + long(at + 7), pam.end());
}

// Pixels equal where the oracle sees them: RGB compared only where opaque
// (readers differ in what they put under transparent pixels).
void ExpectSamePixels(const Bytes& ours, const Bytes& want, const char* what) {
    // Sizes must match before the loop, which indexes both buffers by the length of one. A failed
    // ASSERT leaves only this helper, so the calling test carries on.
    ASSERT_EQ(ours.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i += 4) {
        ASSERT_EQ(ours[i + 3], want[i + 3]) << what << " alpha of pixel " << i / 4;
        if (want[i + 3] == 0) continue;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(ours[i + k], want[i + k]) << what << " pixel " << i / 4;
    }
}

struct ReadCase {
    const char* file;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;  // width, height of each frame
    // Runs parallel to sizes: entry i of both describes frame i in directory order.
    std::vector<DWORD> bits;
    bool netpbm;  // winicontopam reads it
};

// Every frame of every file equals ImageMagick's (and winicontopam's)
// reading; PNG frames carry no mask; a cursor reads like an icon.
TEST(IconRead, FramesMatchTheTools) {
    if (!bmptest::HaveTool(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
    const ReadCase cases[] = {
        {"im_multi.ico", {{256, 256}, {32, 32}, {16, 16}}, {32, 32, 32}, true},
        {"im_palette.ico", {{16, 16}}, {4}, false},
        {"pm_icon.ico", {{24, 24}}, {32}, true},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = IcoPath(c.file);
        for (int type : {1, 2}) {
            Bytes file = ReadFileBytes(path);
            ASSERT_FALSE(file.empty());
            // Byte 2 is the low byte of the type field, 1 for an icon and 2 for a cursor. Only the
            // copy in memory changes, so the tools still read the icon on disk.
            file[2] = static_cast<uint8_t>(type);
            Source src(file);
            // Starts at a value no case expects, so a count that is never written cannot pass.
            DWORD count = 99;
            ASSERT_TRUE(px6_ReadIconFrames(src.io, &count)) << px6_GetLastError();
            ASSERT_EQ(count, c.sizes.size());
            for (DWORD i = 0; i < count; ++i) {
                PXIconFrame f{};
                ASSERT_TRUE(px6_GetIconFrame(i, &f));
                EXPECT_EQ(f.index, i);
                EXPECT_EQ(f.width, c.sizes[i].first);
                EXPECT_EQ(f.height, c.sizes[i].second);
                EXPECT_EQ(f.bitsPerPixel, c.bits[i]);
                const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(f.image));
                // In these files the 256-pixel frame is the PNG one, so exactly that frame must
                // come without a mask.
                const bool png = f.width == 256;
                EXPECT_EQ(f.mask == nullptr, png);
                GlobalUnlock(f.image);
                (void)dib;
                const Bytes ours = FrameRgba(f);
                ExpectSamePixels(ours, MagickFrame(path, int(i)), "ImageMagick");
                if (c.netpbm && type == 1 && bmptest::HaveTool(kWinicontopam))
                    ExpectSamePixels(ours, NetpbmFrame(path, int(i)), "winicontopam");
            }
            PXIconFrame past{};
            // Running past the last frame returns FALSE but leaves no error code, which lets a
            // caller loop until FALSE and still tell the end from a failure.
            EXPECT_FALSE(px6_GetIconFrame(count, &past));
            EXPECT_EQ(px6_GetLastError(), PX_ERR_OK);
        }
    }
    EXPECT_FALSE(px6_GetIconFrame(0, nullptr));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(px6_ClearIcons(0));
    PXIconFrame f{};
    EXPECT_FALSE(px6_GetIconFrame(0, &f));
}

// Frames read from the tools' files, written again: ImageMagick and PIL read
// every frame, with the same pixels.
TEST(IconWrite, WrittenIconsOpenEverywhere) {
    const std::string in = IcoPath("im_multi.ico");
    const Bytes file = ReadFileBytes(in);
    Source src(file);
    DWORD count = 0;
    ASSERT_TRUE(px6_ReadIconFrames(src.io, &count));
    // Empties the write queue only; the frames just read are still fetched below.
    ASSERT_TRUE(px6_ClearIcons(1));
    std::vector<Bytes> want;
    for (DWORD i = 0; i < count; ++i) {
        PXIconFrame f{};
        ASSERT_TRUE(px6_GetIconFrame(i, &f));
        want.push_back(FrameRgba(f));
        // A missing mask marks a frame that came from PNG. It has to go back as PNG, because
        // px6_AddIcon refuses a DIB frame without a mask.
        ASSERT_TRUE(px6_AddIcon(&f, f.mask ? 0 : PX6_ICON_PNG)) << px6_GetLastError();
    }
    // A 4-bit frame of its own: 16 colours, 64 + 128 + 64 bytes after the header.
    Bytes palFile = ReadFileBytes(IcoPath("im_palette.ico"));
    Source palSrc(palFile);
    // The count pointer may be null. This read replaces the earlier frames, so index 0 is now the
    // palette frame, while the three already queued stay queued.
    ASSERT_TRUE(px6_ReadIconFrames(palSrc.io, nullptr));
    PXIconFrame four{};
    ASSERT_TRUE(px6_GetIconFrame(0, &four));
    want.push_back(FrameRgba(four));
    ASSERT_TRUE(px6_AddIcon(&four, 0));

    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    ASSERT_TRUE(px6_FinishIconWrite(dest, 0)) << px6_GetLastError();
    DWORD size = 0;
    px6_GetSize(dest, &size);
    Bytes out(size);
    px6_Seek(dest, 0, 0);
    px6_Read(dest, out.data(), size);
    px6_CloseDest(dest);
    // 6 bytes of header and four 16-byte directory entries come before any frame data.
    ASSERT_GT(out.size(), 6u + 16 * 4);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[4], 4);
    // The fourth entry, at byte 54, describes the palette frame.
    const uint8_t* e = &out[6 + 16 * 3];
    EXPECT_EQ(e[0], 16);
    EXPECT_EQ(e[2], 16) << "colour count";
    // 40 bytes of header, 64 of colours, 16 rows of 8 bytes and 16 mask rows of 4 make 296.
    EXPECT_EQ(Le32(e + 8), 296u);
    EXPECT_EQ(out[6], 0) << "256 is stored as 0";

    // Read back by us.
    Source back(out);
    DWORD again = 0;
    ASSERT_TRUE(px6_ReadIconFrames(back.io, &again)) << px6_GetLastError();
    ASSERT_EQ(again, 4u);
    for (DWORD i = 0; i < again; ++i) {
        PXIconFrame f{};
        ASSERT_TRUE(px6_GetIconFrame(i, &f));
        ExpectSamePixels(FrameRgba(f), want[i], "read back");
    }

    const std::string path = TempFile("written.ico");
    WriteFileBytes(path, out);
    if (bmptest::HaveTool(kConvert)) {
        for (int i = 0; i < 4; ++i) ExpectSamePixels(want[i], MagickFrame(path, i), "ImageMagick");
    }
    // Python can be present without PIL, so a trial import decides whether this check runs.
    if (bmptest::HaveTool(kPython) &&
        std::system((std::string(kPython) + " -c 'import PIL' 2>/dev/null").c_str()) == 0) {
        const Bytes sizes = Capture(std::string(kPython) +
                                    " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                    "print([im.ico.frame(i).size for i in range(len(im.ico.entry))])\" '" + path + "'");
        EXPECT_EQ(std::string(sizes.begin(), sizes.end()), "[(256, 256), (32, 32), (16, 16), (16, 16)]\n");
    }
    std::remove(path.c_str());
    // Both lists are emptied so that later tests do not inherit these frames.
    px6_ClearIcons(1);
    px6_ClearIcons(0);
}

TEST(IconWrite, RefusedFrames) {
    px6_ClearIcons(1);
    HPXIO dest = px6_OpenDynamicMemoryDest(FALSE);
    // An empty queue is refused, and the same destination is still usable for the successful write
    // below.
    EXPECT_FALSE(px6_FinishIconWrite(dest, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddIcon(nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);

    // A DIB header that describes more rows than its block holds.
    auto makeDib = [](uint32_t w, uint32_t h, uint16_t bits, size_t cut) {
        const size_t table = bits <= 8 ? (size_t(1) << bits) * 4 : 0;
        // For 16 x 16 at 32 bits this is 40 + 16 * 64 = 1064 bytes. A cut of 64 removes exactly
        // one row, while the header still claims 16.
        const size_t bytes = 40 + table + (w * bits + 31) / 32 * 4 * h;
        // Zeroed memory matters: fields not set below, such as compression and colours used, must
        // read as 0.
        HGLOBAL g = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes - cut);
        uint8_t* p = static_cast<uint8_t*>(GlobalLock(g));
        p[0] = 40;
        std::memcpy(p + 4, &w, 4);
        std::memcpy(p + 8, &h, 4);
        p[12] = 1;
        p[14] = static_cast<uint8_t>(bits);
        GlobalUnlock(g);
        return g;
    };
    HGLOBAL image = makeDib(16, 16, 32, 0), shortImage = makeDib(16, 16, 32, 64), mask = makeDib(16, 16, 1, 0);
    HGLOBAL wide = makeDib(300, 2, 32, 0), wideMask = makeDib(300, 2, 1, 0);
    PXIconFrame f{0, shortImage, mask, 16, 16, 32};
    EXPECT_FALSE(px6_AddIcon(&f, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    f.image = image;
    f.mask = nullptr;
    EXPECT_FALSE(px6_AddIcon(&f, 0)) << "a DIB frame needs its mask";
    // The same frame without a mask is accepted once it is to be stored as PNG.
    EXPECT_TRUE(px6_AddIcon(&f, PX6_ICON_PNG));
    f.mask = mask;
    EXPECT_TRUE(px6_AddIcon(&f, 0));
    EXPECT_TRUE(px6_FinishIconWrite(dest, 0));
    PXIconFrame big{0, wide, wideMask, 300, 2, 32};
    // Queuing a 300-pixel frame succeeds; the size limit is enforced only when the file is
    // written.
    EXPECT_TRUE(px6_AddIcon(&big, 0));
    EXPECT_FALSE(px6_FinishIconWrite(dest, 0)) << "frames past 256 are refused";
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    px6_CloseDest(dest);
    px6_ClearIcons(1);
    // The test allocated these blocks and frees them itself, once the queue no longer lists them.
    for (HGLOBAL g : {image, shortImage, mask, wide, wideMask}) GlobalFree(g);
}

// Malformed files fail with their codes; a frame that fails is left out and
// the others stay.
TEST(IconRead, MalformedFiles) {
    const Bytes good = ReadFileBytes(IcoPath("im_palette.ico"));  // one 16 x 16 4-bit frame at 22
    // 22 bytes of header and directory plus the 296-byte frame. The edits below use fixed offsets
    // that depend on this layout.
    ASSERT_EQ(good.size(), 318u);
    const Bytes multi = ReadFileBytes(IcoPath("im_multi.ico"));
    struct Case {
        const char* what;
        Bytes file;
        DWORD error;
        DWORD frames;
    };
    std::vector<Case> cases;
    auto change = [&](const char* what, const Bytes& base, auto edit, DWORD error, DWORD frames) {
        // Each case edits a fresh copy, so damage never carries over from one case to the next.
        Bytes b = base;
        edit(b);
        cases.push_back({what, b, error, frames});
    };
    change("reserved 1", good, [](Bytes& b) { b[0] = 1; }, PX_ERR_NOTICON, 0);
    change("type 3", good, [](Bytes& b) { b[2] = 3; }, PX_ERR_NOTICON, 0);
    change("empty file", good, [](Bytes& b) { b.clear(); }, PX_ERR_READ, 0);
    // 255 entries would need 6 + 255 * 16 = 4086 bytes of directory.
    change("directory past the end", good, [](Bytes& b) { b[4] = 0xFF; }, PX_ERR_READ, 0);
    // Sets the top byte of the frame's offset, turning 22 into 0x7F000016.
    change("wild offset", good, [](Bytes& b) { b[6 + 12 + 3] = 0x7F; }, PX_ERR_READ, 0);
    // Sets the third byte of the frame's size, raising 296 to 1048872.
    change("size past the end", good, [](Bytes& b) { b[6 + 8 + 2] = 0x10; }, PX_ERR_READ, 0);
    // Byte 22 opens the frame with its DIB header size; 41 is neither the 40 of a DIB nor the
    // first byte of a PNG signature.
    change("neither DIB nor PNG", good, [](Bytes& b) { b[22] = 41; }, PX_ERR_NOTICON, 0);
    // Keeps only 30 of the 64 colour table bytes.
    change("short colour table", good, [](Bytes& b) { b.resize(22 + 40 + 30); }, PX_ERR_READ, 0);
    // The 10 bytes lost come from the end of the AND mask, so the image rows themselves are
    // complete.
    change("short rows", good, [](Bytes& b) { b.resize(b.size() - 10); }, PX_ERR_READ, 0);
    change("bad bit count", good, [](Bytes& b) { b[22 + 14] = 3; }, PX_ERR_NOTICON, 0);
    // The PNG frame cut inside its data: the PNG reader's code; the two DIB frames stay.
    change("damaged PNG frame", multi, [](Bytes& b) {
        // Frame data starts at 54, after three directory entries. The first 100 bytes stay intact,
        // so the frame is still recognised as PNG and the failure comes from decoding it.
        for (size_t i = 54 + 100; i < 54 + 400 && i < b.size(); ++i) b[i] = 0;
    },
           PX_ERR_PNGLIB, 2);
    for (const Case& c : cases) {
        Source src(c.file);
        DWORD count = 99;
        const BOOL ok = src.io ? px6_ReadIconFrames(src.io, &count) : FALSE;
        if (!src.io) continue;  // an empty memory source cannot be opened
        // One bad frame makes the whole call FALSE, even when the count says that others were
        // kept.
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(px6_GetLastError(), c.error) << c.what;
        EXPECT_EQ(count, c.frames) << c.what;
    }
    // The damaged PNG case leaves two frames in the read list.
    px6_ClearIcons(0);
}

}  // namespace
