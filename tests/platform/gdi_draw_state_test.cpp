// The software GDI's DC attributes: colours and modes, pens and brushes,
// SaveDC/RestoreDC, the mapping modes and CreateDCA.
#include "gdi_draw_test_support.h"

namespace {

using GdiDrawState = GdiTest;

// The defaults are read before any setter runs, because a fresh DC is the only state in which they
// show. Each refused call follows a successful one on the same attribute, so the getters at the
// end also prove that the refusal left the earlier value alone.
TEST_F(GdiDrawState, DefaultsAndSetters) {
    Canvas c(2, 2);
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetPolyFillMode(c.dc), ALTERNATE);
    EXPECT_EQ(GetStretchBltMode(c.dc), BLACKONWHITE);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    // Each setter: the previous value, 0 for a mode out of range (nothing changes).
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(c.dc, 3), 0);
    EXPECT_EQ(SetPolyFillMode(c.dc, WINDING), ALTERNATE);
    EXPECT_EQ(SetPolyFillMode(c.dc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(c.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(c.dc, 5), 0);
    // RGB leaves the top byte zero, so a value with 01 there shows whether the setter masks it
    // off. The return value is still the old white, not the new colour.
    EXPECT_EQ(SetBkColor(c.dc, 0x01123456), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(c.dc), 0x01123456u);  // kept as given
    EXPECT_EQ(SetTextColor(c.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(c.dc), TRANSPARENT);
    EXPECT_EQ(GetPolyFillMode(c.dc), WINDING);
    EXPECT_EQ(GetStretchBltMode(c.dc), HALFTONE);
    // A handle that is not a DC.
    EXPECT_EQ(SetBkMode(nullptr, OPAQUE), 0);
    // The bitmap is a live GDI object, so this fails on the handle's kind and not because it is
    // stale. The error value is CLR_INVALID since 0 would be a valid black.
    EXPECT_EQ(GetBkColor(reinterpret_cast<HDC>(c.bitmap)), CLR_INVALID);
}

TEST_F(GdiDrawState, PensAndBrushes) {
    // A negative width is stored as its absolute value: -3 here reads back as 3 in lopnWidth.x
    // below.
    HPEN pen = CreatePen(PS_SOLID, -3, RGB(1, 2, 3));
    HPEN none = CreatePen(PS_NULL, 0, 0);
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(CreatePen(2, 1, 0), nullptr);  // styles other than solid and null
    LOGPEN lp{};
    ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(9, 8, 7));
    Canvas c(2, 2);
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen));  // selected
    // Putting the old pen back hands this one out again and ends its selection, which is what lets
    // the DeleteObject further down succeed where the one above was refused.
    EXPECT_EQ(SelectObject(c.dc, oldPen), pen);
    EXPECT_EQ(SelectObject(c.dc, brush), GetStockObject(WHITE_BRUSH));
    // The canvas lives until the end of the test, so the brush has to be pushed out of the DC by a
    // stock one before it can be deleted.
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(none));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));  // stale
    Win32CompatFailNext("CreateSolidBrush");
    EXPECT_EQ(CreateSolidBrush(0), nullptr);
}

// SaveDC returns the new depth of the stack. Level 1 holds the white default, level 2 the colour
// (1,1,1) with the pen and MM_TEXT, level 3 the colour (2,2,2) with MM_LOMETRIC and the position
// (5,5).
TEST_F(GdiDrawState, SaveAndRestoreLevels) {
    Canvas c(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    EXPECT_EQ(SaveDC(c.dc), 1);
    SetBkColor(c.dc, RGB(1, 1, 1));
    SelectObject(c.dc, pen);
    EXPECT_EQ(SaveDC(c.dc), 2);
    SetBkColor(c.dc, RGB(2, 2, 2));
    SetMapMode(c.dc, MM_LOMETRIC);
    MoveToEx(c.dc, 5, 5, nullptr);
    EXPECT_EQ(SaveDC(c.dc), 3);
    SetBkColor(c.dc, RGB(3, 3, 3));
    // With three levels saved, 1 to 3 and -1 to -3 are valid. Zero and one step beyond either end
    // fail, and they must not pop anything, or the restore of -1 below would bring back another
    // level's colour.
    EXPECT_FALSE(RestoreDC(c.dc, 0));
    EXPECT_FALSE(RestoreDC(c.dc, 4));
    EXPECT_FALSE(RestoreDC(c.dc, -4));
    // -1: the last level, which is dropped.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetBkColor(c.dc), RGB(2, 2, 2));
    EXPECT_EQ(GetMapMode(c.dc), MM_LOMETRIC);
    POINT p{};
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 5);
    // The restore dropped level 3, so the next save takes that number again.
    EXPECT_EQ(SaveDC(c.dc), 3);
    // A positive level drops it and every level above it.
    EXPECT_TRUE(RestoreDC(c.dc, 2));
    // MM_LOMETRIC was set after level 2 was saved, so going back to that level also brings back
    // MM_TEXT.
    EXPECT_EQ(GetBkColor(c.dc), RGB(1, 1, 1));
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    // Level 2 was dropped by its own restore. Only level 1 is left, so the same number is now out
    // of range.
    EXPECT_FALSE(RestoreDC(c.dc, 2));
    // A saved level keeps its pen selected: it cannot be deleted until the
    // level is gone.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SaveDC(c.dc), 2);
    // Two levels are saved, so -2 counts back to level 1 and drops both. The DC returns to its
    // state before the first save: white background and the stock black pen.
    EXPECT_TRUE(RestoreDC(c.dc, -2));
    // Selecting the pen that is expected to be current already reads the current one through the
    // return value without changing it.
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
    EXPECT_TRUE(DeleteObject(pen));
    // Levels left on a DC are let go with it.
    HPEN kept = CreatePen(PS_SOLID, 1, 0);
    {
        // The inner scope ends the canvas while a level is still saved. The current pen is the old
        // one by then, so only the saved level can be what blocks the deletion of this pen, and
        // the canvas's destructor is what releases it.
        Canvas d(2, 2);
        HGDIOBJ old = SelectObject(d.dc, kept);
        SaveDC(d.dc);
        SelectObject(d.dc, old);
        EXPECT_FALSE(DeleteObject(kept));
    }
    EXPECT_TRUE(DeleteObject(kept));
}

TEST_F(GdiDrawState, FixedMappingModesFollowTheScreen) {
    Win32CompatSetScreen(1024, 768, 32, FALSE);  // 271 x 203 mm at 96 dpi
    Canvas c(2, 2);
    const struct {
        int mode;
        LONG wx, wy;
    } cases[] = {{MM_LOMETRIC, 2710, 2030}, {MM_HIMETRIC, 27100, 20300}, {MM_LOENGLISH, 1067, 799},
                 {MM_HIENGLISH, 10669, 7992}, {MM_TWIPS, 15364, 11509},  {MM_ISOTROPIC, 2710, 2030}};
    // The window extents come from the size in whole millimetres, not from the dpi. For MM_TWIPS,
    // 271 / 25.4 * 1440 gives 15364, whereas 1024 / 96 * 1440 would give 15360. The viewport is
    // the screen in pixels, with a negative height so that y grows upwards.
    for (const auto& m : cases) {
        SCOPED_TRACE(m.mode);
        SetMapMode(c.dc, MM_TEXT);
        EXPECT_EQ(SetMapMode(c.dc, m.mode), MM_TEXT);
        SIZE we{}, ve{};
        GetWindowExtEx(c.dc, &we);
        GetViewportExtEx(c.dc, &ve);
        EXPECT_EQ(we.cx, m.wx);
        EXPECT_EQ(we.cy, m.wy);
        EXPECT_EQ(ve.cx, 1024);
        EXPECT_EQ(ve.cy, -768);
    }
    SetMapMode(c.dc, MM_LOMETRIC);
    // Fixed modes ignore new extents but report the old ones.
    SIZE old{};
    // The call reports success although it changes nothing, so a caller cannot tell from the
    // result that the extent was ignored. The second read below shows 2710 still in place.
    EXPECT_TRUE(SetWindowExtEx(c.dc, 5, 5, &old));
    EXPECT_EQ(old.cx, 2710);
    GetWindowExtEx(c.dc, &old);
    EXPECT_EQ(old.cx, 2710);
    // The valid modes run from 1 to 8, so these two values lie just outside the range on each
    // side.
    EXPECT_EQ(SetMapMode(c.dc, 0), 0);
    EXPECT_EQ(SetMapMode(c.dc, 9), 0);
}

// The axis with more pixels per unit is shrunk to match the other. A 100 x 50 window in 300 x 300
// gives 3 and 6 pixels per unit, so the height becomes 150. Signs are kept, and an extent never
// rounds down to zero: 3 * 7 / 1000 gives 1.
TEST_F(GdiDrawState, IsotropicKeepsUnitsSquare) {
    Win32CompatSetScreen(1024, 768, 32, FALSE);  // MM_ISOTROPIC starts from the screen's size
    Canvas c(2, 2);
    const struct {
        int wx, wy, vx, vy;
        bool viewportFirst;
        LONG ex, ey;  // the viewport extent that results
    } cases[] = {{100, 50, 300, 300, false, 300, 150}, {50, 100, 300, 300, false, 150, 300},
                 {100, 50, 300, -300, false, 300, -150}, {3, 1000, 7, 7, false, 1, 7},
                 {7, 7, 7, 7, true, 5, 5}};
    for (const auto& i : cases) {
        SCOPED_TRACE(testing::Message() << i.wx << "x" << i.wy << " " << i.vx << "x" << i.vy);
        // Going through MM_TEXT makes the next call a real change of mode, which resets the
        // extents. Otherwise each case would start from the extents of the one before.
        SetMapMode(c.dc, MM_TEXT);
        SetMapMode(c.dc, MM_ISOTROPIC);
        if (i.viewportFirst) {
            // Each setter adjusts the viewport at once. Against the initial 2710 x 2030 window, 7
            // x 7 shrinks to 7 x 5; the square window then shrinks that to 5 x 5. The lost pixels
            // do not come back, so the order of the two calls matters.
            SetViewportExtEx(c.dc, i.vx, i.vy, nullptr);
            SetWindowExtEx(c.dc, i.wx, i.wy, nullptr);
        } else {
            SetWindowExtEx(c.dc, i.wx, i.wy, nullptr);
            SetViewportExtEx(c.dc, i.vx, i.vy, nullptr);
        }
        SIZE ve{};
        GetViewportExtEx(c.dc, &ve);
        EXPECT_EQ(ve.cx, i.ex);
        EXPECT_EQ(ve.cy, i.ey);
    }
    // Setting the mode it has keeps the extents.
    SetMapMode(c.dc, MM_ISOTROPIC);
    SIZE we{};
    GetWindowExtEx(c.dc, &we);
    EXPECT_EQ(we.cx, 7);
    // A window extent is a divisor in the mapping, so zero is refused.
    EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 5, nullptr));
}

TEST_F(GdiDrawState, LogicalAndDevicePoints) {
    Canvas c(2, 2);
    POINT identity[] = {{7, -3}};
    EXPECT_TRUE(LPtoDP(c.dc, identity, 1));
    EXPECT_EQ(identity[0].x, 7);
    EXPECT_EQ(identity[0].y, -3);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 2, 2, nullptr);
    SetViewportExtEx(c.dc, 3, -3, nullptr);
    SetWindowOrgEx(c.dc, 5, 7, nullptr);
    POINT old{};
    SetViewportOrgEx(c.dc, -4, 9, &old);
    EXPECT_EQ(old.x, 0);
    // Device = (logical - window origin) * 3/2 (y: -3/2) + viewport origin,
    // rounded with halves up.
    const struct {
        LONG x, y, dx, dy;
    } cases[] = {{100, 50, 139, -55}, {-7, 13, -22, 0}, {1, 1, -10, 18}, {-1, -1, -13, 21}, {3, -3, -7, 24}};
    for (const auto& p : cases) {
        // For (100, 50), x is 95 * 3/2 - 4 = 138.5, which rounds to 139, and y is 43 * -3/2 + 9 =
        // -55.5, which rounds up to -55, not away from zero.
        POINT pt[] = {{p.x, p.y}};
        EXPECT_TRUE(LPtoDP(c.dc, pt, 1));
        EXPECT_EQ(pt[0].x, p.dx) << p.x;
        EXPECT_EQ(pt[0].y, p.dy) << p.y;
    }
    // The inverse rounds too: (139 + 4) * 2/3 + 5 is about 100.33 and (-55 - 9) * -2/3 + 7 about
    // 49.67, which gives back the first case's point.
    POINT back[] = {{139, -55}};
    EXPECT_TRUE(DPtoLP(c.dc, back, 1));
    EXPECT_EQ(back[0].x, 100);
    EXPECT_EQ(back[0].y, 50);
    // A null array fails only when there are points to convert; with a count of 0 it is accepted.
    EXPECT_FALSE(LPtoDP(c.dc, nullptr, 1));
    EXPECT_TRUE(LPtoDP(c.dc, nullptr, 0));
}

TEST_F(GdiDrawState, DisplayDC) {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    // The refused release must leave the DC alive, or the DeleteDC on the next line would fail.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // freed by DeleteDC, not ReleaseDC
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDCA(nullptr, nullptr, nullptr, nullptr), nullptr);
    // The name used next succeeded at the top of the test, so the null result can only come from
    // the hook.
    Win32CompatFailNext("CreateDCA");
    EXPECT_EQ(CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
