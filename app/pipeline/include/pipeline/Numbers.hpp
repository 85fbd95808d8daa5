// Numbers typed by the user or read from preset cells, converted as the program converts a
// text to a whole number: blanks around it allowed, a fraction rounded half to even, C number
// format. Nothing when the text is not a number or the result does not fit.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace pipeline {

std::optional<int16_t> ToInteger16(const QString& text);
std::optional<int32_t> ToInteger32(const QString& text);

// The text as a 16-bit number, or `fallback` when it is not one.
int16_t ParseIntOr(const QString& text, int16_t fallback);

}  // namespace pipeline
