// Numbers typed by the user or read from preset cells, converted as the program converts a
// text to a whole number: blanks around it allowed, a fraction rounded half to even, C number
// format (the rule of shell::ParseIntOr). Nothing when the text is not a number or the result
// does not fit.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace pipeline {

std::optional<int16_t> ToInteger16(const QString& text);
std::optional<int32_t> ToInteger32(const QString& text);

}  // namespace pipeline
