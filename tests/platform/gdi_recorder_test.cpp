// The recording hook of the software GDI: a recording DC keeps its state,
// hands every call to its recorder, draws nothing and gives the recorder
// back when closed.
#include "gdi_draw_test_support.h"

#include "../../platform/gdi/gdi_recorder.h"

namespace {

using GdiRecording = GdiTest;

// Writes one line per call.
class LogRecorder : public w32gdi::GdiRecorder {
public:
    // The log is borrowed: it must outlive the recorder, which the recording DC owns, so the tests
    // declare the vector before they create the DC.
    explicit LogRecorder(std::vector<std::string>* log) : log_(log) {}
    // Makes every call that returns a bool report failure. It has to be set before the recorder is
    // moved into the DC.
    bool refuse = false;

    bool SetMapMode(int mode) override { return Add("SetMapMode " + std::to_string(mode)); }
    bool SetWindowExtEx(int x, int y) override { return Add("SetWindowExtEx " + Pair(x, y)); }
    bool SetWindowOrgEx(int x, int y) override { return Add("SetWindowOrgEx " + Pair(x, y)); }
    bool SetViewportExtEx(int x, int y) override { return Add("SetViewportExtEx " + Pair(x, y)); }
    bool SetViewportOrgEx(int x, int y) override { return Add("SetViewportOrgEx " + Pair(x, y)); }
    bool SaveDC() override { return Add("SaveDC"); }
    bool RestoreDC(int saved) override { return Add("RestoreDC " + std::to_string(saved)); }
    bool SetBkColor(COLORREF c) override { return Add("SetBkColor " + std::to_string(c)); }
    bool SetBkMode(int mode) override { return Add("SetBkMode " + std::to_string(mode)); }
    bool SetTextColor(COLORREF c) override { return Add("SetTextColor " + std::to_string(c)); }
    bool SetPolyFillMode(int mode) override { return Add("SetPolyFillMode " + std::to_string(mode)); }
    bool SetStretchBltMode(int mode) override { return Add("SetStretchBltMode " + std::to_string(mode)); }
    // The object comes as a description, not as a handle. Colours are logged as decimal COLORREF
    // values, so RGB(0, 2, 0) reads 512, and an object that is not a stock object has the index
    // -1.
    bool SelectObject(const w32gdi::RecordedObject& o) override {
        return Add(std::string("SelectObject ") + (o.isPen ? "pen " + std::to_string(o.logPen.lopnColor)
                                                           : "brush " + std::to_string(o.logBrush.lbColor)) +
                   " stock " + std::to_string(o.stockIndex));
    }
    // Nothing is returned here, so a refusing recorder cannot stop a deletion.
    void DeleteObject(HGDIOBJ) override { Add("DeleteObject"); }
    bool Rectangle(int l, int t, int r, int b) override { return Add("Rectangle " + Pair(l, t) + " " + Pair(r, b)); }
    bool Ellipse(int l, int t, int r, int b) override { return Add("Ellipse " + Pair(l, t) + " " + Pair(r, b)); }
    // The second point is logged, so n must be at least 2.
    bool Polygon(const POINT* p, int n) override { return Add("Polygon " + std::to_string(n) + " " + Pair(p[1].x, p[1].y)); }
    // Logs the size of the second polygon, so there must be at least two of them.
    bool PolyPolygon(const POINT*, const INT* counts, int n) override {
        return Add("PolyPolygon " + std::to_string(n) + " " + std::to_string(counts[1]));
    }
    bool Polyline(const POINT*, int n) override { return Add("Polyline " + std::to_string(n)); }
    bool MoveToEx(int x, int y) override { return Add("MoveToEx " + Pair(x, y)); }
    bool LineTo(int x, int y) override { return Add("LineTo " + Pair(x, y)); }
    bool FillRect(const RECT& r, const w32gdi::RecordedObject& b) override {
        return Add("FillRect " + Pair(r.left, r.top) + " " + std::to_string(b.logBrush.lbColor));
    }
    // The line holds the destination x and width, the source width, the bit depth, and 1 if the
    // operation is SRCCOPY, else 0.
    bool StretchDIBits(int x, int, int w, int, int, int, int sw, int, const void*, const BITMAPINFO* info, UINT,
                       DWORD rop) override {
        return Add("StretchDIBits " + Pair(x, w) + " " + std::to_string(sw) + " " +
                   std::to_string(info->bmiHeader.biBitCount) + " " + std::to_string(rop == SRCCOPY));
    }
    bool SetDIBitsToDevice(int x, int, DWORD, DWORD, int, int, UINT start, UINT lines, const void*, const BITMAPINFO*,
                           UINT) override {
        return Add("SetDIBitsToDevice " + std::to_string(x) + " " + Pair(static_cast<int>(start), static_cast<int>(lines)));
    }
    bool Blt(const w32gdi::RecordedBlt& b) override {
        std::string s = std::string(b.stretched ? "StretchBlt " : "BitBlt ") + Pair(b.width, b.height) +
                        (b.rop == PATCOPY ? " brush " + std::to_string(b.brush.lbColor) : "");
        // A blit without a source, such as PATCOPY, has no info, and its line ends after the
        // brush.
        if (b.info) {
            // Reading whole 32-bit words relies on the source being handed over as a 32-bit DIB.
            // The mask below drops the fourth byte, which is no part of the colour.
            const uint32_t* px = static_cast<const uint32_t*>(b.bits);
            s += " dib " + Pair(b.info->bmiHeader.biWidth, b.info->bmiHeader.biHeight) + " " +
                 std::to_string(b.info->bmiHeader.biBitCount) + " size " + std::to_string(b.bitsSize);
            // Bottom-up: the last row in memory is the top.
            for (size_t i = 0; i < b.bitsSize / 4; ++i) s += " " + std::to_string(px[i] & 0xFFFFFF);
        }
        return Add(s);
    }

private:
    static std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
    // The line is written before the answer is given, so refused calls show up in the log too.
    bool Add(const std::string& s) {
        log_->push_back(s);
        return !refuse;
    }
    std::vector<std::string>* log_;
};

TEST_F(GdiRecording, StateIsKeptAndEveryCallRecorded) {
    std::vector<std::string> log;
    HDC screen = GetDC(nullptr);
    // The recorder now belongs to the DC. The screen DC serves just for the creation and can be
    // released at once.
    HDC dc = w32gdi::CreateRecordingDC(screen, std::make_unique<LogRecorder>(&log));
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(w32gdi::RecorderOf(dc), nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 2, 0));

    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    EXPECT_TRUE(SetWindowExtEx(dc, 10, 20, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc, 20, 40, nullptr));
    EXPECT_TRUE(SetWindowOrgEx(dc, 1, 2, nullptr));
    EXPECT_TRUE(SetViewportOrgEx(dc, 3, 4, nullptr));
    // The mapping set above is part of saved level 1. The colours, modes, objects and position
    // changed from here on are undone by RestoreDC.
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(SetBkColor(dc, 5), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(dc, 6), 0u);
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const POINT pts[] = {{0, 0}, {5, 6}, {1, 9}};
    const INT counts[] = {1, 2};
    EXPECT_TRUE(Rectangle(dc, 1, 2, 3, 4));
    EXPECT_TRUE(Ellipse(dc, 5, 6, 7, 8));
    EXPECT_TRUE(Polygon(dc, pts, 3));
    EXPECT_FALSE(PolyPolygon(dc, pts, counts, 2));  // a one-point polygon is refused, not recorded
    EXPECT_TRUE(Polyline(dc, pts, 3));
    EXPECT_TRUE(MoveToEx(dc, 7, 8, nullptr));
    EXPECT_TRUE(LineTo(dc, 9, 10));
    const RECT r = {2, 3, 4, 5};
    // The brush passed in is the one recorded (512), although NULL_BRUSH is selected at this
    // point.
    EXPECT_NE(FillRect(dc, &r, brush), 0);
    TestDib dib = PatternDib(3, 2, 24, false);
    // The result is the number of source scan lines, 2, not the destination height of 4.
    EXPECT_EQ(StretchDIBits(dc, 1, 1, 6, 4, 0, 0, 3, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(SetDIBitsToDevice(dc, 4, 0, 3, 2, 0, 0, 0, 2, dib.Bits(), dib.Info(), DIB_RGB_COLORS), 2);
    // The recorder gets the -1 as it was given, not the level it stands for.
    EXPECT_TRUE(RestoreDC(dc, -1));

    // The state answers as on any DC: the restore brought back the colours.
    EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    // The window origin (1, 2) lands on the viewport origin (3, 4): x is (1 - 1) * 20 / 10 + 3 =
    // 3, and y is (2 - 2) * 40 / 20 + 4 = 4.
    POINT p = {1, 2};
    EXPECT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    POINT at{-1, -1};
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, 0);  // the current position is part of the saved level

    SelectObject(dc, oldPen);
    EXPECT_TRUE(DeleteObject(pen));  // told to the recorder
    // Modes are logged as numbers: MM_ANISOTROPIC is 8, TRANSPARENT 1, WINDING 2 and COLORONCOLOR
    // 3. The refused PolyPolygon has no line, so Polyline comes straight after Polygon. The
    // getters and LPtoDP leave no line either.
    const std::vector<std::string> expected = {
        "SetMapMode 8", "SetWindowExtEx 10,20", "SetViewportExtEx 20,40", "SetWindowOrgEx 1,2",
        "SetViewportOrgEx 3,4", "SaveDC", "SetBkColor 5", "SetBkMode 1", "SetTextColor 6", "SetPolyFillMode 2",
        "SetStretchBltMode 3", "SelectObject pen 1 stock -1", "SelectObject brush 512 stock -1",
        "SelectObject brush 0 stock 5", "Rectangle 1,2 3,4", "Ellipse 5,6 7,8", "Polygon 3 5,6", "Polyline 3",
        "MoveToEx 7,8", "LineTo 9,10", "FillRect 2,3 512", "StretchDIBits 1,6 3 24 1", "SetDIBitsToDevice 4 0,2",
        "RestoreDC -1", "SelectObject pen 0 stock 7", "DeleteObject"};
    EXPECT_EQ(log, expected);

    // Closing passes ownership back to the caller, and the recorder is destroyed with this
    // pointer, before the log it writes to.
    std::unique_ptr<w32gdi::GdiRecorder> back = w32gdi::CloseRecordingDC(dc);
    EXPECT_NE(back, nullptr);
    EXPECT_EQ(w32gdi::CloseRecordingDC(dc), nullptr);  // freed
    // 0 is no mapping mode but the failure value, as the handle is no longer valid.
    EXPECT_EQ(GetMapMode(dc), 0);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(GdiRecording, BlitsHandOverTheSourcePixels) {
    std::vector<std::string> log;
    HDC dc = w32gdi::CreateRecordingDC(nullptr, std::make_unique<LogRecorder>(&log));
    ASSERT_NE(dc, nullptr);
    Canvas src(3, 2);
    // The top row becomes 1 2 3 and the bottom row 4 5 6, so each logged value tells which pixel
    // it came from.
    for (int i = 0; i < 6; ++i) src.bits[i] = static_cast<uint32_t>(i + 1);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 9));
    HGDIOBJ old = SelectObject(dc, brush);
    // Drops the line written by selecting the brush, leaving just the blits to compare.
    log.clear();
    // A 2 x 2 rectangle from (1, 0): the row below the source surface is black.
    EXPECT_TRUE(BitBlt(dc, 0, 0, 2, 2, src.dc, 1, 1, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 4, 4, src.dc, 0, 0, 1, 1, SRCCOPY));
    // PATCOPY reads no source, so a null source DC is accepted. The brush RGB(0, 0, 9) is logged
    // as 9 * 65536 = 589824.
    EXPECT_TRUE(BitBlt(dc, 0, 0, 5, 6, nullptr, 0, 0, PATCOPY));
    EXPECT_FALSE(BitBlt(src.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));  // a recording DC has no pixels to give
    // The first blit starts at source (1, 1). Its upper row is 5 6 and its lower row lies outside
    // the surface, so bottom-up memory reads 0 0 5 6, in 2 * 2 * 4 = 16 bytes. The refused blit
    // leaves no line.
    const std::vector<std::string> expected = {"BitBlt 2,2 dib 2,2 32 size 16 0 0 5 6",
                                               "StretchBlt 4,4 dib 1,1 32 size 4 1", "BitBlt 5,6 brush 589824"};
    EXPECT_EQ(log, expected);
    SelectObject(dc, old);
    DeleteObject(brush);
    EXPECT_TRUE(DeleteDC(dc));  // DeleteDC frees a recording DC and its recorder too
}

TEST_F(GdiRecording, ARefusingRecorderFailsTheCall) {
    std::vector<std::string> log;
    auto recorder = std::make_unique<LogRecorder>(&log);
    recorder->refuse = true;
    HDC dc = w32gdi::CreateRecordingDC(nullptr, std::move(recorder));
    // A refusal turns into the failure value of each function: 0 here and for SaveDC, null for
    // SelectObject, FALSE for the others.
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), 0);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);  // unchanged
    EXPECT_FALSE(Rectangle(dc, 0, 0, 1, 1));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), nullptr);
    EXPECT_EQ(SaveDC(dc), 0);
    EXPECT_FALSE(MoveToEx(dc, 5, 5, nullptr));
    POINT at{};
    GetCurrentPositionEx(dc, &at);
    EXPECT_EQ(at.x, 0);
    // The five are SetMapMode, Rectangle, SelectObject, SaveDC and MoveToEx. Each was logged
    // although it failed.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_NE(w32gdi::CloseRecordingDC(dc), nullptr);
    EXPECT_EQ(w32gdi::CreateRecordingDC(nullptr, nullptr), nullptr);
    // The value 1 is no DC handle. A null reference DC is accepted, but an invalid one is not.
    EXPECT_EQ(w32gdi::CreateRecordingDC(reinterpret_cast<HDC>(1), std::make_unique<LogRecorder>(&log)), nullptr);
}

}  // namespace
