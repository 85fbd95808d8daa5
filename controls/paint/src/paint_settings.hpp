// The drawing settings of the paint control, with the two sets of defaults: those of a new
// control and those that every new picture starts with.
#pragma once

#include <cstdint>
#include <string>

namespace quarvo::paint {

struct PaintSettings {
    uint32_t penColor = 0x000000;  // a new control's pen is black; a new picture's white
    int32_t penStyle = 1;
    uint32_t brushColor = 0xFFFFFF;
    int32_t brushStyle = 1;
    int32_t layoutType = 0;
    int32_t resizeType = 2;
    int32_t blitType = 11;
    int32_t textSize = 12;
    uint32_t textColor = 0;
    bool textBold = false;
    bool textItalic = false;
    bool textUnderline = false;
    bool textStrikeout = false;
    bool textSmooth = false;
    double textEscapement = 0.0;
    double textOrientation = 0.0;
    std::string textFont = "Arial";  // UTF-8, at most kMaxFontNameBytes bytes
    int32_t imageTransparencyType = 0;
    int32_t imageTransparencyAlpha = 255;
    uint32_t imageTransparencyColor = 0;
};

// The font name field holds 1024 bytes with its terminator.
inline constexpr size_t kMaxFontNameBytes = 1023;
// Text to draw is converted into 2048 bytes with its terminator.
inline constexpr size_t kMaxTextBytes = 2047;

// The settings a new picture starts with; the text angles and the image transparency
// settings carry over from one picture to the next.
inline PaintSettings settingsForNewPicture(const PaintSettings& current) {
    PaintSettings reset;
    reset.penColor = 0xFFFFFF;
    reset.textEscapement = current.textEscapement;
    reset.textOrientation = current.textOrientation;
    reset.imageTransparencyType = current.imageTransparencyType;
    reset.imageTransparencyAlpha = current.imageTransparencyAlpha;
    reset.imageTransparencyColor = current.imageTransparencyColor;
    return reset;
}

// UTF-8 text cut to at most `maxBytes` bytes without splitting a character.
inline std::string cutUtf8(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

}  // namespace quarvo::paint
