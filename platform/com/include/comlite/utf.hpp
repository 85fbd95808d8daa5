// UTF-8 and UTF-16 conversions used wherever text crosses between the object model's
// strings (UTF-16) and the rest of the system (UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "comlite/comlite.h"

namespace com {

// Ill-formed input never fails: each bad sequence becomes U+FFFD.
COMLITE_API std::u16string utf8ToUtf16(std::string_view text);
COMLITE_API std::string utf16ToUtf8(std::u16string_view text);

// Text of a BSTR or any NUL-terminated UTF-16 string; null gives an empty string.
COMLITE_API std::string toUtf8(const OLECHAR* text);
// Length of a NUL-terminated UTF-16 string; null gives 0.
COMLITE_API size_t stringLength(const OLECHAR* text);

}  // namespace com
