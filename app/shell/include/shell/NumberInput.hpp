// Number boxes: reading a 16-bit number from a box's text, and the key filter that lets
// only digits, backspace and a leading minus sign into a box.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace shell {

// A text as a whole number, as the program converts typed numbers and preset cells: C number
// format, surrounding blanks ignored, a fraction rounded half to even. Nothing when the text
// is not a number or the result does not fit.
std::optional<int16_t> ToInteger16(const QString& text);
std::optional<int32_t> ToInteger32(const QString& text);

// A text as a number by the same rule, of any size: a number too large for a double is
// infinite, with its sign. Nothing when the text is not a number.
std::optional<double> ToNumber(const QString& text);

// The text as a 16-bit integer by the rule above; the fallback when it does not convert.
qint16 ParseIntOr(const QString& text, qint16 fallback);

// True for a number box's text while a number is typed into it and holds no digit yet: an
// empty text or a lone minus sign, blanks around it ignored.
bool IsUnfinishedNumber(const QString& text);

// Key codes of typed characters: 8 backspace, 45 minus, 48 to 57 the digits.
// Returns the key when the box takes it, 0 when it is refused: backspace, digits and 0 pass;
// a minus sign passes only while the box holds none and the caret is at the start.
int NumericKeyFilter(int keyCode, const QLineEdit* box);

// Filters the characters typed into the box through NumericKeyFilter; editing keys and
// shortcuts pass untouched.
void InstallNumericKeyFilter(QLineEdit* box);

}  // namespace shell
