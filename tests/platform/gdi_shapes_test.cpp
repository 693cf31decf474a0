// The software GDI's shapes: edge rules of rectangles, ellipses, polygons,
// lines and FillRect, fill modes, wide pens, clipping and mapping.
#include "gdi_draw_test_support.h"

namespace {

using GdiShapes = GdiTest;

// Joins the rows with "/" into one string, the form that Canvas::Picture returns. Each character
// is a pixel: R for the pen, B for the brush, x for another colour and a dot for an untouched one.
std::string Rows(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) s += (s.empty() ? "" : "/") + std::string(r);
    return s;
}

TEST_F(GdiShapes, RectangleLeavesOutRightAndBottomEdges) {
    // With a pen, (1, 1)-(6, 5) covers columns 1 to 5 and rows 1 to 4, and the outline is the
    // outermost ring of that area. In the clipped case the left and top sides lie off the canvas,
    // so just the right side at column 2 and the bottom side at row 2 show.
    const struct {
        const char* name;
        int penStyle;
        bool nullBrush;
        int l, t, r, b;
        std::string picture;
    } cases[] = {
        {"pen and brush", PS_SOLID, false, 1, 1, 6, 5, Rows({"........", ".RRRRR..", ".RBBBR..", ".RBBBR..", ".RRRRR..", "........"})},
        // Without a pen the fill loses a column and a row.
        {"null pen", PS_NULL, false, 1, 1, 6, 5, Rows({"........", ".BBBB...", ".BBBB...", ".BBBB...", "........", "........"})},
        {"null brush", PS_SOLID, true, 1, 1, 6, 5, Rows({"........", ".RRRRR..", ".R...R..", ".R...R..", ".RRRRR..", "........"})},
        {"reversed corners", PS_SOLID, false, 6, 5, 1, 1, Rows({"........", ".RRRRR..", ".RBBBR..", ".RBBBR..", ".RRRRR..", "........"})},
        {"one column", PS_SOLID, false, 2, 1, 3, 5, Rows({"........", "..R.....", "..R.....", "..R.....", "..R.....", "........"})},
        {"one pixel draws nothing", PS_SOLID, false, 2, 2, 3, 3, Rows({"........", "........", "........", "........", "........", "........"})},
        {"clipped", PS_SOLID, false, -2, -2, 3, 3, Rows({"BBR.....", "BBR.....", "RRR.....", "........", "........", "........"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(8, 6);
        // Declared after the canvas and so destroyed before it, while the DC it was given still
        // exists.
        PenAndBrush tools(canvas.dc, c.penStyle, 1, c.nullBrush);
        EXPECT_TRUE(Rectangle(canvas.dc, c.l, c.t, c.r, c.b));
        EXPECT_EQ(canvas.Picture(), c.picture);
    }
}

TEST_F(GdiShapes, EllipseThroughTheCentresOfItsOuterPixels) {
    // The box (1, 1)-(8, 6) holds columns 1 to 7 and rows 1 to 5. The curve is centred on pixel
    // (4, 3) with radii 3 and 2, so it touches columns 1 and 7 and rows 1 and 5.
    Canvas canvas(9, 7);
    {
        PenAndBrush tools(canvas.dc);
        EXPECT_TRUE(Ellipse(canvas.dc, 1, 1, 8, 6));
    }
    EXPECT_EQ(canvas.Picture(),
              Rows({".........", "...RRR...", ".RRBBBRR.", ".RBBBBBR.", ".RRBBBRR.", "...RRR...", "........."}));
    Canvas bare(9, 7);
    PenAndBrush tools(bare.dc, PS_NULL);
    EXPECT_TRUE(Ellipse(bare.dc, 1, 1, 8, 6));
    // Without a pen the fill takes the outline's pixels too.
    EXPECT_EQ(bare.Picture(),
              Rows({".........", "...BBB...", ".BBBBBBB.", ".BBBBBBB.", ".BBBBBBB.", "...BBB...", "........."}));
}

TEST_F(GdiShapes, PolygonFillModes) {
    // Two overlapping squares: the overlap is a hole with ALTERNATE, filled with WINDING.
    const POINT points[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {3, 2}, {9, 2}, {9, 6}, {3, 6}};
    // The first four points make one square and the next four the other. Both run in the same
    // direction, so in the overlap, columns 3 to 5 of rows 2 and 3, the winding number is 2: not
    // zero, so WINDING fills it, but even, so ALTERNATE does not.
    const INT counts[] = {4, 4};
    const struct {
        int mode;
        std::string picture;
    } cases[] = {
        {ALTERNATE, Rows({"BBBBBB....", "BBBBBB....", "BBB...BBB.", "BBB...BBB.", "...BBBBBB.", "...BBBBBB.", ".........."})},
        {WINDING, Rows({"BBBBBB....", "BBBBBB....", "BBBBBBBBB.", "BBBBBBBBB.", "...BBBBBB.", "...BBBBBB.", ".........."})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Canvas canvas(10, 7);
        PenAndBrush tools(canvas.dc, PS_NULL);
        // Each case has a new canvas, so the previous mode is the default each time.
        EXPECT_EQ(SetPolyFillMode(canvas.dc, c.mode), ALTERNATE);
        EXPECT_TRUE(PolyPolygon(canvas.dc, points, counts, 2));
        EXPECT_EQ(canvas.Picture(), c.picture);
        EXPECT_EQ(GetPolyFillMode(canvas.dc), c.mode);
    }
}

TEST_F(GdiShapes, PolygonOutlineClosesThePath) {
    Canvas canvas(7, 6);
    PenAndBrush tools(canvas.dc);
    // The side from (1, 4) back to (1, 1) is not in the list; the polygon adds it. The fill alone
    // would cover columns 1 to 4 and rows 1 to 3.
    const POINT square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    EXPECT_TRUE(Polygon(canvas.dc, square, 4));
    // The outline covers the last column and row, which the fill leaves out.
    EXPECT_EQ(canvas.Picture(), Rows({".......", ".RRRRR.", ".RBBBR.", ".RBBBR.", ".RRRRR.", "......."}));
    EXPECT_FALSE(Polygon(canvas.dc, square, 1));
    EXPECT_FALSE(Polygon(canvas.dc, nullptr, 4));
}

TEST_F(GdiShapes, LinesLeaveOutTheirEndPoint) {
    // From (0, 0) to (4, 2), y is 0.5 at x = 1 and 1.5 at x = 3, which become 0 and 1. The way
    // back rounds the same halves the same way, so both directions share their inner pixels and
    // differ just in which end is left out.
    const struct {
        int x0, y0, x1, y1;
        std::string picture;
    } cases[] = {
        {0, 0, 5, 0, Rows({"RRRRR...", "........", "........", "........"})},
        {7, 3, 1, 3, Rows({"........", "........", "........", "..RRRRRR"})},
        // Halves of the minor step go towards minus infinity.
        {0, 0, 4, 2, Rows({"RR......", "..RR....", "........", "........"})},
        {4, 2, 0, 0, Rows({".R......", "..RR....", "....R...", "........"})},
        {2, 0, 3, 3, Rows({"..R.....", "..R.....", "...R....", "........"})},
        {0, 0, 0, 0, Rows({"........", "........", "........", "........"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        Canvas canvas(8, 4);
        PenAndBrush tools(canvas.dc);
        // Starts at -1 so that the 0 checked below must have been written by MoveToEx.
        POINT old{-1, -1};
        EXPECT_TRUE(MoveToEx(canvas.dc, c.x0, c.y0, &old));
        EXPECT_EQ(old.x, 0);
        EXPECT_TRUE(LineTo(canvas.dc, c.x1, c.y1));
        EXPECT_EQ(canvas.Picture(), c.picture);
        // The position moves to the end point although that pixel is not drawn, so a following
        // LineTo would start there and fill it.
        POINT now{};
        EXPECT_TRUE(GetCurrentPositionEx(canvas.dc, &now));
        EXPECT_EQ(now.x, c.x1);
        EXPECT_EQ(now.y, c.y1);
    }
    Canvas canvas(8, 4);
    PenAndBrush tools(canvas.dc);
    // The corner (3, 0) is left out by the first segment but drawn as the start of the second.
    // Just the last point, (3, 3), stays blank.
    const POINT path[] = {{0, 0}, {3, 0}, {3, 3}};
    EXPECT_TRUE(Polyline(canvas.dc, path, 3));
    EXPECT_EQ(canvas.Picture(), Rows({"RRRR....", "...R....", "...R....", "........"}));
}

TEST_F(GdiShapes, WidePensUseARoundNib) {
    Canvas canvas(7, 7);
    PenAndBrush tools(canvas.dc, PS_SOLID, 3);
    // A line of no length is one nib: a cross for three pixels.
    MoveToEx(canvas.dc, 3, 3, nullptr);
    // A pen one pixel wide draws nothing for the same call, as the 0, 0, 0, 0 case of the line
    // test shows.
    EXPECT_TRUE(LineTo(canvas.dc, 3, 3));
    EXPECT_EQ(canvas.Picture(), Rows({".......", ".......", "...R...", "..RRR..", "...R...", ".......", "......."}));
    LOGPEN lp{};
    EXPECT_EQ(GetObjectA(tools.pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, kRed);
}

TEST_F(GdiShapes, FillRectAndItsBrush) {
    Canvas canvas(6, 4);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    // Covers columns 1 to 3 and rows 1 and 2; the right and bottom edges are left out, and the
    // selected pen and brush play no part.
    RECT r = {1, 1, 4, 3};
    EXPECT_NE(FillRect(canvas.dc, &r, green), 0);
    EXPECT_EQ(canvas.Picture(), Rows({"......", ".xxx..", ".xxx..", "......"}));
    EXPECT_EQ(canvas.At(1, 1), 0x00C800u);
    // Corners given backwards cover [end + 1, start + 1), as gdi32 does.
    Canvas back(6, 4);
    // For x from 4 to 1 this gives [2, 5), columns 2 to 4, and for y from 3 to 1 it gives [2, 4),
    // rows 2 and 3. Unlike Rectangle, FillRect does not just swap the corners.
    RECT reversed = {4, 3, 1, 1};
    EXPECT_NE(FillRect(back.dc, &reversed, green), 0);
    EXPECT_EQ(back.Picture(), Rows({"......", "......", "..xxx.", "..xxx."}));
    // The stock NULL_BRUSH is a valid brush that paints nothing, so the call succeeds, while a
    // null handle or a null rectangle fails.
    EXPECT_NE(FillRect(back.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(FillRect(back.dc, &r, nullptr), 0);
    EXPECT_EQ(FillRect(back.dc, nullptr, green), 0);
    EXPECT_TRUE(DeleteObject(green));
}

TEST_F(GdiShapes, MonochromeSurfacesTakeTheNearerOfBlackAndWhite) {
    // The grey 128 is 127 steps from white and 128 from black, so it turns white, and 127 turns
    // black. Pure green is one full channel away from black but two from white, so it turns black.
    const struct {
        COLORREF color;
        bool white;
    } cases[] = {{RGB(0, 0, 0), false},       {RGB(255, 255, 255), true}, {RGB(128, 128, 128), true},
                 {RGB(127, 127, 127), false}, {RGB(0, 255, 0), false},     {RGB(128, 255, 128), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, mono);
        HBRUSH b = CreateSolidBrush(c.color);
        const RECT all = {0, 0, 4, 1};
        EXPECT_NE(FillRect(dc, &all, b), 0);
        // Takes the bitmap out of the DC before it is read back and later deleted.
        SelectObject(dc, old);
        const std::vector<uint32_t> px = ReadBack32(mono, 4, 1);
        for (uint32_t p : px) EXPECT_EQ(p & 0xFFFFFF, c.white ? 0xFFFFFFu : 0u);
        DeleteObject(b);
        DeleteDC(dc);
        DeleteObject(mono);
    }
}

TEST_F(GdiShapes, HugeCoordinatesAreClippedQuickly) {
    Canvas canvas(6, 4);
    PenAndBrush tools(canvas.dc);
    // The width is 4000000000, more than a 32-bit int can hold, so the size cannot be worked out
    // in plain int. The outline falls outside the canvas and just the fill shows.
    EXPECT_TRUE(Rectangle(canvas.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_EQ(canvas.Picture(), Rows({"BBBBBB", "BBBBBB", "BBBBBB", "BBBBBB"}));
    MoveToEx(canvas.dc, -2000000000, 1, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, 2000000000, 1));
    EXPECT_EQ(canvas.Picture(), Rows({"BBBBBB", "RRRRRR", "BBBBBB", "BBBBBB"}));
    // From here on just the return values are checked: the calls must succeed and finish soon,
    // whatever they paint.
    EXPECT_TRUE(Ellipse(canvas.dc, -2000000000, -5, 2000000000, 2000000000));
    const POINT far[] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
    EXPECT_TRUE(Polygon(canvas.dc, far, 3));
    HPEN wide = CreatePen(PS_SOLID, 5, kRed);
    HGDIOBJ old = SelectObject(canvas.dc, wide);
    EXPECT_TRUE(Ellipse(canvas.dc, -2000000000, -3, 2000000000, 2000000000));
    EXPECT_TRUE(Polygon(canvas.dc, far, 3));
    // The pen of tools has to be selected again before the wide one can be deleted.
    SelectObject(canvas.dc, old);
    DeleteObject(wide);
}

TEST_F(GdiShapes, ShapesFollowTheMapping) {
    // Twice the size, y up from the bottom.
    Canvas canvas(8, 6);
    PenAndBrush tools(canvas.dc, PS_NULL);
    // Must come before the extents, since they are ignored in a fixed mode such as MM_TEXT.
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc, 4, 3, nullptr);
    // Device x is 2 * x and device y is 6 - 2 * y, so logical (1, 1) becomes (2, 4) and (3, 2)
    // becomes (6, 2). The flip puts the corners' y values in reverse order, which Rectangle
    // accepts.
    SetViewportExtEx(canvas.dc, 8, -6, nullptr);
    SetViewportOrgEx(canvas.dc, 0, 6, nullptr);
    EXPECT_TRUE(Rectangle(canvas.dc, 1, 1, 3, 2));
    // Logical (1, 1)-(3, 2) is device x 2..6, y 2..4; without a pen one less.
    EXPECT_EQ(canvas.Picture(), Rows({"........", "........", "..BBB...", "........", "........", "........"}));
}

}  // namespace
