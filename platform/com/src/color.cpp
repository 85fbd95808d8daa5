// System colours, OLE colour translation, MulDiv and the screen's resolution. The system
// colours are a fixed table: the platform's default ("Aero") scheme.
#include <array>
#include <cstdint>
#include <limits>

#include "comlite/comlite.h"

namespace {

// Colours as written in the scheme, 0xRRGGBB, by system colour index.
constexpr std::array<uint32_t, 31> kSystemColorsRgb = {
    0xC8C8C8,  // 0 scroll bar
    0x000000,  // 1 background
    0x99B4D1,  // 2 active caption
    0xBFCDDB,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x646464,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0x000000,  // 9 caption text
    0xB4B4B4,  // 10 active border
    0xF4F7FC,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0x3399FF,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 gray text
    0x000000,  // 18 button text
    0x434E54,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3D dark shadow
    0xE3E3E3,  // 22 3D light
    0x000000,  // 23 info text
    0xFFFFE1,  // 24 info background
    0x000000,  // 25 unused
    0x0066CC,  // 26 hot light
    0xB9D1EA,  // 27 gradient of the active caption
    0xD7E4F2,  // 28 gradient of the inactive caption
    0x3399FF,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

// 0xRRGGBB to a COLORREF, 0x00BBGGRR.
constexpr COLORREF toColorRef(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

bool isSystemColorIndex(int index) {
    return index >= 0 && index < static_cast<int>(kSystemColorsRgb.size());
}

// OLE_COLOR kinds, by the high byte.
constexpr uint32_t kKindRgb = 0x00;
constexpr uint32_t kKindPaletteIndex = 0x01;
constexpr uint32_t kKindPaletteRgb = 0x02;
constexpr uint32_t kKindSystem = 0x80;

}  // namespace

extern "C" {

COMLITE_API COLORREF GetSysColor(int index) {
    return isSystemColorIndex(index) ? toColorRef(kSystemColorsRgb[static_cast<size_t>(index)]) : 0;
}

// There are no palettes here: a palette-relative RGB colour is its RGB value, and a palette
// index cannot be resolved, so it is refused whatever palette is passed.
COMLITE_API HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE, COLORREF* result) {
    COLORREF translated = 0;
    switch (color >> 24) {
        case kKindSystem: {
            const auto index = static_cast<int>(color & 0xFF);
            if (!isSystemColorIndex(index)) {
                return E_INVALIDARG;
            }
            translated = GetSysColor(index);
            break;
        }
        case kKindRgb:
        case kKindPaletteRgb:
            translated = color & 0x00FFFFFF;
            break;
        case kKindPaletteIndex:
        default:
            return E_INVALIDARG;
    }
    if (result != nullptr) {
        *result = translated;
    }
    return S_OK;
}

COMLITE_API int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    int64_t product = int64_t{number} * numerator;
    int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Halves round away from zero.
    const int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    const int64_t quotient = product < 0 ? -magnitude : magnitude;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) {
        return -1;
    }
    return static_cast<int>(quotient);
}

COMLITE_API int GetScreenLogPixels(int index) {
    return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0;
}

}  // extern "C"
