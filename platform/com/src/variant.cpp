// VARIANT handling: initialisation, clearing, deep copies and type conversion with the
// OLE Automation rules (banker's rounding, overflow checks, True = -1, C-locale numbers).
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "comlite/comlite.h"
#include "comlite/utf.hpp"
#include "comlite/vartype.hpp"

namespace {

// ---- variant types ------------------------------------------------------------------------

constexpr VARTYPE kFlagBits = VT_ARRAY | VT_BYREF;

// Bytes a by-reference pointer of this base type points at; 0 when not supported.
size_t referencedSize(VARTYPE base) {
    return com::storedSize(base);
}

// VARIANT elements are allowed, and so is any type with a known stored size.
bool isSafeArrayElementType(VARTYPE base) {
    return base == VT_VARIANT || referencedSize(base) != 0;
}

// Types a variant may hold directly (without VT_ARRAY or VT_BYREF).
bool isPlainType(VARTYPE base) {
    return base == VT_EMPTY || base == VT_NULL || base == VT_DECIMAL || referencedSize(base) != 0;
}

bool isValidVariantType(VARTYPE vt) {
    // Any bit outside the type mask and the array and by-reference flags makes the type invalid.
    if ((vt & ~(VT_TYPEMASK | kFlagBits)) != 0) {
        return false;
    }
    const VARTYPE base = vt & VT_TYPEMASK;
    // With the array flag set, only the element type is checked, so VT_ARRAY|VT_BYREF also passes
    // here.
    if (vt & VT_ARRAY) {
        return isSafeArrayElementType(base);
    }
    if (vt & VT_BYREF) {
        // A reference must point at a value, so VT_EMPTY and VT_NULL are refused, while
        // VT_BYREF|VT_VARIANT is accepted.
        return base == VT_VARIANT || (isPlainType(base) && base != VT_EMPTY && base != VT_NULL);
    }
    return isPlainType(base);
}

// Types VariantChangeType can produce.
bool isConversionTarget(VARTYPE vt) {
    if (vt & VT_BYREF) {
        return false;
    }
    if (vt & VT_ARRAY) {
        // Only a bare VT_ARRAY with a valid element type is accepted; any other flag bit fails.
        return (vt & ~(VT_TYPEMASK | VT_ARRAY)) == 0 && isSafeArrayElementType(vt & VT_TYPEMASK);
    }
    // VT_DECIMAL may be held and copied, but a conversion never produces it.
    return vt != VT_DECIMAL && isPlainType(vt);
}

VARIANT emptyVariant() {
    VARIANT value;
    // Zeroing every byte gives vt == VT_EMPTY (0) and null pointers in the value union.
    std::memset(&value, 0, sizeof value);
    return value;
}

// ---- copies -------------------------------------------------------------------------------

BSTR duplicateBstr(BSTR text) {
    // Copies by byte length, so embedded nulls and an odd trailing byte survive.
    return SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
}

// Writes into raw memory an owned copy of source: strings duplicated, interfaces AddRef'd,
// arrays deep-copied; a by-reference variant is copied as the same reference.
HRESULT duplicate(VARIANT* out, const VARIANT& source) {
    // Starts as a bitwise copy, and only the owned resources are then replaced or retained. A
    // by-reference variant does not own what it points at, so it is copied as it stands.
    VARIANT copy = source;
    if ((source.vt & VT_BYREF) == 0) {
        if (source.vt & VT_ARRAY) {
            // SafeArrayCopy writes the new array into copy.parray; on failure nothing is written
            // to out.
            const HRESULT hr = SafeArrayCopy(source.parray, &copy.parray);
            if (FAILED(hr)) {
                return hr;
            }
        } else if (source.vt == VT_BSTR && source.bstrVal != nullptr) {
            copy.bstrVal = duplicateBstr(source.bstrVal);
            if (copy.bstrVal == nullptr) {
                return E_OUTOFMEMORY;
            }
        } else if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) &&
                   source.punkVal != nullptr) {
            // The copy shares the object, so it takes its own reference to balance a later
            // VariantClear.
            source.punkVal->AddRef();
        }
    }
    *out = copy;
    return S_OK;
}

// Writes into raw memory an owned copy of the value source refers to: by-reference
// variants are followed (VT_BYREF|VT_VARIANT once more to a by-reference value).
HRESULT copyDereferenced(VARIANT* out, const VARIANT& source) {
    if ((source.vt & VT_BYREF) == 0) {
        return duplicate(out, source);
    }
    // A null reference pointer gives E_INVALIDARG before anything is read.
    if (source.byref == nullptr) {
        return E_INVALIDARG;
    }
    const auto base = static_cast<VARTYPE>(source.vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
        const VARIANT& inner = *source.pvarVal;
        // Only one level of VARIANT indirection is followed, so a reference to a by-reference
        // VARIANT is refused.
        if (inner.vt == (VT_BYREF | VT_VARIANT)) {
            return E_INVALIDARG;
        }
        // The inner type is checked here because callers validated only the outer vt.
        if (!isValidVariantType(inner.vt)) {
            return DISP_E_BADVARTYPE;
        }
        return copyDereferenced(out, inner);
    }
    // The referenced bytes go into a temporary plain variant, which duplicate then turns into an
    // owned value.
    VARIANT value = emptyVariant();
    value.vt = base;
    // A by-reference array holds a SAFEARRAY**, and duplicate then deep-copies the array rather
    // than sharing it.
    if (base & VT_ARRAY) {
        value.parray = *source.pparray;
    } else {
        // llVal starts the value union, so the copied bytes land in whichever member base selects.
        // A base with no known size gives DISP_E_BADVARTYPE.
        const size_t size = referencedSize(base);
        if (size == 0) {
            return DISP_E_BADVARTYPE;
        }
        std::memcpy(&value.llVal, source.byref, size);
    }
    return duplicate(out, value);
}

// Replaces *target (clearing what it held) with the owned value fresh.
HRESULT assign(VARIANT* target, VARIANT& fresh) {
    // Clearing first releases what the target held. If clearing fails, fresh is freed so that
    // nothing leaks, and the error is returned.
    const HRESULT hr = VariantClear(target);
    if (FAILED(hr)) {
        VariantClear(&fresh);
        return hr;
    }
    *target = fresh;
    return S_OK;
}

// ---- numbers ------------------------------------------------------------------------------

struct Number {
    // Every numeric source is reduced to one of these kinds, so storeNumber needs one rule per
    // target type instead of one per source and target pair.
    enum class Kind { Signed, Unsigned, Real, Currency } kind = Kind::Signed;
    int64_t integer = 0;    // Signed, and Currency in units of 1/10000
    uint64_t natural = 0;   // Unsigned
    double real = 0.0;      // Real
    bool fromBool = false;  // True (-1) becomes all ones in unsigned types, as in OLE
    bool hex = false;       // "&H" text: fills a signed type's bits (&HFFFF is -1 in I2)
};

Number signedNumber(int64_t value) {
    Number n;
    n.integer = value;
    return n;
}

Number unsignedNumber(uint64_t value) {
    Number n;
    n.kind = Number::Kind::Unsigned;
    n.natural = value;
    return n;
}

Number realNumber(double value) {
    Number n;
    n.kind = Number::Kind::Real;
    n.real = value;
    return n;
}

std::optional<Number> numberOf(const VARIANT& v) {
    // Every type not listed gives nullopt, which convert reports as DISP_E_TYPEMISMATCH.
    switch (v.vt) {
        // Empty counts as zero, so it converts to 0, 0.0, False or a zero currency.
        case VT_EMPTY:
            return signedNumber(0);
        case VT_I1:
            return signedNumber(v.cVal);
        case VT_I2:
            return signedNumber(v.iVal);
        case VT_I4:
            return signedNumber(v.lVal);
        case VT_INT:
            return signedNumber(v.intVal);
        case VT_I8:
            return signedNumber(v.llVal);
        case VT_UI1:
            return unsignedNumber(v.bVal);
        case VT_UI2:
            return unsignedNumber(v.uiVal);
        case VT_UI4:
            return unsignedNumber(v.ulVal);
        case VT_UINT:
            return unsignedNumber(v.uintVal);
        case VT_UI8:
            return unsignedNumber(v.ullVal);
        case VT_R4:
            return realNumber(v.fltVal);
        case VT_R8:
            return realNumber(v.dblVal);
        case VT_DATE:
            return realNumber(v.date);
        case VT_CY: {
            // A currency keeps its raw scaled integer, so 1.25 is held as 12500.
            Number n = signedNumber(v.cyVal);
            n.kind = Number::Kind::Currency;
            return n;
        }
        case VT_BOOL: {
            // Any non-zero VARIANT_BOOL counts as True and becomes -1.
            Number n = signedNumber(v.boolVal != 0 ? -1 : 0);
            n.fromBool = true;
            return n;
        }
        default:
            return std::nullopt;
    }
}

// Rounds to the nearest integer, halves to the even neighbour.
double roundHalfEven(double value) {
    // Examples: 2.5 gives 2 and 3.5 gives 4. For -2.5, the floor is -3 and the fraction 0.5; the
    // floor is odd, so the result is -2.
    const double floor = std::floor(value);
    const double fraction = value - floor;  // exact for every finite double
    if (fraction > 0.5) {
        return floor + 1.0;
    }
    if (fraction < 0.5) {
        return floor;
    }
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr int64_t kCurrencyScale = 10000;

// An integer as sign and magnitude, so every int64 and uint64 value fits.
struct Whole {
    bool negative = false;
    uint64_t magnitude = 0;
};

Whole wholeOfSigned(int64_t value) {
    const bool negative = value < 0;
    const uint64_t bits = static_cast<uint64_t>(value);
    // Negating in unsigned arithmetic keeps INT64_MIN exact, since its magnitude 2^63 does not fit
    // in int64_t.
    return Whole{negative, negative ? 0 - bits : bits};
}

// The integer a number rounds to; nullopt when it cannot be represented.
std::optional<Whole> wholeOf(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Signed:
            return wholeOfSigned(n.integer);
        case Number::Kind::Unsigned:
            return Whole{false, n.natural};
        case Number::Kind::Currency: {
            // Integer division truncates toward zero, so remainder carries the sign of the value.
            // Examples: 25000 (2.5) keeps quotient 2 on the exact half because 2 is even; 35000
            // (3.5) moves to 4; -25000 stays -2.
            int64_t quotient = n.integer / kCurrencyScale;
            const int64_t remainder = n.integer % kCurrencyScale;
            const int64_t half = kCurrencyScale / 2;
            const int64_t step = remainder < 0 ? -1 : 1;
            const int64_t absRemainder = remainder < 0 ? -remainder : remainder;
            if (absRemainder > half || (absRemainder == half && quotient % 2 != 0)) {
                quotient += step;
            }
            return wholeOfSigned(quotient);
        }
        case Number::Kind::Real: {
            if (!std::isfinite(n.real)) {
                return std::nullopt;
            }
            const double rounded = roundHalfEven(n.real);
            const double magnitude = std::fabs(rounded);
            // A magnitude of 2^64 or more cannot be held in a uint64; toInteger later checks the
            // sign against the target type.
            if (magnitude >= kTwoPow64) {
                return std::nullopt;
            }
            // A value that rounds to zero keeps negative false, because -0.0 < 0.0 is false.
            return Whole{rounded < 0.0, static_cast<uint64_t>(magnitude)};
        }
    }
    return std::nullopt;
}

// Integers beyond 2^53 lose low bits when turned into a double.
double realOf(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Signed:
            return static_cast<double>(n.integer);
        case Number::Kind::Unsigned:
            return static_cast<double>(n.natural);
        case Number::Kind::Real:
            return n.real;
        case Number::Kind::Currency:
            // For example, 12500 gives 1.25.
            return static_cast<double>(n.integer) / static_cast<double>(kCurrencyScale);
    }
    return 0.0;
}

bool isNonZero(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Unsigned:
            return n.natural != 0;
        case Number::Kind::Real:
            return n.real != 0.0;
        // Covers Signed and Currency; any non-zero scaled value counts, so a currency of 0.0001 is
        // True.
        default:
            return n.integer != 0;
    }
}

// Goes through wholeOf and then range-checks the result against T; out is written only on success.
template <class T>
HRESULT toInteger(const Number& n, T& out) {
    using Unsigned = std::make_unsigned_t<T>;
    // maximum is T's largest value widened to uint64_t, so comparing it with the magnitude never
    // overflows.
    constexpr auto maximum = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if constexpr (std::is_unsigned_v<T>) {
        // True becomes all ones (255 in VT_UI1) instead of overflowing on -1, and False becomes 0.
        if (n.fromBool) {
            out = n.integer != 0 ? std::numeric_limits<T>::max() : T{0};
            return S_OK;
        }
    }
    const std::optional<Whole> whole = wholeOf(n);
    if (!whole) {
        return DISP_E_OVERFLOW;
    }
    if constexpr (std::is_signed_v<T>) {
        // Basic literals fill the bits of the signed type. &H80 gives 128, which fits in 8
        // unsigned bits and becomes -128 in VT_I1. &H100 falls through and overflows against the
        // maximum of 127.
        if (n.hex && whole->magnitude <= std::numeric_limits<Unsigned>::max()) {
            out = static_cast<T>(static_cast<Unsigned>(whole->magnitude));
            return S_OK;
        }
        if (whole->negative) {
            // The negative range reaches one past maximum, so VT_I1 accepts magnitude 128 and
            // gives -128.
            if (whole->magnitude > maximum + 1) {
                return DISP_E_OVERFLOW;
            }
            // Subtracting one before negating keeps 2^63 from overflowing int64_t when T is
            // int64_t.
            out = static_cast<T>(-static_cast<int64_t>(whole->magnitude - 1) - 1);
            return S_OK;
        }
    } else if (whole->negative && whole->magnitude != 0) {
        return DISP_E_OVERFLOW;
    }
    if (whole->magnitude > maximum) {
        return DISP_E_OVERFLOW;
    }
    out = static_cast<T>(whole->magnitude);
    return S_OK;
}

HRESULT toCurrency(const Number& n, CY& out) {
    // limit is the largest whole amount whose scaled value fits in int64_t: 922337203685477.
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / kCurrencyScale;
    switch (n.kind) {
        case Number::Kind::Currency:
            out = n.integer;
            return S_OK;
        case Number::Kind::Signed:
            if (n.integer > limit || n.integer < -limit) {
                return DISP_E_OVERFLOW;
            }
            out = n.integer * kCurrencyScale;
            return S_OK;
        case Number::Kind::Unsigned:
            if (n.natural > static_cast<uint64_t>(limit)) {
                return DISP_E_OVERFLOW;
            }
            // The limit check above makes this cast and multiplication fit.
            out = static_cast<int64_t>(n.natural) * kCurrencyScale;
            return S_OK;
        case Number::Kind::Real: {
            if (!std::isfinite(n.real)) {
                return DISP_E_OVERFLOW;
            }
            // Scaling before rounding keeps four decimal places, and exact halves of the last
            // place go to the even neighbour.
            const double scaled = roundHalfEven(n.real * static_cast<double>(kCurrencyScale));
            // The bounds are the int64_t range as doubles; 2^63 itself is excluded because it does
            // not fit.
            if (scaled < -kTwoPow63 || scaled >= kTwoPow63) {
                return DISP_E_OVERFLOW;
            }
            out = static_cast<int64_t>(scaled);
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// OLE dates run from 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDateExclusive = 2958466.0;

HRESULT storeNumber(VARIANT* out, const Number& n, VARTYPE vt) {
    // Builds the value in a local, so *out, which may be raw memory, is written only when the
    // conversion succeeds.
    VARIANT result = emptyVariant();
    result.vt = vt;
    HRESULT hr = S_OK;
    switch (vt) {
        case VT_I1:
            hr = toInteger(n, result.cVal);
            break;
        case VT_I2:
            hr = toInteger(n, result.iVal);
            break;
        case VT_I4:
            hr = toInteger(n, result.lVal);
            break;
        case VT_INT:
            hr = toInteger(n, result.intVal);
            break;
        case VT_I8:
            hr = toInteger(n, result.llVal);
            break;
        case VT_UI1:
            hr = toInteger(n, result.bVal);
            break;
        case VT_UI2:
            hr = toInteger(n, result.uiVal);
            break;
        case VT_UI4:
            hr = toInteger(n, result.ulVal);
            break;
        case VT_UINT:
            hr = toInteger(n, result.uintVal);
            break;
        case VT_UI8:
            hr = toInteger(n, result.ullVal);
            break;
        case VT_CY:
            hr = toCurrency(n, result.cyVal);
            break;
        case VT_BOOL:
            result.boolVal = isNonZero(n) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_R8:
            result.dblVal = realOf(n);
            break;
        case VT_R4: {
            const double value = realOf(n);
            // Only finite values beyond FLT_MAX overflow; infinities and NaN pass through to the
            // float.
            if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
                return DISP_E_OVERFLOW;
            }
            result.fltVal = static_cast<float>(value);
            break;
        }
        case VT_DATE: {
            const double value = realOf(n);
            // The range test is negated so that NaN, which fails every comparison, also overflows.
            if (!(value >= kMinDate && value < kMaxDateExclusive)) {
                return DISP_E_OVERFLOW;
            }
            result.date = value;
            break;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
    if (SUCCEEDED(hr)) {
        *out = result;
    }
    return hr;
}

// ---- dates --------------------------------------------------------------------------------

// Day 0 of an OLE date is 30 December 1899, 25569 days before 1 January 1970.
constexpr int64_t kOleToUnixDays = 25569;

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Calendar date of a count of days since 1 January 1970 (proleptic Gregorian).
CivilDate civilFromDays(int64_t days) {
    // 719468 shifts the count to start from 1 March of year 0, so each leap day falls at the end
    // of a shifted year. 146097 is the number of days in a 400-year era.
    days += 719468;
    // Rounds the era toward negative infinity, so negative day counts (dates before 1970) fall
    // into the previous era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The correction terms remove leap days before dividing by 365. Example: day 0 gives era 4,
    // dayOfEra 135080, yearOfEra 369, dayOfYear 306 and shifted month 10. That yields month 1, day
    // 1 and year 369 + 1600 + 1 = 1970.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // Shifted months count from March: 0 is March, 10 is January and 11 is February. January and
    // February belong to the next calendar year.
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{year, month, day};
}

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Inverse of civilFromDays: January and February count as the last months of the previous
    // year, so the leap day comes last.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool isValidCivil(int64_t year, unsigned month, unsigned day) {
    // Years are limited to 100..9999, the span an OLE date covers.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    // The round trip rejects days past the end of the month: 30 February comes back as a day in
    // March, so the month no longer matches.
    const CivilDate check = civilFromDays(daysFromCivil(year, month, day));
    return check.day == day && check.month == month;
}

// The date in OLE's default (US English) form: "M/D/YYYY h:mm:ss AM"; the date part is left
// out on day 0 and the time part at midnight.
std::string formatDate(double date) {
    // trunc moves toward zero, so for a negative date the time is the absolute fraction, counted
    // forward from midnight. Examples: 2.5 prints as 1/1/1900 12:00:00 PM, and -1.25 as 12/29/1899
    // 6:00:00 AM.
    double dayPart = std::trunc(date);
    // Rounds to the nearest second. A time that rounds up to 86400 seconds resets to midnight and
    // adds one to the day number.
    auto seconds = static_cast<int64_t>(std::llround(std::fabs(date - dayPart) * 86400.0));
    if (seconds >= 86400) {
        seconds = 0;
        dayPart += 1.0;
    }
    const auto day = static_cast<int64_t>(dayPart);
    std::string text;
    if (day != 0) {
        // Shifts the OLE day to the 1970-based count that civilFromDays expects.
        const CivilDate civil = civilFromDays(day - kOleToUnixDays);
        text = std::to_string(civil.month) + "/" + std::to_string(civil.day) + "/" +
               std::to_string(civil.year);
    }
    if (seconds != 0 || day == 0) {
        const int64_t hour = seconds / 3600;
        // Hours 0 and 12 both print as 12, with AM before noon and PM after, so 13:05 prints as
        // 1:05:00 PM.
        const int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
        char clock[32];
        std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld %s", static_cast<long long>(hour12),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60), hour < 12 ? "AM" : "PM");
        // A space separates the clock from the date only when a date was written.
        text += (text.empty() ? "" : " ") + std::string(clock);
    }
    return text;
}

// ---- text ---------------------------------------------------------------------------------

BSTR bstrFromAscii(std::string_view text) {
    // Widens each byte to one UTF-16 unit, which is exact because textOf produces only ASCII.
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string formatReal(double value, int significantDigits) {
    if (value == 0.0) {
        value = 0.0;  // no "-0"
    }
    char buffer[64];
    // Callers pass 15 significant digits for R8 and 7 for R4. General format chooses fixed or
    // exponent form, and the exponent letter is then upper-cased, so 1e20 prints as 1E+20.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significantDigits);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

std::string formatCurrency(int64_t value) {
    const bool negative = value < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / kCurrencyScale);
    uint64_t fraction = magnitude % kCurrencyScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Pads the fraction to four places, then drops trailing zeros: 12500 gives 1.25 and 50
        // gives 0.005.
        digits.insert(0, 4 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

std::optional<std::string> textOf(const VARIANT& v) {
    // Produces text for every numeric, boolean, currency and date type; any other type gives
    // nullopt, which becomes a type mismatch.
    switch (v.vt) {
        case VT_EMPTY:
            return std::string();
        case VT_BOOL:
            // Booleans print as True or False, not as -1 or 0.
            return std::string(v.boolVal != 0 ? "True" : "False");
        case VT_I1:
            return std::to_string(v.cVal);
        case VT_I2:
            return std::to_string(v.iVal);
        case VT_I4:
            return std::to_string(v.lVal);
        case VT_INT:
            return std::to_string(v.intVal);
        case VT_I8:
            return std::to_string(v.llVal);
        case VT_UI1:
            return std::to_string(v.bVal);
        case VT_UI2:
            return std::to_string(v.uiVal);
        case VT_UI4:
            return std::to_string(v.ulVal);
        case VT_UINT:
            return std::to_string(v.uintVal);
        case VT_UI8:
            return std::to_string(v.ullVal);
        case VT_R4:
            return formatReal(v.fltVal, 7);
        case VT_R8:
            return formatReal(v.dblVal, 15);
        case VT_CY:
            return formatCurrency(v.cyVal);
        case VT_DATE:
            // Dates outside the OLE range, and NaN, are not formatted and give a type mismatch.
            if (!(v.date >= kMinDate && v.date < kMaxDateExclusive)) {
                return std::nullopt;
            }
            return formatDate(v.date);
        default:
            return std::nullopt;
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Case folding covers ASCII only; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "&H1F" (hex) or "&O17" (octal), as Basic writes integer literals.
std::optional<Number> parseBasicLiteral(std::string_view text) {
    if (text.size() < 3 || text[0] != '&') {
        return std::nullopt;
    }
    // OR-ing with 0x20 lower-cases an ASCII letter, so &h and &H both work, as do &o and &O.
    const char radixLetter = static_cast<char>(text[1] | 0x20);
    const int radix = radixLetter == 'h' ? 16 : radixLetter == 'o' ? 8 : 0;
    if (radix == 0) {
        return std::nullopt;
    }
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // The digits must fill the rest of the text; a sign, a trailing suffix or a value past
    // uint64_t fails.
    const auto result = std::from_chars(text.data() + 2, end, value, radix);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    // The value is kept as an unsigned magnitude, and the hex flag, set for octal too, lets
    // toInteger reinterpret it in a signed target.
    Number n = unsignedNumber(value);
    n.hex = true;
    return n;
}

enum class ParseError { None, Invalid, Overflow };

// A number in the C locale: optional sign, digits, optional fraction and exponent.
std::optional<Number> parseNumber(std::string_view text, ParseError& error) {
    // error stays Invalid on every failure except an out-of-range real, which fromText reports as
    // DISP_E_OVERFLOW.
    error = ParseError::Invalid;
    if (auto literal = parseBasicLiteral(text)) {
        error = ParseError::None;
        return literal;
    }
    bool negative = false;
    // A single leading sign is removed here, so a second sign reaches the digit check and is
    // refused.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) {
        return std::nullopt;  // also refuses "inf" and "nan"
    }
    const char* end = text.data() + text.size();
    uint64_t magnitude = 0;
    // Whole-text integers stay exact: positive ones as unsigned and negative ones as signed.
    // Negative ones below INT64_MIN become a double. Example: -9223372036854775808 has magnitude
    // 2^63 and becomes INT64_MIN.
    const auto integer = std::from_chars(text.data(), end, magnitude);
    if (integer.ec == std::errc() && integer.ptr == end) {
        error = ParseError::None;
        if (!negative) {
            return unsignedNumber(magnitude);
        }
        if (magnitude > uint64_t{1} << 63) {
            return realNumber(-static_cast<double>(magnitude));
        }
        // Negating magnitude - 1 and then subtracting one avoids overflow at 2^63.
        return signedNumber(magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1);
    }
    // Text with a fraction or exponent, or an integer too large for 64 bits, falls through to a
    // double; 99999999999999999999 gives about 1E+20.
    double value = 0.0;
    const auto real = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The double must also use up the whole text.
    if (real.ptr != end) {
        return std::nullopt;
    }
    if (real.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large overflows.
        error = ParseError::Overflow;
        return std::nullopt;
    }
    if (real.ec != std::errc()) {
        return std::nullopt;
    }
    error = ParseError::None;
    return realNumber(negative ? -value : value);
}

bool parseUnsigned(std::string_view text, unsigned& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Empty fields are refused, so inputs such as "1:" fail.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Splits text at the first occurrence of separator.
std::string_view takeField(std::string_view& text, char separator) {
    const size_t at = text.find(separator);
    const std::string_view field = text.substr(0, at);
    // Without the separator, the whole text is the field and text becomes empty.
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    return field;
}

// "h:mm[:ss][ AM|PM]" as seconds since midnight.
std::optional<int64_t> parseTime(std::string_view text) {
    int meridiem = 0;  // 0 none, 1 AM, 2 PM
    // The AM or PM suffix may follow the time with or without a space; what remains is trimmed
    // before parsing.
    if (text.size() >= 2) {
        const std::string_view suffix = text.substr(text.size() - 2);
        if (equalsIgnoringCase(suffix, "AM") || equalsIgnoringCase(suffix, "PM")) {
            meridiem = equalsIgnoringCase(suffix, "AM") ? 1 : 2;
            text = trimmed(text.substr(0, text.size() - 2));
        }
    }
    unsigned hour = 0, minute = 0, second = 0;
    if (!parseUnsigned(takeField(text, ':'), hour) ||
        !parseUnsigned(takeField(text, ':'), minute)) {
        return std::nullopt;
    }
    // Seconds are optional, but whatever remains after the second colon must be a single number,
    // so "1:2:3:4" fails.
    if (!text.empty() && !parseUnsigned(text, second)) {
        return std::nullopt;
    }
    if (meridiem != 0) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        // 12 AM becomes hour 0 and 1 PM becomes 13. Example: 1:05 PM gives 13 * 3600 + 5 * 60 =
        // 47100 seconds.
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    // The range checks run after the 12-hour mapping, so times without a suffix are checked as
    // 24-hour times.
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return int64_t{hour} * 3600 + minute * 60 + second;
}

// "M/D/YYYY" or "YYYY-MM-DD", optionally followed by a time; or a time alone.
std::optional<double> parseDate(std::string_view text) {
    const size_t space = text.find(' ');
    // Only the first space-separated field can be a date, and only if it contains '/' or '-';
    // otherwise the whole text must be a time.
    const std::string_view datePart = text.substr(0, space);
    const bool hasDate = datePart.find('/') != std::string_view::npos ||
                         datePart.find('-') != std::string_view::npos;
    int64_t day = 0;
    if (hasDate) {
        std::string_view rest = datePart;
        unsigned first = 0, second = 0, third = 0;
        // A '/' anywhere in the field selects M/D/YYYY; otherwise the field is read as YYYY-MM-DD.
        const char separator = datePart.find('/') != std::string_view::npos ? '/' : '-';
        if (!parseUnsigned(takeField(rest, separator), first) ||
            !parseUnsigned(takeField(rest, separator), second) || !parseUnsigned(rest, third)) {
            return std::nullopt;
        }
        const unsigned year = separator == '/' ? third : first;
        const unsigned month = separator == '/' ? first : second;
        const unsigned dayOfMonth = separator == '/' ? second : third;
        if (!isValidCivil(year, month, dayOfMonth)) {
            return std::nullopt;
        }
        // Adding kOleToUnixDays turns the 1970-based count into an OLE day, so 12/30/1899 gives 0.
        day = daysFromCivil(year, month, dayOfMonth) + kOleToUnixDays;
    }
    // The time is whatever follows the first space, trimmed.
    const std::string_view timePart =
        hasDate
            ? (space == std::string_view::npos ? std::string_view() : trimmed(text.substr(space)))
            : text;
    int64_t seconds = 0;
    if (!timePart.empty()) {
        const std::optional<int64_t> parsed = parseTime(timePart);
        if (!parsed) {
            return std::nullopt;
        }
        seconds = *parsed;
    }
    // Example: 12/29/1899 6:00 AM is day -1 plus 0.25 of a day, so it yields -1.25, which
    // formatDate prints back the same way.
    const double fraction = static_cast<double>(seconds) / 86400.0;
    // Before day 0 the fraction still counts forward from midnight.
    return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

HRESULT fromText(VARIANT* out, BSTR text, VARTYPE vt) {
    // Converts the BSTR by its stored length, so embedded nulls do not cut it short, and trims
    // blanks before parsing.
    const std::string narrow = com::utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
    const std::string_view value = trimmed(narrow);
    // Dates are parsed only from date or time text; a plain number such as 2.5 gives a type
    // mismatch.
    if (vt == VT_DATE) {
        const std::optional<double> date = parseDate(value);
        if (!date) {
            return DISP_E_TYPEMISMATCH;
        }
        return storeNumber(out, realNumber(*date), vt);
    }
    // The words True and False are accepted only for VT_BOOL targets. Numbers also work for
    // VT_BOOL, where any non-zero value is True.
    if (vt == VT_BOOL &&
        (equalsIgnoringCase(value, "True") || equalsIgnoringCase(value, "False"))) {
        return storeNumber(out, signedNumber(equalsIgnoringCase(value, "True") ? -1 : 0), vt);
    }
    ParseError error = ParseError::None;
    const std::optional<Number> number = parseNumber(value, error);
    if (!number) {
        return error == ParseError::Overflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    }
    return storeNumber(out, *number, vt);
}

HRESULT toText(VARIANT* out, const VARIANT& source) {
    const std::optional<std::string> text = textOf(source);
    if (!text) {
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT result = emptyVariant();
    result.vt = VT_BSTR;
    result.bstrVal = bstrFromAscii(*text);
    if (result.bstrVal == nullptr) {
        return E_OUTOFMEMORY;
    }
    *out = result;
    return S_OK;
}

// ---- objects ------------------------------------------------------------------------------

// How many objects deep a value property may lead before the conversion gives up.
constexpr int kMaxValueDepth = 8;

// Declared ahead because convertValueProperty converts the object's value by calling back into
// convert.
HRESULT convert(VARIANT* out, const VARIANT& source, USHORT flags, VARTYPE vt, int depth);

// VT_UNKNOWN <-> VT_DISPATCH by QueryInterface; a null pointer stays null.
HRESULT convertInterface(VARIANT* out, const VARIANT& source, VARTYPE vt) {
    VARIANT result = emptyVariant();
    result.vt = vt;
    if (source.punkVal != nullptr) {
        void* object = nullptr;
        // QueryInterface hands back a new reference, which the result owns and VariantClear later
        // releases.
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        if (FAILED(source.punkVal->QueryInterface(iid, &object)) || object == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        // byref shares storage with punkVal and pdispVal, so this sets whichever interface pointer
        // vt names.
        result.byref = object;
    }
    *out = result;
    return S_OK;
}

// Converts an object through its default (DISPID_VALUE) property.
HRESULT convertValueProperty(VARIANT* out, const VARIANT& source, USHORT flags, VARTYPE vt,
                             int depth) {
    // VARIANT_NOVALUEPROP rules out this path. The depth cap stops objects whose value property
    // keeps returning objects.
    if ((flags & VARIANT_NOVALUEPROP) != 0 || depth >= kMaxValueDepth ||
        source.punkVal == nullptr) {
        return DISP_E_TYPEMISMATCH;
    }
    IDispatch* dispatch = nullptr;
    if (source.vt == VT_DISPATCH) {
        dispatch = source.pdispVal;
        // The AddRef here balances the single Release after Invoke on both paths.
        dispatch->AddRef();
    } else {
        void* object = nullptr;
        if (FAILED(source.punkVal->QueryInterface(IID_IDispatch, &object)) || object == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        dispatch = static_cast<IDispatch*>(object);
    }
    // Reads the property with no arguments and no exception or argument-error out-parameters.
    DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
    VARIANT value = emptyVariant();
    const HRESULT invoked =
        dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                         &noArguments, &value, nullptr, nullptr);
    dispatch->Release();
    // A result with an unknown vt is refused before copyDereferenced or VariantClear reads it.
    if (FAILED(invoked) || !isValidVariantType(value.vt)) {
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT plain = emptyVariant();
    // Invoke may return a by-reference value, so it is copied out as a plain owned value before
    // conversion.
    HRESULT hr = copyDereferenced(&plain, value);
    VariantClear(&value);
    if (FAILED(hr)) {
        return hr;
    }
    // Each nested object uses up one level of depth, and the plain copy is cleared whether or not
    // the conversion succeeds.
    hr = convert(out, plain, flags, vt, depth + 1);
    VariantClear(&plain);
    return hr;
}

// VT_ERROR converts only to and from VT_I4.
HRESULT convertError(VARIANT* out, const VARIANT& source, VARTYPE vt) {
    VARIANT result = emptyVariant();
    result.vt = vt;
    if (source.vt == VT_ERROR && vt == VT_I4) {
        result.lVal = source.scode;
    } else if (source.vt == VT_I4 && vt == VT_ERROR) {
        result.scode = source.lVal;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    *out = result;
    return S_OK;
}

bool isObject(VARTYPE vt) {
    return vt == VT_DISPATCH || vt == VT_UNKNOWN;
}

// Writes into raw memory the owned conversion of source (which is not by-reference).
HRESULT convert(VARIANT* out, const VARIANT& source, USHORT flags, VARTYPE vt, int depth) {
    // For the same type, an owned copy is made, which covers arrays and strings without
    // conversion.
    if (source.vt == vt) {
        return duplicate(out, source);
    }
    // Arrays convert only to the identical array type, handled above, and null converts only to
    // itself.
    if (((source.vt | vt) & VT_ARRAY) != 0 || source.vt == VT_NULL || vt == VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    }
    // Any remaining type, objects included, converts to VT_EMPTY by dropping its value.
    if (vt == VT_EMPTY) {
        *out = emptyVariant();
        return S_OK;
    }
    // Objects are handled before text and numbers, so an object becomes a string or number only
    // through its value property.
    if (isObject(source.vt)) {
        return isObject(vt) ? convertInterface(out, source, vt)
                            : convertValueProperty(out, source, flags, vt, depth);
    }
    if (isObject(vt)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (source.vt == VT_ERROR || vt == VT_ERROR) {
        return convertError(out, source, vt);
    }
    // The text target is checked before the text source; BSTR to BSTR never gets here because of
    // the same-type check.
    if (vt == VT_BSTR) {
        return toText(out, source);
    }
    if (source.vt == VT_BSTR) {
        return fromText(out, source.bstrVal, vt);
    }
    // What remains is numeric, boolean, date or currency; any other type is a mismatch.
    const std::optional<Number> number = numberOf(source);
    if (!number) {
        return DISP_E_TYPEMISMATCH;
    }
    return storeNumber(out, *number, vt);
}

HRESULT convertNoThrow(VARIANT* out, const VARIANT& source, USHORT flags, VARTYPE vt) {
    // Any exception, such as std::bad_alloc while building strings, becomes E_OUTOFMEMORY, so none
    // leaves the C entry points.
    try {
        return convert(out, source, flags, vt, 0);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

extern "C" {

COMLITE_API void VariantInit(VARIANTARG* value) {
    // A null pointer is ignored.
    if (value != nullptr) {
        *value = emptyVariant();
    }
}

COMLITE_API HRESULT VariantClear(VARIANTARG* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    // A variant with an unknown vt is left untouched, so its contents are not misread.
    if (!isValidVariantType(value->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // A by-reference variant does not own what it points at, so nothing is released for it.
    if ((value->vt & VT_BYREF) == 0) {
        if (value->vt & VT_ARRAY) {
            // A locked array stays where it is, still owned by the variant.
            const HRESULT hr = SafeArrayDestroy(value->parray);
            if (FAILED(hr)) {
                return hr;
            }
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        } else if (isObject(value->vt) && value->punkVal != nullptr) {
            value->punkVal->Release();
        }
    }
    *value = emptyVariant();
    return S_OK;
}

COMLITE_API HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // A self-copy returns at once without copying.
    if (target == source) {
        return S_OK;
    }
    if (!isValidVariantType(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // Copy first: the source may live inside what the target owns.
    VARIANT copy = emptyVariant();
    const HRESULT hr = duplicate(&copy, *source);
    if (FAILED(hr)) {
        return hr;
    }
    return assign(target, copy);
}

// Unlike VariantCopy, this follows a by-reference source to its value. Target may equal source,
// because the copy is taken before assign clears the target.
COMLITE_API HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    if (!isValidVariantType(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT copy = emptyVariant();
    const HRESULT hr = copyDereferenced(&copy, *source);
    if (FAILED(hr)) {
        return hr;
    }
    return assign(target, copy);
}

// The locale argument is unnamed and unused, so every locale converts the same way.
COMLITE_API HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID,
                                        USHORT flags, VARTYPE type) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // Only the source type and the requested type are checked here; the target's current contents
    // are checked when assign clears it.
    if (!isValidVariantType(source->vt) || !isConversionTarget(type)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT value = emptyVariant();
    // Dereferencing first lets by-reference sources convert like plain ones. It also keeps the
    // source intact when target and source are the same variant.
    HRESULT hr = copyDereferenced(&value, *source);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT result = emptyVariant();
    hr = convertNoThrow(&result, value, flags, type);
    // The temporary copy is cleared before the result is stored, on success and on failure alike.
    VariantClear(&value);
    if (FAILED(hr)) {
        return hr;
    }
    return assign(target, result);
}

COMLITE_API HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags,
                                      VARTYPE type) {
    // Forwards LOCALE_USER_DEFAULT, which VariantChangeTypeEx does not use.
    return VariantChangeTypeEx(target, source, LOCALE_USER_DEFAULT, flags, type);
}

}  // extern "C"
