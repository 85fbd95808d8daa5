// Shapes, pens, brushes, flood fill and text, checked pixel by pixel against the platform's
// drawing rules worked out by hand.
#include <climits>

#include "paint_fixture.hpp"
#include "pens_and_brushes.hpp"
#include "text_drawing.hpp"

namespace paint_testing {
namespace {

constexpr uint32_t kBlack = 0;
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kRed = rgb(255, 0, 0);
constexpr uint32_t kBlue = rgb(0, 0, 255);

// BeginPaint resets pen and brush, so each case sets both again through these helpers after
// starting its picture.
class PaintDrawing : public PaintControl {
  protected:
    // Style is put first, then colour; the colour is cast because the property stores it as a
    // signed 32-bit value.
    void setPen(int32_t style, uint32_t color) {
        put(DISPID_PenStyle, i4(style));
        put(DISPID_PenColor, i4(static_cast<int32_t>(color)));
    }
    void setBrush(int32_t style, uint32_t color) {
        put(DISPID_BrushStyle, i4(style));
        put(DISPID_BrushColor, i4(static_cast<int32_t>(color)));
    }
    // Pixels of one row from x0 to x1 inclusive.
    static std::vector<uint32_t> row(const Rendered& image, int y, int x0, int x1) {
        std::vector<uint32_t> pixels;
        for (int x = x0; x <= x1; ++x) {
            pixels.push_back(image.at(x, y));
        }
        return pixels;
    }
};

TEST_F(PaintDrawing, RectangleLeavesOutItsRightAndBottomEdges) {
    beginOn(12, 10, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushSolid, kBlue);
    call(DISPID_DrawRect, {i4(2), i4(2), i4(8), i4(6)});
    const Rendered image = finish();
    // Outline on columns 2 and 7 and rows 2 and 5; inside blue; column 8 and row 6 untouched.
    EXPECT_EQ(row(image, 2, 1, 8),
              (std::vector<uint32_t>{kBlack, kRed, kRed, kRed, kRed, kRed, kRed, kBlack}));
    EXPECT_EQ(row(image, 3, 1, 8),
              (std::vector<uint32_t>{kBlack, kRed, kBlue, kBlue, kBlue, kBlue, kRed, kBlack}));
    EXPECT_EQ(row(image, 5, 1, 8),
              (std::vector<uint32_t>{kBlack, kRed, kRed, kRed, kRed, kRed, kRed, kBlack}));
    EXPECT_EQ(row(image, 6, 1, 8), std::vector<uint32_t>(8, kBlack));
}

// Without a pen the fill stops one pixel short on the right and bottom: (8, 6) to (2, 2), taken in
// either order, fills columns 2 to 6 and rows 2 to 4.
TEST_F(PaintDrawing, HiddenPenRectangleFillsOnePixelLessAndSidesMayComeReversed) {
    beginOn(12, 10, kBlack);
    setPen(PenHidden, kRed);
    setBrush(BrushSolid, kBlue);
    call(DISPID_DrawRect, {i4(8), i4(6), i4(2), i4(2)});
    const Rendered image = finish();
    const Rendered::Box box = image.changedBox(kBlack);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_EQ(image.at(2, 2), kBlue);
}

// Each line includes its start point but not its end: columns 2 to 7 on row 1, rows 9 down to 4 on
// column 10, and the diagonal through (0, 3) to (3, 6) but not (4, 7).
TEST_F(PaintDrawing, LinesLeaveOutTheirEndPoint) {
    beginOn(12, 12, kBlack);
    setPen(PenSolid, kRed);
    call(DISPID_DrawLine, {i4(2), i4(1), i4(8), i4(1)});    // horizontal
    call(DISPID_DrawLine, {i4(10), i4(9), i4(10), i4(3)});  // upward
    call(DISPID_DrawLine, {i4(0), i4(3), i4(4), i4(7)});    // diagonal
    const Rendered image = finish();
    EXPECT_EQ(row(image, 1, 1, 8),
              (std::vector<uint32_t>{kBlack, kRed, kRed, kRed, kRed, kRed, kRed, kBlack}));
    EXPECT_EQ(image.at(10, 9), kRed);
    EXPECT_EQ(image.at(10, 4), kRed);
    EXPECT_EQ(image.at(10, 3), kBlack);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image.at(i, 3 + i), kRed) << i;
    }
    EXPECT_EQ(image.at(4, 7), kBlack);
}

TEST_F(PaintDrawing, StyledPensLeaveWhiteGapsAndUnknownStylesDrawSolid) {
    beginOn(40, 6, kBlack);
    setPen(PenDash, kRed);
    call(DISPID_DrawLine, {i4(0), i4(1), i4(30), i4(1)});
    setPen(PenDot, kRed);
    call(DISPID_DrawLine, {i4(0), i4(2), i4(12), i4(2)});
    setPen(9, kRed);  // outside the table: solid, 1 pixel
    call(DISPID_DrawLine, {i4(0), i4(3), i4(12), i4(3)});
    const Rendered image = finish();
    // Dash: 18 on, 6 off (background white), then on again; the end point left out.
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(image.at(x, 1), (x < 18 || x >= 24) ? kRed : kWhite) << x;
    }
    EXPECT_EQ(image.at(30, 1), kBlack);
    // Dot: 3 on, 3 off.
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(image.at(x, 2), (x % 6) < 3 ? kRed : kWhite) << x;
    }
    // Pen style 9 draws a solid 1-pixel line: columns 0 to 11 red, and the end point at column 12
    // left black.
    std::vector<uint32_t> solid(12, kRed);
    solid.push_back(kBlack);
    EXPECT_EQ(row(image, 3, 0, 12), solid);
}

TEST_F(PaintDrawing, StyledRectangleOutlineKeepsItsPatternWhenPartlyOffTheLayout) {
    beginOn(30, 12, kBlack);
    setPen(PenDash, kRed);
    setBrush(BrushHidden, kBlack);
    call(DISPID_DrawRect, {i4(-30), i4(2), i4(20), i4(10)});
    const Rendered image = finish();
    // The top edge runs from (-30, 2): pixel x has phase x + 30 of the 18-on, 6-off dash, so
    // columns 0 to 11 are on, 12 to 17 off (white), 18 on; the right edge starts at (19, 2)
    // with phase 49, on.
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(image.at(x, 2), (x < 12 || x >= 18) ? kRed : kWhite) << x;
    }
    // Column 20 lies past the right side at column 19, so it stays black.
    EXPECT_EQ(image.at(20, 2), kBlack);
}

// PenSolid8 is checked by counting the red pixels down column 10, across the horizontal line.
TEST_F(PaintDrawing, WidePensDrawWiderLines) {
    beginOn(20, 20, kBlack);
    setPen(PenSolid8, kRed);
    call(DISPID_DrawLine, {i4(4), i4(10), i4(16), i4(10)});
    const Rendered image = finish();
    int height = 0;
    for (int y = 0; y < 20; ++y) {
        height += image.at(10, y) == kRed ? 1 : 0;
    }
    EXPECT_EQ(height, 8);
}

TEST_F(PaintDrawing, CircleIsTheEllipseInItsBox) {
    beginOn(100, 100, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushHidden, kBlue);
    call(DISPID_DrawCircle, {i4(50), i4(50), i4(10)});
    const Rendered image = finish();
    // The box (40, 40, 59, 59) leaves out its right and bottom edges: pixels 40 to 58.
    const Rendered::Box box = image.changedBox(kBlack);
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.right, 58);
    EXPECT_EQ(box.bottom, 58);
    EXPECT_EQ(image.at(49, 49), kBlack);  // hidden brush: inside stays
}

// The 8 x 8 corner rounding leaves the corner pixel (30, 2) black while the top edge at (44, 2) is
// red; the changed box ends at 57 and 21 because the right and bottom edges, 58 and 22, are left
// out.
TEST_F(PaintDrawing, EllipseAndRoundRectFillInsideTheirOutline) {
    beginOn(60, 30, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushSolid, kBlue);
    call(DISPID_DrawEllipse, {i4(2), i4(2), i4(22), i4(22)});
    call(DISPID_DrawRoundRect, {i4(30), i4(2), i4(58), i4(22), i4(8), i4(8)});
    const Rendered image = finish();
    EXPECT_EQ(image.at(12, 12), kBlue);
    EXPECT_EQ(image.at(2, 2), kBlack);  // outside the ellipse's curve
    EXPECT_EQ(image.at(44, 2), kRed);   // top edge of the rounded rectangle
    EXPECT_EQ(image.at(44, 12), kBlue);
    EXPECT_EQ(image.at(30, 2), kBlack);  // its rounded corner
    const Rendered::Box box = image.changedBox(kBlack);
    EXPECT_EQ(box.right, 57);
    EXPECT_EQ(box.bottom, 21);
}

TEST_F(PaintDrawing, PatternBrushesAreAnchoredAtTheOriginWithRowZeroAtTheTileBottom) {
    beginOn(16, 16, kBlack);
    setBrush(BrushLineHorizontal, kBlue);
    call(DISPID_Clear);
    Rendered image = finish();
    // Pattern rows 0 to 3 are set and lie at the bottom of each 8-pixel tile.
    for (int y = 0; y < 16; ++y) {
        // Pattern row r lands on tile row 7 - r, so rows 0 to 3 fill tile rows 7 to 4, that is y %
        // 8 >= 4; the rest is the white background.
        EXPECT_EQ(image.at(5, y), (y % 8) >= 4 ? kBlue : kWhite) << y;
    }

    beginOn(16, 16, kBlack);
    setBrush(BrushDots, kRed);  // rows 0 and 4: "10001000"
    call(DISPID_Clear);
    image = finish();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Rows 0 and 4 land on tile rows 7 and 3, and "10001000" sets bits 0 and 4 of each
            // 8-pixel row, hence x % 4 == 0.
            const bool set = (y % 8 == 7 || y % 8 == 3) && (x % 4 == 0);
            EXPECT_EQ(image.at(x, y), set ? kRed : kWhite) << x << "," << y;
        }
    }
}

// Brush style 25 gives the same bytes as BrushCross, whose lines run along column 7 and row 7 of
// each tile, as the pixels checked below show.
TEST_F(PaintDrawing, UnknownBrushStylesHatchWithACross) {
    beginOn(16, 16, kBlack);
    setBrush(BrushCross, kRed);
    call(DISPID_Clear);
    const Rendered cross = finish();
    beginOn(16, 16, kBlack);
    setBrush(25, kRed);
    call(DISPID_Clear);
    const Rendered unknown = finish();
    EXPECT_EQ(unknown.bytes, cross.bytes);
    // Hatch lines in the brush colour on the white background.
    EXPECT_TRUE(cross.changedBox(kWhite).right >= 0);
    EXPECT_EQ(cross.at(7, 0), kRed);
    EXPECT_EQ(cross.at(0, 7), kRed);
    EXPECT_EQ(cross.at(1, 1), kWhite);
}

// Clear with a solid red pen draws no outline around the layout (corner (9, 9) stays blue), yet
// the rectangle drawn afterwards still gets the red outline.
TEST_F(PaintDrawing, HiddenPenOnClearIsForcedForThatCallOnly) {
    beginOn(10, 10, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushSolid, kBlue);
    call(DISPID_Clear);
    call(DISPID_DrawRect, {i4(0), i4(0), i4(3), i4(3)});
    const Rendered image = finish();
    EXPECT_EQ(image.at(9, 9), kBlue);  // no outline around the layout
    EXPECT_EQ(image.at(0, 0), kRed);   // the pen still draws afterwards
}

// The hypotenuse runs from (17, 2) to (2, 17) where x + y = 19, so (12, 10) with a sum of 22 lies
// outside; the polygon outline, unlike a rectangle's, reaches its far corner (18, 18).
TEST_F(PaintDrawing, TriangleAndPolygonFillAndOutline) {
    beginOn(20, 20, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushSolid, kBlue);
    call(DISPID_DrawTriangle, {i4(2), i4(2), i4(17), i4(2), i4(2), i4(17)});
    SAFEARRAY* square = makePoints({12, 12, 18, 12, 18, 18, 12, 18});
    call(DISPID_DrawPolygon, {arrayRef(&square, VT_I4)});
    SafeArrayDestroy(square);
    const Rendered image = finish();
    EXPECT_EQ(image.at(2, 2), kRed);
    EXPECT_EQ(image.at(5, 5), kBlue);
    EXPECT_EQ(image.at(12, 10), kBlack);  // beyond the hypotenuse
    EXPECT_EQ(image.at(12, 12), kRed);
    EXPECT_EQ(image.at(18, 18), kRed);  // closed outline reaches every corner
    EXPECT_EQ(image.at(15, 15), kBlue);
}

// Only a two-row VT_I4 array with more than one point draws: three values per point, a single
// point, one dimension, byte or double elements and a null array all draw nothing.
TEST_F(PaintDrawing, PointArraysAreCheckedBeforeDrawing) {
    struct Case {
        const char* what;
        SAFEARRAY* points;
        bool draws;
    };
    SAFEARRAYBOUND oneDim{4, 0};
    SAFEARRAYBOUND shortBounds[2] = {{2, 0}, {2, 0}};
    Case cases[] = {
        {"2 x 3", makePoints({1, 1, 5, 1, 5, 5}), true},
        {"3 x 3", makePoints({1, 1, 5, 1, 5, 5, 8, 8, 9}, 3), false},
        {"one point", makePoints({1, 1}), false},
        {"one dimension", SafeArrayCreate(VT_I4, 1, &oneDim), false},
        {"bytes", SafeArrayCreate(VT_UI1, 2, shortBounds), false},
        {"doubles", SafeArrayCreate(VT_R8, 2, shortBounds), false},
        {"null", nullptr, false},
    };
    for (Case& c : cases) {
        beginOn(10, 10, kBlack);
        setPen(PenSolid, kRed);
        call(DISPID_DrawPolyline, {arrayRef(&c.points, VT_I4)});
        const Rendered image = finish();
        EXPECT_EQ(!image.changedBox(kBlack).empty(), c.draws) << c.what;
        // The null case has nothing to destroy.
        if (c.points != nullptr) {
            SafeArrayDestroy(c.points);
        }
    }
}

TEST_F(PaintDrawing, PointsDrawOneCharacterPerPoint) {
    beginOn(120, 40, kBlack);
    put(DISPID_TextColor, i4(static_cast<int32_t>(kRed)));
    SAFEARRAY* points = makePoints({20, 20, 60, 20, 100, 20});
    call(DISPID_DrawPoints, {arrayRef(&points, VT_I4), i4(43)});  // "+"
    SafeArrayDestroy(points);
    Rendered image = finish();
    // The centre of each plus sign is red, a pixel 8 up and 8 left of it lies off its arms, and
    // (40, 20) between two markers stays black.
    for (const int x : {20, 60, 100}) {
        EXPECT_EQ(image.at(x, 20), kRed) << x;  // the plus sign's centre
        EXPECT_EQ(image.at(x - 8, 20 - 8), kBlack) << x;
    }
    EXPECT_EQ(image.at(40, 20), kBlack);

    beginOn(40, 40, kBlack);
    put(DISPID_TextColor, i4(static_cast<int32_t>(kRed)));
    // With three values per point the array is refused and nothing is drawn.
    SAFEARRAY* wrong = makePoints({20, 20, 60, 20, 100, 20}, 3);
    call(DISPID_DrawPoints, {arrayRef(&wrong, VT_I4), i4(43)});
    SafeArrayDestroy(wrong);
    image = finish();
    EXPECT_TRUE(image.changedBox(kBlack).empty());

    beginOn(40, 40, kBlack);
    put(DISPID_TextColor, i4(static_cast<int32_t>(kRed)));
    // 0x100 + 43 is 299, and 299 & 0xFF brings it back to 43, the plus sign.
    call(DISPID_DrawPoint, {i4(20), i4(20), i4(0x100 + 43)});  // only the low byte counts
    image = finish();
    EXPECT_EQ(image.at(20, 20), kRed);
}

// Filling from (5, 5) fills up to the red outline; filling from (2, 2), which is on the outline,
// changes nothing; (12, 12) lies outside because the outline ends at 11.
TEST_F(PaintDrawing, FloodFillStopsAtTheBoundaryColour) {
    beginOn(20, 20, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushHidden, kBlack);
    call(DISPID_DrawRect, {i4(2), i4(2), i4(12), i4(12)});
    setBrush(BrushSolid, kBlue);
    call(DISPID_FloodFill, {i4(5), i4(5), i4(static_cast<int32_t>(kRed))});
    call(DISPID_FloodFill, {i4(2), i4(2), i4(static_cast<int32_t>(kRed))});  // on the boundary
    const Rendered image = finish();
    EXPECT_EQ(image.at(3, 3), kBlue);
    EXPECT_EQ(image.at(10, 10), kBlue);
    EXPECT_EQ(image.at(2, 2), kRed);
    EXPECT_EQ(image.at(12, 12), kBlack);
    EXPECT_EQ(image.at(15, 3), kBlack);
}

// TextSize 24 gives a 32-pixel font ((24 x 96 + 36) / 72 = 32.5, truncated), so the text fits
// above row 50; without smoothing only pure red and white occur, and with it blended pixels
// appear.
TEST_F(PaintDrawing, TextIsDrawnWithoutSmoothingUnlessAsked) {
    for (const bool smooth : {false, true}) {
        beginOn(200, 60, kWhite);
        put(DISPID_TextColor, i4(static_cast<int32_t>(kRed)));
        put(DISPID_TextSize, i4(24));
        put(DISPID_TextSmooth, rawBool(smooth ? VARIANT_TRUE : VARIANT_FALSE));
        BSTR text = SysAllocString(u"Quarvo");
        VARIANT word;
        VariantInit(&word);
        word.vt = VT_BSTR;
        word.bstrVal = text;
        call(DISPID_DrawText, {i4(10), i4(10), word});
        SysFreeString(text);
        const Rendered image = finish();
        const Rendered::Box box = image.changedBox(kWhite);
        ASSERT_FALSE(box.empty());
        EXPECT_GE(box.left, 10);
        EXPECT_GE(box.top, 10);
        EXPECT_LT(box.bottom, 10 + 40);
        bool mixed = false;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                mixed = mixed || (image.at(x, y) != kWhite && image.at(x, y) != kRed);
            }
        }
        EXPECT_EQ(mixed, smooth);
    }
}

// 5000 two-byte characters make 10000 UTF-8 bytes, which are cut to the text limit; a null BSTR is
// accepted as well, and the test only needs something to be drawn and no crash.
TEST_F(PaintDrawing, LongAndMissingTextsStayWithinTheirBuffer) {
    beginOn(100, 40, kWhite);
    std::u16string longText(5000, u'\u00e9');  // 2 bytes each in UTF-8
    BSTR text = SysAllocString(longText.c_str());
    VARIANT word;
    VariantInit(&word);
    word.vt = VT_BSTR;
    word.bstrVal = text;
    call(DISPID_DrawText, {i4(0), i4(0), word});
    SysFreeString(text);
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_BSTR;
    missing.bstrVal = nullptr;
    call(DISPID_DrawText, {i4(0), i4(20), missing});
    const Rendered image = finish();
    EXPECT_FALSE(image.changedBox(kWhite).empty());
}

// Escapement 90 rotates the painter by -90 degrees, so with y pointing down the text runs upward
// from (20, 150).
TEST_F(PaintDrawing, EscapementTurnsTheTextCounterClockwise) {
    beginOn(100, 200, kWhite);
    put(DISPID_TextEscapement, r8(90.0));
    BSTR text = SysAllocString(u"Quarvo text");
    VARIANT word;
    VariantInit(&word);
    word.vt = VT_BSTR;
    word.bstrVal = text;
    call(DISPID_DrawText, {i4(20), i4(150), word});
    SysFreeString(text);
    const Rendered image = finish();
    const Rendered::Box box = image.changedBox(kWhite);
    ASSERT_FALSE(box.empty());
    EXPECT_LE(box.bottom, 150);  // runs upward from its start
    EXPECT_LT(box.top, 100);
    EXPECT_GE(box.left, 20);
    // 456.7 and -456.7 both truncate toward zero; 12 points give (1152 + 36) / 72 = 16.5,
    // truncated to 16.
    EXPECT_EQ(angleTenths(45.67), 456);
    EXPECT_EQ(angleTenths(-45.67), -456);
    EXPECT_EQ(fontPixelSize(12), 16);
}

// Only survival and the image size are checked; the largest text sizes end up as a 2048-pixel font
// and a marker square half-width of 1e7.
TEST_F(PaintDrawing, ExtremeCoordinatesDrawOnlyWhatIsInsideWithoutCrashing) {
    beginOn(30, 30, kBlack);
    setPen(PenSolid, kRed);
    setBrush(BrushSolid, kBlue);
    call(DISPID_DrawLine, {i4(INT_MIN), i4(15), i4(INT_MAX), i4(15)});
    call(DISPID_DrawRect, {i4(INT_MIN), i4(INT_MIN), i4(INT_MAX), i4(INT_MAX)});
    call(DISPID_DrawEllipse, {i4(INT_MIN), i4(INT_MIN), i4(INT_MAX), i4(INT_MAX)});
    call(DISPID_DrawRoundRect,
         {i4(INT_MIN), i4(0), i4(INT_MAX), i4(INT_MAX), i4(INT_MIN), i4(INT_MAX)});
    call(DISPID_DrawCircle, {i4(INT_MAX), i4(INT_MIN), i4(INT_MAX)});
    call(DISPID_DrawTriangle, {i4(INT_MIN), i4(INT_MIN), i4(INT_MAX), i4(0), i4(0), i4(INT_MAX)});
    setPen(PenDashDotDot, kRed);
    call(DISPID_DrawLine, {i4(INT_MIN), i4(INT_MIN), i4(INT_MAX), i4(INT_MAX)});
    put(DISPID_TextSize, i4(INT_MAX));
    call(DISPID_DrawPoint, {i4(INT_MIN), i4(INT_MAX), i4(43)});
    put(DISPID_TextSize, i4(INT_MIN));
    call(DISPID_DrawPoint, {i4(5), i4(5), i4(43)});
    const Rendered image = finish();
    EXPECT_EQ(image.width, 30);
}

}  // namespace
}  // namespace paint_testing
