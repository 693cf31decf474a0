// The metafile engine of the stand-in: recording, the EMF header, playback
// against direct drawing, EMF <-> WMF conversion, and refusal of damaged
// files and foreign handles without leaking GDI objects.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "gdi_test_support.h"

namespace {

// A memory DC on a white 32-bit bitmap.
struct Canvas {
    // The bitmap is made from the screen DC, because a fresh memory DC holds a 1 x 1 monochrome
    // bitmap and would hand out a monochrome one. The object SelectObject returns is kept for the
    // destructor and Pixels().
    Canvas(int w, int h) : width(w), height(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The order matters: GDI does not delete a bitmap that is still selected, so the old one goes
    // back in first, then the DC goes, then the bitmap.
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The bitmap leaves the DC while ReadBack32 reads it and is selected again afterwards, so a
    // test can go on drawing. The top byte of each pixel is no colour and is masked off. White
    // thus reads as 0xFFFFFF and two canvases compare by colour alone.
    std::vector<uint32_t> Pixels() {
        SelectObject(dc, previous);
        std::vector<uint32_t> px = ReadBack32(bitmap, width, height);
        SelectObject(dc, bitmap);
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

// Shapes, objects, state changes and a bitmap: the calls the engine records.
void DrawScene(HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Right and bottom edges are exclusive: the pixels are x 2..19 and y 2..13. No other shape
    // starts higher, so this call sets the top bound of 2 that the header test expects.
    Rectangle(dc, 2, 2, 20, 14);
    // The saved state brackets the switch to the black brush. RestoreDC(-1) takes back the latest
    // save, so the polygon below is filled blue again.
    SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 24, 4, 40, 20);
    RestoreDC(dc, -1);
    POINT tri[3] = {{4, 30}, {20, 24}, {16, 40}};
    // The fill mode stays at WINDING when the scene ends. PlaybackMatchesDirectDrawing relies on
    // that to see whether playback restores the target DC.
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, tri, 3);
    POINT line[3] = {{30, 30}, {44, 26}, {44, 40}};
    Polyline(dc, line, 3);
    // This line alone reaches x 0, x 47 and y 46, which gives the left, right and bottom bounds in
    // the header test. Moving it means changing those numbers.
    MoveToEx(dc, 0, 46, nullptr);
    LineTo(dc, 47, 46);
    // Six pixels of 24 bits take 18 bytes, padded to 20 a row, so the five rows hold 100 bytes.
    // The damage tests below alter the record that this bitmap leaves in the file.
    TestDib dib = PatternDib(6, 5, 24, false);
    StretchDIBits(dc, 38, 40, 6, 5, 0, 0, 6, 5, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    // The old objects go back before the deletes, as a pen or brush must not be deleted while a DC
    // holds it.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// An EMF of the scene with a frame of w x h screen pixels.
HENHMETAFILE RecordScene(int w, int h, const std::function<void(HDC)>& draw = DrawScene) {
    HDC screen = GetDC(nullptr);
    // The frame is in 0.01 mm. On the fixture's screen 48 pixels give 48 * 254 * 100 / 2540 = 480.
    // The multiplications come first so that the integer division loses as little as possible.
    RECT frame{0, 0, w * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES),
               h * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES)};
    // The null file name keeps the recording in memory. The screen DC only serves as the reference
    // device and is released before any drawing is done.
    HDC rec = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
    ReleaseDC(nullptr, screen);
    EXPECT_NE(rec, nullptr);
    if (!rec) return nullptr;
    draw(rec);
    // Closing ends the recording DC and yields the metafile, which the caller must delete. A null
    // result means that no recording could be started, so callers check for it.
    return CloseEnhMetaFile(rec);
}

// The call without a buffer returns the size, and the second call must copy exactly that many
// bytes.
std::vector<uint8_t> EmfBytes(HENHMETAFILE emf) {
    std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(b.size()), b.data()), b.size());
    return b;
}

// Reads four bytes, lowest first, whatever the host's byte order. The caller must make sure that
// at + 4 lies within the vector. The top byte is cast before its shift so that it cannot run into
// the sign bit of an int.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The inverse of U32At: it overwrites four bytes in place, lowest first, and never grows the
// vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Offset of the first EMF record of a type, 0 when there is none.
size_t FindEmfRecord(const std::vector<uint8_t>& b, uint32_t type) {
    // The walk starts at the header's own size, so the header is never a match and 0 is free to
    // mean "none". Each record begins with its type and its size in bytes, and the size leads to
    // the next one.
    for (size_t at = U32At(b, 4); at + 8 <= b.size(); at += U32At(b, at + 4)) {
        if (U32At(b, at) == type) return at;
        // A size of 0 would keep the walk on the same record for ever.
        if (U32At(b, at + 4) == 0) break;
    }
    return 0;
}

// Gives each test the same screen geometry and a folder of its own for the files it writes. The
// frame sizes, header values and scaled coordinates expected below all depend on that geometry.
class MetafileEngineTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        // 10 pixels per millimetre: frames in 0.01 mm convert exactly.
        Win32CompatSetScreen(2540, 2540, 32, FALSE);
        // The resolution and the pixel count belong together: 2540 pixels at 254 per inch are 10
        // inches, or 254 mm. Changing one alone would break the 480 and 254 checks of the header
        // test.
        Win32CompatSetScreenDpi(254, 254);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing, so the base
        // class's TearDown still runs.
        std::filesystem::remove_all(dir_, ec);
        GdiTest::TearDown();
    }
    std::string TempFile(const char* name) { return dir_ + "/" + name; }
    // Writes in binary mode and replaces an existing file. A failed ASSERT in here leaves only
    // this helper, not the test that called it.
    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // googletest builds a new fixture object for each test, so this initialiser runs once per
    // test.
    std::string dir_ = pxtest::MakeTempFolder("px6-metafile-");
};

}  // namespace

TEST_F(MetafileEngineTest, HeaderHoldsFrameDeviceAndCounts) {
    HENHMETAFILE emf = RecordScene(48, 48);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    // Without a buffer the call returns the size needed, as GetEnhMetaFileBits does.
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.iType, static_cast<DWORD>(EMR_HEADER));
    EXPECT_EQ(h.dSignature, static_cast<DWORD>(ENHMETA_SIGNATURE));
    // 48 pixels of 0.1 mm each are 4.8 mm, which is 480 in units of 0.01 mm.
    EXPECT_EQ(h.rclFrame.right, 480);
    EXPECT_EQ(h.rclFrame.bottom, 480);
    EXPECT_EQ(h.szlDevice.cx, 2540);
    EXPECT_EQ(h.szlMillimeters.cx, 254);
    EXPECT_EQ(h.szlMicrometers.cy, 254000);
    // Bounds: the drawing reaches from (0, 2) to (47, 46).
    EXPECT_EQ(h.rclBounds.left, 0);
    EXPECT_EQ(h.rclBounds.top, 2);
    EXPECT_EQ(h.rclBounds.right, 47);
    EXPECT_EQ(h.rclBounds.bottom, 46);
    std::vector<uint8_t> bytes = EmfBytes(emf);
    EXPECT_EQ(h.nBytes, bytes.size());
    // The records chain from the header to EOF and their count matches.
    size_t at = 0, n = 0;
    while (at < bytes.size()) {
        ++n;
        uint32_t size = U32At(bytes, at + 4);
        // Type and size alone take 8 bytes. Stopping on less also keeps the loop from standing
        // still on a zero size.
        ASSERT_GE(size, 8u);
        if (U32At(bytes, at) == EMR_EOF) {
            // EOF has to be the last record, so its end must fall on the last byte of the file.
            EXPECT_EQ(at + size, bytes.size());
        }
        at += size;
    }
    EXPECT_EQ(h.nRecords, n);
    // Entry 0 of the handle table is reserved for the metafile itself, so two objects need three
    // entries.
    EXPECT_GE(h.nHandles, 3);  // a pen and a brush
    // A small buffer is refused.
    std::vector<uint8_t> small(bytes.size() - 1);
    // One byte too few must give 0, not a shortened copy.
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(small.size()), small.data()), 0u);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
}

TEST_F(MetafileEngineTest, PlaybackMatchesDirectDrawing) {
    HENHMETAFILE emf = RecordScene(48, 48);
    ASSERT_NE(emf, nullptr);
    Canvas direct(48, 48), played(48, 48);
    DrawScene(direct.dc);
    // The target has the size of the recorded frame, so playback runs at 1:1 and can be compared
    // pixel by pixel with direct drawing.
    RECT target{0, 0, 48, 48};
    EXPECT_TRUE(PlayEnhMetaFile(played.dc, emf, &target));
    EXPECT_EQ(played.Pixels(), direct.Pixels());
    // Playback leaves the DC's state as it was.
    EXPECT_EQ(GetMapMode(played.dc), MM_TEXT);
    // The scene sets WINDING and does not undo it, so ALTERNATE here shows that playback put the
    // old state back.
    EXPECT_EQ(GetPolyFillMode(played.dc), ALTERNATE);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileEngineTest, PlaybackScalesTheFrameOntoTheTarget) {
    HENHMETAFILE emf = RecordScene(10, 10, [](HDC dc) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 0, 0, 6, 11);  // with the null pen: x 0..4, y 0..9
    });
    ASSERT_NE(emf, nullptr);
    Canvas c(30, 30);
    // The 10-pixel frame lands on 20 pixels, so a recorded x becomes 5 + 2x. The rectangle's edges
    // 0 and 6 become 5 and 17, and its lower edge 11 becomes 27.
    RECT target{5, 5, 25, 25};  // twice the size, moved by 5
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, emf, &target));
    std::vector<uint32_t> px = c.Pixels();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 30 + x]; };
    EXPECT_EQ(at(5, 5), 0u);
    EXPECT_EQ(at(14, 14), 0u);
    // The two pixels just left of and above the target's corner must stay white, which fixes the
    // offset of 5.
    EXPECT_EQ(at(4, 5), 0xFFFFFFu);
    EXPECT_EQ(at(5, 4), 0xFFFFFFu);
    EXPECT_EQ(at(15, 24), 0u);  // (0..5) x (0..10) scaled: (5..16) x (5..26), less the pen's pixel
    // The exclusive edge 17 ends the shape at 16, and the null pen takes one more pixel, so the
    // fill stops at 15. The edges are scaled first and the pen's pixel comes off afterwards, at
    // the size of the target. Scaling the filled pixels 0..4 instead would have stopped at 14.
    EXPECT_EQ(at(16, 10), 0xFFFFFFu);
    EXPECT_EQ(at(10, 26), 0xFFFFFFu);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileEngineTest, MapModesOfTheRecordsAreReplayed) {
    // MM_ANISOTROPIC with a window of 100 x 100 on a 20 x 20 viewport: the
    // rectangle (50, 50)-(101, 101) is (10, 10)-(20, 20) in pixels, filled
    // up to 18 with the null pen.
    HENHMETAFILE emf = RecordScene(20, 20, [](HDC dc) {
        // The mode has to be set first, because GDI ignores window and viewport extents while the
        // DC is in MM_TEXT.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 100, 100, nullptr);
        SetViewportExtEx(dc, 20, 20, nullptr);
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // The far edge is 101 * 20 / 100 = 20.2, rounded to 20. It is exclusive, and the null pen
        // drops one more pixel, so 18 is the last one filled and 19 stays white.
        Rectangle(dc, 50, 50, 101, 101);
    });
    ASSERT_NE(emf, nullptr);
    Canvas c(20, 20);
    RECT target{0, 0, 20, 20};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, emf, &target));
    std::vector<uint32_t> px = c.Pixels();
    EXPECT_EQ(px[10 * 20 + 10], 0u);
    EXPECT_EQ(px[18 * 20 + 18], 0u);
    EXPECT_EQ(px[19 * 20 + 19], 0xFFFFFFu);
    EXPECT_EQ(px[9 * 20 + 9], 0xFFFFFFu);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileEngineTest, WmfConversionRoundTripKeepsThePicture) {
    HENHMETAFILE emf = RecordScene(48, 48);
    ASSERT_NE(emf, nullptr);
    HDC screen = GetDC(nullptr);
    UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, screen);
    // A bare header is 18 bytes, so a usable result must be larger.
    ASSERT_GT(size, 18u);
    std::vector<uint8_t> wmf(size);
    ASSERT_EQ(GetWinMetaFileBits(emf, size, wmf.data(), MM_ANISOTROPIC, screen), size);
    // Header: memory metafile, 9 words, version 3, size in words.
    EXPECT_EQ(wmf[0] | (wmf[1] << 8), 1);
    EXPECT_EQ(wmf[2] | (wmf[3] << 8), 9);
    EXPECT_EQ(wmf[4] | (wmf[5] << 8), 0x300);
    // The size field counts 16-bit words, hence the factor 2.
    EXPECT_EQ(U32At(wmf, 6) * 2, size);
    // The first records: SETMAPMODE(MM_ANISOTROPIC), SETWINDOWORG, SETWINDOWEXT(48, 48).
    EXPECT_EQ(wmf[22] | (wmf[23] << 8), 0x0103);
    EXPECT_EQ(wmf[24] | (wmf[25] << 8), MM_ANISOTROPIC);
    // A record is a 4-byte size, a 2-byte function and its parameters. SETMAPMODE starts at 18 and
    // takes 8 bytes, so the next record starts at 26 with its function at 30. That one takes 10
    // bytes, which puts the third at 36 and its function at 40.
    EXPECT_EQ(wmf[30] | (wmf[31] << 8), 0x020B);
    EXPECT_EQ(wmf[40] | (wmf[41] << 8), 0x020C);
    EXPECT_EQ(wmf[42] | (wmf[43] << 8), 48);  // y, then x
    EXPECT_EQ(wmf[44] | (wmf[45] << 8), 48);

    // With no METAFILEPICT the frame has to come from the window extent in the records: 48 pixels
    // again make 480.
    HENHMETAFILE back = SetWinMetaFileBits(size, wmf.data(), screen, nullptr);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(back, nullptr);
    ENHMETAHEADER h{};
    ASSERT_NE(GetEnhMetaFileHeader(back, sizeof h, &h), 0u);
    EXPECT_EQ(h.rclFrame.right, 480);  // the window extent in 0.01 mm
    EXPECT_EQ(h.rclFrame.bottom, 480);
    Canvas a(48, 48), b(48, 48);
    RECT target{0, 0, 48, 48};
    PlayEnhMetaFile(a.dc, emf, &target);
    PlayEnhMetaFile(b.dc, back, &target);
    // Both metafiles are played onto equal canvases, so any shape, colour or position changed by
    // the two conversions shows up as a differing pixel.
    EXPECT_EQ(a.Pixels(), b.Pixels());
    DeleteEnhMetaFile(back);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileEngineTest, PictureExtentsGiveTheFrame) {
    HENHMETAFILE emf = RecordScene(48, 48);
    std::vector<uint8_t> wmf(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
    GetWinMetaFileBits(emf, static_cast<UINT>(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
    // The extents are in 0.01 mm and must win over the 48 x 48 window, which alone would give 480
    // x 480. Width and height differ so that swapping them would be noticed.
    METAFILEPICT pict{MM_ANISOTROPIC, 960, 240, nullptr};
    HENHMETAFILE back = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, &pict);
    ASSERT_NE(back, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(back, sizeof h, &h);
    EXPECT_EQ(h.rclFrame.right, 960);
    EXPECT_EQ(h.rclFrame.bottom, 240);
    DeleteEnhMetaFile(back);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileEngineTest, LoadersTakeOnlyTheirOwnKind) {
    HENHMETAFILE emf = RecordScene(48, 48);
    std::vector<uint8_t> emfBytes = EmfBytes(emf);
    std::vector<uint8_t> wmf(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
    GetWinMetaFileBits(emf, static_cast<UINT>(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
    // A placeable file is a plain WMF behind a 22-byte header. Only the first four bytes are
    // filled in here, the rest of the header stays zero.
    std::vector<uint8_t> placeable(22, 0);
    placeable[0] = 0xD7, placeable[1] = 0xCD, placeable[2] = 0xC6, placeable[3] = 0x9A;
    placeable.insert(placeable.end(), wmf.begin(), wmf.end());
    const std::string e = TempFile("a.emf"), w = TempFile("a.wmf"), p = TempFile("p.wmf");
    WriteFile(e, emfBytes);
    WriteFile(w, wmf);
    WriteFile(p, placeable);

    HENHMETAFILE loaded = GetEnhMetaFileA(e.c_str());
    ASSERT_NE(loaded, nullptr);
    // Loading must give back the very bytes that were written.
    EXPECT_EQ(EmfBytes(loaded), emfBytes);
    DeleteEnhMetaFile(loaded);
    EXPECT_EQ(GetEnhMetaFileA(w.c_str()), nullptr);
    EXPECT_EQ(GetEnhMetaFileA(TempFile("missing.emf").c_str()), nullptr);

    HMETAFILE m = GetMetaFileA(w.c_str());
    ASSERT_NE(m, nullptr);
    std::vector<uint8_t> got(GetMetaFileBitsEx(m, 0, nullptr));
    EXPECT_EQ(GetMetaFileBitsEx(m, static_cast<UINT>(got.size()), got.data()), wmf.size());
    EXPECT_EQ(got, wmf);
    // The refused call must leave the metafile alive, since the next line still deletes it through
    // the right function.
    EXPECT_FALSE(DeleteEnhMetaFile(static_cast<HENHMETAFILE>(m)));  // not an EMF handle
    EXPECT_TRUE(DeleteMetaFile(m));
    EXPECT_EQ(GetMetaFileA(p.c_str()), nullptr);  // placeable files are not plain WMFs
    EXPECT_EQ(GetMetaFileA(e.c_str()), nullptr);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileEngineTest, ForeignAndStaleHandlesFail) {
    HENHMETAFILE emf = RecordScene(8, 8);
    // The handle is deleted on purpose and its value kept as the stale entry of the list below.
    ASSERT_TRUE(DeleteEnhMetaFile(emf));
    Canvas c(8, 8);
    RECT r{0, 0, 8, 8};
    ENHMETAHEADER h{};
    // Four kinds of wrong handle: a deleted metafile, a live DC, a live bitmap and a number that
    // was never a handle.
    const HENHMETAFILE bogus[] = {emf, static_cast<HENHMETAFILE>(c.dc), static_cast<HENHMETAFILE>(c.bitmap),
                                  reinterpret_cast<HENHMETAFILE>(static_cast<uintptr_t>(0x1234))};
    for (HENHMETAFILE b : bogus) {
        EXPECT_EQ(GetEnhMetaFileBits(b, 0, nullptr), 0u);
        EXPECT_EQ(GetEnhMetaFileHeader(b, sizeof h, &h), 0u);
        EXPECT_EQ(GetWinMetaFileBits(b, 0, nullptr, MM_ANISOTROPIC, nullptr), 0u);
        EXPECT_FALSE(PlayEnhMetaFile(c.dc, b, &r));
        // The refusal must also leave the object alone: the canvas's DC and bitmap are in this
        // list and are still used by later rounds and by the destructor.
        EXPECT_FALSE(DeleteEnhMetaFile(b));
        EXPECT_FALSE(DeleteMetaFile(static_cast<HMETAFILE>(b)));
    }
    EXPECT_EQ(CloseEnhMetaFile(c.dc), nullptr);  // not a recording DC
    EXPECT_EQ(CreateEnhMetaFileA(nullptr, "file.emf", nullptr, nullptr), nullptr);  // memory only
}

// Damaged EMFs: each case changes the bytes of a sound file; none loads.
TEST_F(MetafileEngineTest, DamagedEmfIsRefused) {
    HENHMETAFILE emf = RecordScene(48, 48);
    // The bytes are a copy, so the metafile can be deleted before they are altered.
    const std::vector<uint8_t> good = EmfBytes(emf);
    DeleteEnhMetaFile(emf);
    const size_t dib = FindEmfRecord(good, 81);  // EMR_STRETCHDIBITS
    ASSERT_NE(dib, 0u);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // In the header, offset 4 is its size, 40 the signature and 48 nBytes. In the bitmap record,
    // 48 and 56 are the offsets of the DIB header and rows, 60 is the byte count of the rows, and
    // the DIB header starts at 80. Several values are picked to wrap in 32 bits: offset 0xFFFFFFF0
    // plus 100 bytes gives 84, and 0x40000000 rows of 20 bytes give 0. The "no EOF" case also
    // lowers nBytes, so that the file is not refused for its length alone.
    const Case cases[] = {
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"nBytes beyond the file", [](std::vector<uint8_t>& b) { Put32(b, 48, static_cast<uint32_t>(b.size() + 4)); }},
        {"header size beyond the file", [](std::vector<uint8_t>& b) { Put32(b, 4, 0x7FFFFFF0u); }},
        {"bad signature", [](std::vector<uint8_t>& b) { b[40] ^= 1; }},
        {"record size past the end", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 4, 0x10000000u); }},
        {"record size not whole words", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 4, U32At(b, dib + 4) - 2); }},
        {"record size 0", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 4, 0); }},
        {"DIB rows beyond the record", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 60, 0x7FFFFFF0u); }},
        {"DIB offset beyond the record", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 56, 0xFFFFFFF0u); }},
        {"DIB header offset beyond", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 48, 0xFFFFFFFCu); }},
        {"huge DIB width", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 80 + 4, 0x7FFFFFFFu); }},
        {"huge DIB height", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 80 + 8, 0x40000000u); }},
        {"DIB depth 7", [dib](std::vector<uint8_t>& b) { b[dib + 80 + 14] = 7; }},
        {"no EOF", [](std::vector<uint8_t>& b) { b.resize(b.size() - 20); Put32(b, 48, static_cast<uint32_t>(b.size())); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage does not add up from one case to the next.
        std::vector<uint8_t> b = good;
        c.damage(b);
        const std::string path = TempFile("bad.emf");
        WriteFile(path, b);
        HENHMETAFILE h = GetEnhMetaFileA(path.c_str());
        EXPECT_EQ(h, nullptr) << c.what;
        // Frees a metafile that was loaded against expectation, so that the failure does not bring
        // a leak with it.
        if (h) DeleteEnhMetaFile(h);
    }
}

// Damaged WMFs: none converts.
TEST_F(MetafileEngineTest, DamagedWmfIsRefused) {
    HENHMETAFILE emf = RecordScene(48, 48);
    std::vector<uint8_t> good(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
    GetWinMetaFileBits(emf, static_cast<UINT>(good.size()), good.data(), MM_ANISOTROPIC, nullptr);
    DeleteEnhMetaFile(emf);
    // The STRETCHDIB record (0x0F43).
    size_t dib = 0;
    // The records start behind the 18-byte header and give their sizes in words, hence the step of
    // twice the size. As in FindEmfRecord, offset 0 can therefore mean "not found".
    for (size_t at = 18; at + 6 <= good.size(); at += 2 * U32At(good, at))
        if ((good[at + 4] | (good[at + 5] << 8)) == 0x0F43) {
            dib = at;
            break;
        }
    ASSERT_NE(dib, 0u);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The DIB header starts 28 bytes into the record, after 6 bytes of size and function and 22 of
    // parameters. A record size of 8 words is 16 bytes and ends before it. A colour count of 300
    // needs 1200 bytes, far more than this small record holds.
    const Case cases[] = {
        {"truncated in a record", [dib](std::vector<uint8_t>& b) { b.resize(dib + 30); }},
        {"header size", [](std::vector<uint8_t>& b) { b[2] = 8; }},
        {"record size past the end", [dib](std::vector<uint8_t>& b) { Put32(b, dib, 0x40000000u); }},
        {"record size below its fields", [dib](std::vector<uint8_t>& b) { Put32(b, dib, 8); }},
        {"record size 0", [dib](std::vector<uint8_t>& b) { Put32(b, dib, 0); }},
        {"huge DIB height", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 28 + 8, 0x40000000u); }},
        {"huge DIB width", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 28 + 4, 0x7FFFFFFFu); }},
        {"colour table beyond the record", [dib](std::vector<uint8_t>& b) { Put32(b, dib + 28 + 32, 300); }},
        {"colour table larger than the depth", [dib](std::vector<uint8_t>& b) {
             // Four bits per pixel allow 16 colours, so 17 is one too many.
             b[dib + 28 + 14] = 4;
             Put32(b, dib + 28 + 32, 17);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.damage(b);
        // WMF bits are converted straight from memory, so these cases need no file.
        HENHMETAFILE h = SetWinMetaFileBits(static_cast<UINT>(b.size()), b.data(), nullptr, nullptr);
        EXPECT_EQ(h, nullptr) << c.what;
        if (h) DeleteEnhMetaFile(h);
    }
}

// Object indices that name nothing are ignored; playback goes on and every
// object it made is gone afterwards.
TEST_F(MetafileEngineTest, BadObjectIndicesAreIgnored) {
    HENHMETAFILE emf = RecordScene(20, 20, [](HDC dc) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        SelectObject(dc, red);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, 0, 0, 21, 21);
        // The red brush is deselected before it is deleted, which records a creation, a selection
        // and a deletion for the patching below.
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
    });
    std::vector<uint8_t> b = EmfBytes(emf);
    DeleteEnhMetaFile(emf);
    // Point the brush's creation, selection and deletion at index 999.
    for (size_t at = U32At(b, 4); at < b.size(); at += U32At(b, at + 4)) {
        const uint32_t type = U32At(b, at);
        // Types 39, 37 and 40 create, select and delete. The index follows type and size at offset
        // 8. A set high bit marks a stock object, and those selections are left alone so that the
        // null pen still applies.
        if (type == 39 || type == 40 || (type == 37 && !(U32At(b, at + 8) & 0x80000000u))) {
            Put32(b, at + 8, 999);
        }
    }
    const std::string path = TempFile("idx.emf");
    WriteFile(path, b);
    HENHMETAFILE h = GetEnhMetaFileA(path.c_str());
    // The patched file must still load: a bad index is dealt with during playback and is no reason
    // to refuse the file.
    ASSERT_NE(h, nullptr);
    Canvas c(20, 20);
    RECT r{0, 0, 20, 20};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, h, &r));
    // The rectangle was painted with the default white brush.
    EXPECT_EQ(c.Pixels()[10 * 20 + 10], 0xFFFFFFu);
    DeleteEnhMetaFile(h);
}

TEST_F(MetafileEngineTest, UnknownRecordsAreSkipped) {
    HENHMETAFILE emf = RecordScene(20, 20, [](HDC dc) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 0, 0, 21, 21);
    });
    std::vector<uint8_t> b = EmfBytes(emf);
    DeleteEnhMetaFile(emf);
    // An EMR_SETWORLDTRANSFORM (35) of 32 bytes in front of the drawing.
    std::vector<uint8_t> unknown(32, 0);
    Put32(unknown, 0, 35);
    Put32(unknown, 4, 32);
    // The header's size is the offset of the first record behind it, so the new record is the
    // first one played.
    const size_t at = U32At(b, 4);
    b.insert(b.begin() + static_cast<long>(at), unknown.begin(), unknown.end());
    // Byte count and record count are raised to match the insertion, which leaves the unknown type
    // as the only unusual thing in the file.
    Put32(b, 48, static_cast<uint32_t>(b.size()));
    Put32(b, 52, U32At(b, 52) + 1);
    const std::string path = TempFile("unknown.emf");
    WriteFile(path, b);
    HENHMETAFILE h = GetEnhMetaFileA(path.c_str());
    ASSERT_NE(h, nullptr);
    Canvas c(20, 20);
    RECT r{0, 0, 20, 20};
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, h, &r));
    // Black in the middle shows that the records after the skipped one were still played.
    EXPECT_EQ(c.Pixels()[10 * 20 + 10], 0u);
    DeleteEnhMetaFile(h);
}
