// The effects panel's tables: the nine effects (brightness to sharpen) with their slider
// ranges, steps, neutral values and value-label templates, and the file extensions the
// program opens. Filled once by SetupMainControls and read by the effects panel, drag and
// drop and the command line.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace mainwindow {

// The tables have room for indexes 0 to 10; 0 to 8 are the effects.
inline constexpr int kEffectTableSize = 11;
inline constexpr int kEffectCount = 9;

// One effect as the program defines it. In the label templates every "n" stands for the
// slider's value.
struct EffectDefinition {
    const char* caption;
    int32_t minimum;
    int32_t maximum;
    int16_t step;
    int16_t defaultValue;
    const char* labelAbove;  // a value above the default
    const char* labelBelow;  // a value below the default
};

inline constexpr std::array<EffectDefinition, kEffectCount> kEffects{{
    {"Brightness", -100, 100, 10, 0, "+n", "n"},
    {"Contrast", -100, 100, 10, 0, "+n", "n"},
    {"Saturation", -100, 100, 10, 0, "+n", "n"},
    {"Hue", -100, 100, 10, 0, "+n", "n"},
    {"Red", -255, 255, 30, 0, "+n", "n"},
    {"Green", -255, 255, 30, 0, "+n", "n"},
    {"Blue", -255, 255, 30, 0, "+n", "n"},
    {"Blur", 0, 100, 5, 0, "n%", "n%"},
    {"Sharpen", 0, 100, 5, 0, "n%", "n%"},
}};

// Filled by SetupMainControls; empty (zero) until then.
extern std::array<int32_t, kEffectTableSize> EffectMinValue;
extern std::array<int32_t, kEffectTableSize> EffectMaxValue;
extern std::array<int16_t, kEffectTableSize> EffectDefaultValue;
extern std::array<QString, kEffectTableSize> EffectLabelAbove;
extern std::array<QString, kEffectTableSize> EffectLabelBelow;

// The extensions the program opens, lower case between bars: "|gif|".
extern QString SupportedExtensions;

// The text of effect `index`'s value label for `value`: a value above or below the neutral
// one through the template above or below, with every "n" standing for the value; the
// neutral value as a plain number, except Blur and Sharpen, which show it through the
// template above ("0%").
QString EffectValueText(int index, int value, int neutral, const QString& above,
                        const QString& below);

}  // namespace mainwindow
