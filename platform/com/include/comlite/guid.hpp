// Text forms of GUIDs for C++ code: the braced, upper-case form that the registry and the
// object model use everywhere ("{8F10EDF3-5404-407E-8FB3-6D7979B8DA16}").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "comlite/comlite.h"

namespace com {

// Braced upper-case form, 38 characters.
COMLITE_API std::string guidToString(const GUID& guid);

// Parses exactly "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hex digits of either case;
// anything else (no braces, blanks, other lengths) gives no value.
COMLITE_API std::optional<GUID> parseGuid(std::string_view text);

}  // namespace com
