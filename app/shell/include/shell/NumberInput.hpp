// Number boxes: reading a 16-bit number from a box's text, and the key filter that lets
// only digits, backspace and a leading minus sign into a box.
#pragma once

#include <QString>

class QLineEdit;

namespace shell {

// The text as a 16-bit integer (C locale, surrounding blanks ignored, a fraction rounded
// half to even); the fallback when it is not a number or out of range.
qint16 ParseIntOr(const QString& text, qint16 fallback);

// Key codes of typed characters: 8 backspace, 45 minus, 48 to 57 the digits.
// Returns the key when the box takes it, 0 when it is refused: backspace, digits and 0 pass;
// a minus sign passes only while the box holds none and the caret is at the start.
int NumericKeyFilter(int keyCode, const QLineEdit* box);

// Filters the characters typed into the box through NumericKeyFilter; editing keys and
// shortcuts pass untouched.
void InstallNumericKeyFilter(QLineEdit* box);

}  // namespace shell
