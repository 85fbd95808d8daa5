#include "mainwindow/EffectTables.hpp"

namespace mainwindow {

std::array<int32_t, kEffectTableSize> EffectMinValue{};
std::array<int32_t, kEffectTableSize> EffectMaxValue{};
std::array<int16_t, kEffectTableSize> EffectDefaultValue{};
std::array<QString, kEffectTableSize> EffectLabelAbove;
std::array<QString, kEffectTableSize> EffectLabelBelow;
QString SupportedExtensions;

}  // namespace mainwindow
