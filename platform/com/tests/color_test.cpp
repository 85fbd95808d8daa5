/*
 * Checks the fixed system colour table, the translation of OLE colours into COLORREF values,
 * MulDiv's rounding with a 64-bit intermediate product, and the constant screen resolution the
 * library reports.
 */
#include <gtest/gtest.h>

#include <climits>

#include "comlite/comlite.h"

namespace {

TEST(SystemColors, TableIsInColorRefOrder) {
    // COLORREF keeps red in the low byte, so each expected value is the RGB hex in the trailing
    // comment with its bytes reversed.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0xFF9933u);            // 3399FF
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), 0xD1B499u);        // 99B4D1
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), 0xE1FFFFu);               // FFFFE1
    EXPECT_EQ(GetSysColor(COLOR_HOTLIGHT), 0xCC6600u);             // 0066CC
    EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTIONTEXT), 0x544E43u);  // 434E54
    EXPECT_EQ(GetSysColor(COLOR_MENUBAR), 0xF0F0F0u);
    // Indexes outside the table give 0 rather than an error: below zero, or 31, just past the
    // menu-bar entry at index 30.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(31), 0u);
}

TEST(SystemColors, TranslateOleColors) {
    struct Case {
        OLE_COLOR color;
        HRESULT hr;
        COLORREF expected;
    };
    // A set high bit selects a system colour by the index in the low bits, so 0x8000001E reaches
    // index 30 and 0x8000001F fails like GetSysColor(31). A high byte of 0 or 2 carries plain RGB,
    // and any other high byte is refused.
    const Case cases[] = {
        {0x8000000F, S_OK, 0xF0F0F0},   // button face
        {0x8000000D, S_OK, 0xFF9933},   // highlight
        {0x8000001E, S_OK, 0xF0F0F0},   // menu bar, the last index
        {0x8000001F, E_INVALIDARG, 0},  // past the table
        {0x00123456, S_OK, 0x123456},   // plain RGB
        {0x02123456, S_OK, 0x123456},   // palette-relative RGB
        {0x01000003, E_INVALIDARG, 0},  // palette index: no palettes
        {0x40123456, E_INVALIDARG, 0},  // unknown kind
        {0xFF000000, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        // The sentinel must survive every failing case; the third call shows that a null output
        // pointer still gets the same status.
        COLORREF result = 0xDEADBEEF;
        EXPECT_EQ(OleTranslateColor(c.color, nullptr, &result), c.hr) << std::hex << c.color;
        EXPECT_EQ(result, SUCCEEDED(c.hr) ? c.expected : 0xDEADBEEF) << std::hex << c.color;
        EXPECT_EQ(OleTranslateColor(c.color, nullptr, nullptr), c.hr) << std::hex << c.color;
    }
}

TEST(MulDiv, RoundsHalvesAwayFromZeroInSixtyFourBits) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Worked cases: 10*10/3 is 33.33 and gives 33, and 2*3/-4 is -1.5 and gives -2.
    // INT_MAX*INT_MAX only fits before dividing back because the product is 64-bit, while a zero
    // divisor or a quotient beyond int range gives -1.
    const Case cases[] = {
        {10, 10, 3, 33},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, -1, 2, -1},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {2, 3, -4, -2},  // -1.5
        {5, 1, 4, 1},
        {7, 1, 4, 2},
        {-7, 1, 4, -2},
        {96, 5080, 2540, 192},
        {2540, 160, 96, 4233},  // 4233.33
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {1, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MIN, 1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(ScreenMetrics, NinetySixPixelsPerInch) {
    EXPECT_EQ(GetScreenLogPixels(LOGPIXELSX), 96);
    EXPECT_EQ(GetScreenLogPixels(LOGPIXELSY), 96);
    // Any index other than LOGPIXELSX and LOGPIXELSY answers 0.
    EXPECT_EQ(GetScreenLogPixels(0), 0);
}

}  // namespace
