// The paint control's state, recording life cycle and image export, through IDispatch.
#include <climits>
#include <cmath>
#include <limits>

#include "paint_fixture.hpp"

namespace paint_testing {
namespace {

// Colours compared against Rendered::at and changedBox; black is zero in every channel, the colour
// an empty picture renders to.
constexpr uint32_t kBlack = 0;
constexpr uint32_t kWhite = rgb(255, 255, 255);

// Each property has one default on a new control and one after BeginPaint; pen colour is the only
// one that differs, black at first and white once a recording starts.
TEST_F(PaintControl, NewControlAndNewPictureHaveTheirOwnDefaults) {
    struct Default {
        DISPID id;
        int32_t fresh;
        int32_t afterBegin;
    };
    // The table gives the fresh value and the value after BeginPaint side by side, so one loop
    // checks each moment.
    const Default defaults[] = {
        {DISPID_PenColor, 0x000000, 0xFFFFFF},
        {DISPID_PenStyle, 1, 1},
        {DISPID_BrushColor, 0xFFFFFF, 0xFFFFFF},
        {DISPID_BrushStyle, 1, 1},
        {DISPID_LayoutType, 0, 0},
        {DISPID_ResizeType, 2, 2},
        {DISPID_BlitType, 11, 11},
        {DISPID_TextSize, 12, 12},
        {DISPID_TextColor, 0, 0},
        {DISPID_ImageTransparencyType, 0, 0},
        {DISPID_ImageTransparencyAlpha, 255, 255},
        {DISPID_ImageTransparencyColor, 0, 0},
    };
    // Each of these properties is read through lVal without checking its variant type.
    for (const Default& d : defaults) {
        VARIANT v = get(d.id);
        EXPECT_EQ(v.lVal, d.fresh) << "dispid " << d.id;
    }
    EXPECT_EQ(get(DISPID_TextBold).boolVal, VARIANT_FALSE);
    // The returned BSTR belongs to the test, so VariantClear frees it once it has been compared.
    VARIANT font = get(DISPID_TextFont);
    ASSERT_EQ(font.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(font.bstrVal), u"Arial");
    VariantClear(&font);

    // BeginPaint with a 10 x 10 layout resets the drawing state, and the same table is checked
    // against its second column.
    begin(10, 10);
    for (const Default& d : defaults) {
        EXPECT_EQ(get(d.id).lVal, d.afterBegin) << "dispid " << d.id;
    }
}

// BeginPaint restores pen, brush, text and blit settings to their defaults, while escapement,
// orientation and the three image transparency values survive; alpha 300, outside 0 to 255, shows
// the value is neither clamped nor reset.
TEST_F(PaintControl, BeginPaintResetsDrawingStateButKeepsAnglesAndTransparency) {
    put(DISPID_PenStyle, i4(5));
    put(DISPID_BrushStyle, i4(13));
    put(DISPID_TextBold, rawBool(VARIANT_TRUE));
    put(DISPID_TextSize, i4(30));
    put(DISPID_BlitType, i4(3));
    put(DISPID_TextEscapement, r8(45.67));
    put(DISPID_TextOrientation, r8(-10.5));
    put(DISPID_ImageTransparencyType, i4(2));
    put(DISPID_ImageTransparencyAlpha, i4(300));
    put(DISPID_ImageTransparencyColor, i4(0x123456));
    // The test frees its string right after the put, so the control has to hold its own copy of
    // the name.
    BSTR name = SysAllocString(u"DejaVu Sans");
    VARIANT font;
    VariantInit(&font);
    font.vt = VT_BSTR;
    font.bstrVal = name;
    put(DISPID_TextFont, font);
    SysFreeString(name);

    begin(10, 10);
    EXPECT_EQ(get(DISPID_PenStyle).lVal, 1);
    EXPECT_EQ(get(DISPID_BrushStyle).lVal, 1);
    EXPECT_EQ(get(DISPID_TextBold).boolVal, VARIANT_FALSE);
    EXPECT_EQ(get(DISPID_TextSize).lVal, 12);
    EXPECT_EQ(get(DISPID_BlitType).lVal, 11);
    VARIANT reset = get(DISPID_TextFont);
    EXPECT_EQ(std::u16string(reset.bstrVal), u"Arial");
    VariantClear(&reset);
    // Exact comparison: the angle is stored as given and not rounded to tenths, which would make
    // 45.67 into 456.
    EXPECT_EQ(get(DISPID_TextEscapement).dblVal, 45.67);
    EXPECT_EQ(get(DISPID_TextOrientation).dblVal, -10.5);
    EXPECT_EQ(get(DISPID_ImageTransparencyType).lVal, 2);
    EXPECT_EQ(get(DISPID_ImageTransparencyAlpha).lVal, 300);  // stored unchanged
    EXPECT_EQ(get(DISPID_ImageTransparencyColor).lVal, 0x123456);
}

// Only VARIANT_TRUE (-1) is stored as true; 1, a true value in C terms, reads back as false.
TEST_F(PaintControl, BooleanPutsStoreTrueOnlyForMinusOne) {
    const DISPID flags[] = {DISPID_TextBold, DISPID_TextItalic, DISPID_TextUnderline,
                            DISPID_TextStrikeout, DISPID_TextSmooth};
    for (const DISPID id : flags) {
        put(id, rawBool(VARIANT_TRUE));
        EXPECT_EQ(get(id).boolVal, VARIANT_TRUE) << id;
        put(id, rawBool(1));  // a Boolean that is not -1
        EXPECT_EQ(get(id).boolVal, VARIANT_FALSE) << id;
    }
}

// Styles outside the tables are stored as given, 9 and -3 here, and drawn with fallbacks; a NaN or
// infinite escapement leaves the last finite value, 12.5, in place.
TEST_F(PaintControl, PutsStoreOutOfRangeValuesAndNonFiniteAnglesChangeNothing) {
    put(DISPID_PenStyle, i4(9));
    EXPECT_EQ(get(DISPID_PenStyle).lVal, 9);
    put(DISPID_BrushStyle, i4(-3));
    EXPECT_EQ(get(DISPID_BrushStyle).lVal, -3);
    put(DISPID_TextEscapement, r8(12.5));
    put(DISPID_TextEscapement, r8(std::numeric_limits<double>::quiet_NaN()));
    put(DISPID_TextEscapement, r8(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(get(DISPID_TextEscapement).dblVal, 12.5);
}

// A 3000-character name is not refused but cut to its first 1023 characters.
TEST_F(PaintControl, FontNameIsKeptWithinItsField) {
    std::u16string longName(3000, u'x');
    BSTR name = SysAllocString(longName.c_str());
    VARIANT font;
    VariantInit(&font);
    font.vt = VT_BSTR;
    font.bstrVal = name;
    put(DISPID_TextFont, font);
    SysFreeString(name);
    VARIANT back = get(DISPID_TextFont);
    EXPECT_EQ(std::u16string(back.bstrVal), std::u16string(1023, u'x'));
    VariantClear(&back);
}

// The default brush is solid white, so Clear over the whole 100 x 50 layout leaves no pixel that
// differs from white.
TEST_F(PaintControl, ClearWithTheDefaultBrushGivesWhitePixels) {
    begin(100, 50);
    call(DISPID_Clear);
    const Rendered image = finish();
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 50);
    EXPECT_TRUE(image.changedBox(kWhite).empty());
}

// With nothing drawn the image still has the layout's size, every pixel black, and the fourth byte
// of each pixel 255.
TEST_F(PaintControl, AnEmptyPictureIsBlackAndOfTheLayoutSize) {
    begin(10, 10);
    const Rendered image = finish();
    ASSERT_EQ(image.width, 10);
    ASSERT_EQ(image.height, 10);
    EXPECT_TRUE(image.changedBox(kBlack).empty());
    EXPECT_EQ(image.fourth(0, 0), 255);
}

// Export has three outcomes: never painted gives false; while recording it gives false and leaves
// the caller's array pointer exactly as it was; after EndPaint it gives true and a new
// three-dimensional array.
TEST_F(PaintControl, GetImageNeedsAFinishedPictureAndLeavesTheSlotAloneOtherwise) {
    VARIANT_BOOL ok = VARIANT_TRUE;
    getImage(&ok);
    EXPECT_EQ(ok, VARIANT_FALSE);  // never painted

    begin(4, 4);
    SAFEARRAY* old = makeImage(2, 2);
    SAFEARRAY* slot = old;
    call(DISPID_GetImage, {arrayRef(&slot, VT_UI1), boolRef(&ok)});
    EXPECT_EQ(ok, VARIANT_FALSE);  // still recording
    EXPECT_EQ(slot, old);

    end();
    call(DISPID_GetImage, {arrayRef(&slot, VT_UI1), boolRef(&ok)});
    EXPECT_EQ(ok, VARIANT_TRUE);
    ASSERT_NE(slot, nullptr);
    LONG lower = -1;
    // The second dimension must start at 0.
    SafeArrayGetLBound(slot, 2, &lower);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(SafeArrayGetDim(slot), 3u);
    // Only the new array is destroyed here; once the export succeeds the test must not touch `old`
    // again.
    SafeArrayDestroy(slot);  // the old array was released by the control

    // The picture stays for any number of exports; a second EndPaint changes nothing.
    end();
    // A second EndPaint with no BeginPaint keeps the finished picture, so it can be exported
    // again.
    getImage(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
}

// Zero, negative, very large and very wide layouts all still accept drawing and flood fill calls
// with extreme coordinates, and then fail to export with no bytes; a 1 x 1 layout afterwards shows
// the control recovers.
TEST_F(PaintControl, LayoutsThatCannotBeRenderedFailWithoutCrashing) {
    const std::pair<int32_t, int32_t> sizes[] = {
        {0, 0}, {-5, 10}, {10, -5}, {INT_MAX, INT_MAX}, {1 << 20, 1 << 20}, {70000, 2}};
    for (const auto& [w, h] : sizes) {
        begin(w, h);
        call(DISPID_Clear);
        call(DISPID_DrawLine, {i4(INT_MIN), i4(INT_MIN), i4(INT_MAX), i4(INT_MAX)});
        call(DISPID_FloodFill, {i4(1), i4(1), i4(0)});
        end();
        VARIANT_BOOL ok = VARIANT_TRUE;
        const Rendered image = getImage(&ok);
        EXPECT_EQ(ok, VARIANT_FALSE) << w << " x " << h;
        EXPECT_TRUE(image.bytes.empty());
    }
    begin(1, 1);  // the smallest layout renders
    VARIANT_BOOL ok = VARIANT_FALSE;
    end();
    EXPECT_EQ(getImage(&ok).width, 1);
    EXPECT_EQ(ok, VARIANT_TRUE);
}

// Calls before the first BeginPaint and after EndPaint are dropped, so the exported picture stays
// all black.
TEST_F(PaintControl, DrawingOutsideARecordingDoesNothing) {
    call(DISPID_DrawLine, {i4(0), i4(0), i4(9), i4(0)});  // before any BeginPaint
    begin(10, 10);
    end();
    call(DISPID_Clear);  // after EndPaint
    call(DISPID_DrawRect, {i4(0), i4(0), i4(10), i4(10)});
    const Rendered image = getImage();
    EXPECT_TRUE(image.changedBox(kBlack).empty());
}

// The line on row 1 is drawn with the pen as BeginPaint left it, white; only the later line takes
// the red colour, and row 0 is never touched.
TEST_F(PaintControl, TheResetPenIsWhiteUntilPenColorIsSet) {
    begin(10, 4);
    call(DISPID_DrawLine, {i4(0), i4(1), i4(10), i4(1)});
    put(DISPID_PenColor, i4(static_cast<int32_t>(rgb(255, 0, 0))));
    call(DISPID_DrawLine, {i4(0), i4(2), i4(10), i4(2)});
    const Rendered image = finish();
    EXPECT_EQ(image.at(0, 1), kWhite);
    EXPECT_EQ(image.at(9, 1), kWhite);
    EXPECT_EQ(image.at(5, 2), rgb(255, 0, 0));
    EXPECT_EQ(image.at(5, 0), kBlack);
}

TEST_F(PaintControl, ADrawingKeepsItsPlaceWithoutAClear) {
    // The frame is the layout, not the bounds of what was drawn: the square stays in columns
    // and rows 2 to 5 of the 20 x 20 layout instead of being stretched over it.
    begin(20, 20);
    put(DISPID_PenColor, i4(static_cast<int32_t>(rgb(255, 0, 0))));
    put(DISPID_BrushColor, i4(static_cast<int32_t>(rgb(255, 0, 0))));
    call(DISPID_DrawRect, {i4(2), i4(2), i4(6), i4(6)});
    const Rendered image = finish();
    // changedBox gives the inclusive bounds of the pixels that differ from the colour passed in.
    const Rendered::Box box = image.changedBox(kBlack);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 5);
}

// BeginPaint drops the finished picture at once: export fails until the new one ends, and nothing
// from the earlier Clear appears in the 6-wide result.
TEST_F(PaintControl, BeginPaintDiscardsTheOldPicture) {
    begin(10, 10);
    call(DISPID_Clear);
    end();
    begin(6, 3);
    VARIANT_BOOL ok = VARIANT_TRUE;
    getImage(&ok);
    EXPECT_EQ(ok, VARIANT_FALSE);  // recording again: no finished picture
    const Rendered image = finish();
    EXPECT_EQ(image.width, 6);
    EXPECT_TRUE(image.changedBox(kBlack).empty());
}

// Name lookup ignores case: "drawpoints" in lower case still maps to 0x12.
TEST_F(PaintControl, NamesMapToTheirDispatchIdentifiers) {
    const std::pair<const char16_t*, DISPID> names[] = {
        {u"BeginPaint", 1},    {u"PrintEx", 0x64},         {u"DrawImage", 0xe},
        {u"drawpoints", 0x12}, {u"TextOrientation", 0x23}, {u"ImageTransparencyColor", 0x2a},
    };
    for (const auto& [name, id] : names) {
        LPOLESTR text = const_cast<LPOLESTR>(name);
        DISPID found = -1;
        ASSERT_EQ(paint->GetIDsOfNames(IID_NULL, &text, 1, 0, &found), S_OK);
        EXPECT_EQ(found, id);
    }
}

// A BSTR where BeginPaint takes an integer is refused with DISP_E_TYPEMISMATCH, and one argument
// instead of two with DISP_E_BADPARAMCOUNT.
TEST_F(PaintControl, WrongArgumentTypesAreRefusedByDispatch) {
    BSTR text = SysAllocString(u"abc");
    VARIANT word;
    VariantInit(&word);
    word.vt = VT_BSTR;
    word.bstrVal = text;
    EXPECT_EQ(call(DISPID_BeginPaint, {word, i4(1)}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(call(DISPID_BeginPaint, {i4(1)}), DISP_E_BADPARAMCOUNT);
    SysFreeString(text);
}

}  // namespace
}  // namespace paint_testing
