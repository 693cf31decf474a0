// The GIF animation renderer through the exports: composed frames against
// ImageMagick's coalesced frames, the disposal rules on small animations
// made by our writer, the loop rules and the recording names.
#include "format_gif_test_util.h"

using namespace giftest;

namespace {

// A palette whose entry i is (i, 2 * i, 255 - i).
std::vector<RGBQUAD> RenderPalette() {
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = {static_cast<BYTE>(255 - i), static_cast<BYTE>(2 * i), static_cast<BYTE>(i), 0};
    return p;
}

struct FrameDesc {
    DWORD w, h, left, top, delay, disposal;
    LONG transparent;
    uint8_t fill;        // every pixel's index ...
    uint8_t holeIndex;   // ... except the centre pixel's
};

// An animation of 8 x 6 frames drawn with our writer.
Bytes MakeAnimation(const std::vector<FrameDesc>& frames, LONG loopSwitch, DWORD loops, DWORD background = 0) {
    Dest d;
    const std::vector<RGBQUAD> pal = RenderPalette();
    HPXGIFWRITER h = px6_InitWriteMultiframedGIF(d.io, 8, 6, 8, pal.data(), background, -1, loops, loopSwitch);
    EXPECT_NE(h, nullptr);
    for (const FrameDesc& f : frames) {
        Bytes px(static_cast<size_t>(f.w) * f.h, f.fill);
        px[(f.h / 2) * f.w + f.w / 2] = f.holeIndex;
        EXPECT_TRUE(px6_AddGIFFrame(h, px.data(), f.w, f.h, f.w, f.left, f.top, f.delay, f.transparent, 8, nullptr,
                                    f.disposal, 0));
    }
    EXPECT_TRUE(px6_DestroyMultiGIF(h));
    return d.Data();
}

struct Player {
    HPXGIFRENDER handle = nullptr;
    DWORD width = 0, height = 0;
    std::unique_ptr<Source> src;
    explicit Player(const Bytes& file) : src(new Source(file)) {
        handle = px6_AnimatedGIFRenderInit(src->io, &width, &height, 0);
    }
    ~Player() {
        if (handle) px6_DestroyAnimatedGIFRender(handle);
    }
    // One call: its result, error, picture and delay.
    struct Step {
        BOOL ok;
        DWORD error, delay;
        Bytes rgba;
    };
    Step Next(DWORD flags = 0) {
        Step s;
        s.rgba.assign(static_cast<size_t>(width) * height * 4, 0xCD);
        s.delay = 12345;
        s.ok = px6_AnimatedGIFRenderNextFrame(handle, s.rgba.data(), &s.delay, flags);
        s.error = px6_GetLastError();
        return s;
    }
};

const uint8_t* Pixel(const Bytes& rgba, DWORD x, DWORD y) { return &rgba[(y * 8 + x) * 4]; }

// Every composed frame of the fixture equals ImageMagick's coalesced frame:
// the same alpha everywhere and the same colour where it is not
// transparent. The delays are the file's.
TEST(GifRender, FramesEqualImageMagickCoalesce) {
    GIFTEST_NEED_TOOL(kConvert);
    const std::string path = DataPath("anim.gif");
    const Bytes file = ReadFileBytes(path);
    const Bytes want = Capture(std::string(kConvert) + " '" + path + "' -coalesce -depth 8 rgba:- 2>/dev/null");
    Player p(file);
    ASSERT_NE(p.handle, nullptr);
    EXPECT_EQ(p.width, 40u);
    EXPECT_EQ(p.height, 30u);
    const size_t frameBytes = 40 * 30 * 4;
    ASSERT_EQ(want.size(), 5 * frameBytes);
    const DWORD delays[5] = {7, 12, 9, 4, 3};
    for (int f = 0; f < 5; ++f) {
        const Player::Step s = p.Next();
        EXPECT_TRUE(s.ok) << f;
        EXPECT_EQ(s.delay, delays[f]);
        for (size_t i = 0; i < frameBytes; i += 4) {
            const uint8_t* w = &want[f * frameBytes + i];
            ASSERT_EQ(s.rgba[i + 3], w[3]) << "frame " << f << " pixel " << i / 4;
            if (w[3]) {
                ASSERT_EQ(0, std::memcmp(&s.rgba[i], w, 3)) << "frame " << f << " pixel " << i / 4;
            }
        }
    }
}

// Disposal rules on small animations: the first frame leaves transparent
// black outside itself; disposal 2 fills with the background colour, or
// leaves a hole when the transparent index is the background index;
// disposal 3 restores the canvas as it was before the frame.
TEST(GifRender, DisposalRules) {
    const std::vector<RGBQUAD> pal = RenderPalette();
    auto colourIs = [&](const uint8_t* px, uint8_t index, uint8_t alpha) {
        return px[0] == pal[index].rgbRed && px[1] == pal[index].rgbGreen && px[2] == pal[index].rgbBlue &&
               px[3] == alpha;
    };
    {
        // Frame 0 covers part of the screen, disposal 2 with background 9
        // (no hole: transparent 5 is not the background).
        Player p(MakeAnimation({{4, 3, 2, 1, 5, 2, 5, 20, 5}, {1, 1, 0, 0, 5, 1, -1, 30, 30}}, -1, 0, 9));
        ASSERT_NE(p.handle, nullptr);
        const Player::Step a = p.Next();
        EXPECT_TRUE(colourIs(Pixel(a.rgba, 2, 1), 20, 255));
        const uint8_t blank[4] = {0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(Pixel(a.rgba, 0, 0), blank, 4));
        EXPECT_EQ(0, std::memcmp(Pixel(a.rgba, 7, 5), blank, 4));
        EXPECT_EQ(0, std::memcmp(Pixel(a.rgba, 4, 2), blank, 4));  // the transparent centre pixel
        const Player::Step b = p.Next();
        EXPECT_TRUE(colourIs(Pixel(b.rgba, 0, 0), 30, 255));
        EXPECT_TRUE(colourIs(Pixel(b.rgba, 3, 2), 9, 255));  // background colour in frame 0's rectangle
        EXPECT_TRUE(colourIs(Pixel(b.rgba, 4, 2), 9, 255));
        EXPECT_EQ(0, std::memcmp(Pixel(b.rgba, 7, 5), blank, 4));
    }
    {
        // Transparent index 9 = background index 9 on the global palette:
        // disposal 2 leaves a hole of alpha 0.
        Player p(MakeAnimation({{8, 6, 0, 0, 5, 1, -1, 40, 40}, {3, 3, 1, 1, 5, 2, 9, 50, 9},
                                {1, 1, 7, 5, 5, 1, -1, 60, 60}},
                               -1, 0, 9));
        p.Next();
        const Player::Step b = p.Next();
        EXPECT_TRUE(colourIs(Pixel(b.rgba, 2, 2), 40, 255));  // the frame's transparent pixel kept the canvas
        EXPECT_TRUE(colourIs(Pixel(b.rgba, 1, 1), 50, 255));
        const Player::Step c = p.Next();
        EXPECT_EQ(Pixel(c.rgba, 1, 1)[3], 0);
        EXPECT_EQ(Pixel(c.rgba, 2, 2)[3], 0);
        EXPECT_TRUE(colourIs(Pixel(c.rgba, 0, 0), 40, 255));
        EXPECT_TRUE(colourIs(Pixel(c.rgba, 7, 5), 60, 255));
    }
    {
        // Disposal 3: the next frame is drawn on the picture before it.
        Player p(MakeAnimation({{8, 6, 0, 0, 5, 1, -1, 40, 40}, {4, 4, 2, 1, 5, 3, -1, 70, 70},
                                {1, 1, 0, 0, 5, 1, -1, 80, 80}},
                               -1, 0));
        const Player::Step a = p.Next();
        const Player::Step b = p.Next();
        EXPECT_TRUE(colourIs(Pixel(b.rgba, 3, 2), 70, 255));
        const Player::Step c = p.Next();
        Bytes expect = a.rgba;
        std::memcpy(&expect[0], Pixel(c.rgba, 0, 0), 4);
        EXPECT_TRUE(colourIs(Pixel(c.rgba, 0, 0), 80, 255));
        EXPECT_EQ(c.rgba, expect);
    }
}

// Loop rules: one frame without a loop block plays forever, with flag 1
// it ends at once; a loop count of 2 over three frames gives five TRUE
// calls, then FALSE with 79, then the same again; flag 1 stops after one
// pass and keeps showing the last frame.
TEST(GifRender, LoopSequences) {
    struct Case {
        const char* name;
        DWORD frames;
        LONG loopSwitch;
        DWORD loops;
        DWORD flags;
        const char* sequence;  // T, or F for FALSE with 79
    } const cases[] = {
        {"one frame, no loop block", 1, -1, 0, 0, "TTTTT"},
        {"one frame, stop after a pass", 1, -1, 0, 1, "FFF"},
        {"loop count 2", 3, 0, 2, 0, "TTTTTFTTFTTF"},
        {"loop count 1", 3, 0, 1, 0, "TTFTTF"},
        {"endless", 2, 0, 0, 0, "TTTTTTT"},
        {"once", 3, 0, 0, 1, "TTFFF"},
    };
    for (const Case& c : cases) {
        std::vector<FrameDesc> frames;
        for (DWORD i = 0; i < c.frames; ++i)
            frames.push_back({8, 6, 0, 0, 10 + i, 1, -1, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)});
        Player p(MakeAnimation(frames, c.loopSwitch, c.loops));
        ASSERT_NE(p.handle, nullptr) << c.name;
        std::string got;
        DWORD shown = 0;
        for (size_t k = 0; c.sequence[k]; ++k) {
            const Player::Step s = p.Next(c.flags);
            got += s.ok ? 'T' : (s.error == PX_ERR_GIFEND ? 'F' : '?');
            EXPECT_EQ(s.ok ? 0u : PX_ERR_GIFEND, s.error) << c.name;
            // The buffer always holds the frame shown, with its delay.
            const DWORD frame = s.rgba[0] - 1;
            EXPECT_EQ(s.delay, 10 + frame) << c.name;
            if (!s.ok && c.flags) {
                EXPECT_EQ(frame, c.frames - 1) << c.name;
            } else if (s.ok || !c.flags) {
                EXPECT_EQ(frame, shown % c.frames) << c.name << " call " << k;
            }
            ++shown;
        }
        EXPECT_EQ(got, c.sequence) << c.name;
    }
}

void PX6_CALL CollectNames(DWORD code, const char* name, UINT_PTR user) {
    if (code) reinterpret_cast<std::vector<std::string>*>(user)->push_back(std::to_string(code) + " " + name);
}

// Init fails with 12 for a file without an image and with the reader's
// codes; the errors are recorded under the renderer's own names.
TEST(GifRender, ErrorsAndNames) {
    std::vector<std::string> names;
    px6_SetErrorCallback(CollectNames, reinterpret_cast<UINT_PTR>(&names));
    DWORD w = 0, h = 0;
    Bytes empty = GifHeader(4, 4, 4);
    empty.push_back(0x3B);
    {
        Source src(empty);
        EXPECT_EQ(px6_AnimatedGIFRenderInit(src.io, &w, &h, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_BADGIF);
    }
    {
        Bytes version = GifHeader(4, 4, 4, 0, "88a");
        Source src(version);
        EXPECT_EQ(px6_AnimatedGIFRenderInit(src.io, &w, &h, 0), nullptr);
        EXPECT_EQ(px6_GetLastError(), PX_ERR_GIFVERSION);
    }
    EXPECT_EQ(px6_AnimatedGIFRenderInit(nullptr, &w, &h, 0), nullptr);
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    Player p(MakeAnimation({{8, 6, 0, 0, 5, 1, -1, 1, 1}}, -1, 0));
    ASSERT_NE(p.handle, nullptr);
    Bytes rgba(8 * 6 * 4);
    DWORD delay;
    EXPECT_FALSE(px6_AnimatedGIFRenderNextFrame(p.handle, nullptr, &delay, 0));
    EXPECT_FALSE(px6_AnimatedGIFRenderNextFrame(p.handle, rgba.data(), nullptr, 0));
    EXPECT_FALSE(px6_AnimatedGIFRenderNextFrame(nullptr, rgba.data(), &delay, 0));
    EXPECT_FALSE(px6_AnimatedGIFRenderNextFrame(p.handle, rgba.data(), &delay, 1));
    EXPECT_FALSE(px6_DestroyAnimatedGIFRender(nullptr));
    px6_SetErrorCallback(nullptr, 0);
    const std::vector<std::string> want = {
        "12 px6_InitRenderAnimatedGIF",  "8 px6_InitRenderAnimatedGIF",  "5 px6_InitRenderAnimatedGIF",
        "5 px6_AnimatedGIFGetNextFrame", "5 px6_AnimatedGIFGetNextFrame", "5 px6_AnimatedGIFGetNextFrame",
        "79 px6_AnimatedGIFGetNextFrame", "5 px6_AnimatedGIFGetNextFrame"};
    EXPECT_EQ(names, want);
    // A destroyed handle is refused, never followed.
    HPXGIFRENDER stale = p.handle;
    EXPECT_TRUE(px6_DestroyAnimatedGIFRender(stale));
    p.handle = nullptr;
    EXPECT_FALSE(px6_AnimatedGIFRenderNextFrame(stale, rgba.data(), &delay, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
}

}  // namespace
