/*
 * Holds the effect limits, defaults and label tables, and turns an effect's value into the text
 * beside its slider. The value is compared with the neutral value to choose the label template
 * above or below it.
 */
#include "mainwindow/EffectTables.hpp"

namespace mainwindow {

std::array<int32_t, kEffectTableSize> EffectMinValue{};
std::array<int32_t, kEffectTableSize> EffectMaxValue{};
std::array<int16_t, kEffectTableSize> EffectDefaultValue{};
std::array<QString, kEffectTableSize> EffectLabelAbove;
std::array<QString, kEffectTableSize> EffectLabelBelow;
QString SupportedExtensions;

namespace {

constexpr int kLastPlainNeutralEffect = 6;  // Blue; Blur and Sharpen follow

// The label template with every "n" (either case) standing for the value.
QString FromTemplate(const QString& pattern, int value) {
    QString text = pattern;
    return text.replace(QLatin1Char('n'), QString::number(value), Qt::CaseInsensitive);
}

}  // namespace

QString EffectValueText(int index, int value, int neutral, const QString& above,
                        const QString& below) {
    // With neutral 0, a value of 5 uses `above` and a value of -5 uses `below`. A value of exactly
    // 0 shows a bare number for effects up to index 6. Later effects run through `above` even at
    // neutral.
    if (value > neutral) {
        return FromTemplate(above, value);
    }
    if (value < neutral) {
        return FromTemplate(below, value);
    }
    return index <= kLastPlainNeutralEffect ? QString::number(value) : FromTemplate(above, value);
}

}  // namespace mainwindow
