// GUID text forms and the task memory allocator.
#include <cstdlib>
#include <cstring>

#include "comlite/comlite.h"
#include "comlite/guid.hpp"
#include "comlite/utf.hpp"

namespace com {

namespace {

// 38 characters: two braces, 32 hex digits and 4 dashes, in the pattern
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
constexpr size_t kGuidTextLength = 38;  // without the terminating NUL
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    return -1;
}

// Indices count from the opening brace at 0; the dashes follow groups of 8, 4, 4 and 4 digits, so
// they fall at 9, 14, 19 and 24.
bool isDashPosition(size_t i) {
    return i == 9 || i == 14 || i == 19 || i == 24;
}

// Reads the 32 hex digits of a braced GUID text into 16 bytes, in text order.
template <typename Text>
std::optional<GUID> parseBraced(const Text& text) {
    if (text.size() != kGuidTextLength || text[0] != '{' || text[kGuidTextLength - 1] != '}') {
        return std::nullopt;
    }
    uint8_t bytes[16] = {};
    size_t nibble = 0;
    for (size_t i = 1; i + 1 < kGuidTextLength; ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = hexValue(static_cast<char32_t>(text[i]));
        if (value < 0) {
            return std::nullopt;
        }
        // Each byte takes two digits. The first digit moves to the high nibble when the second is
        // shifted in, so "A" then "7" gives 0xA7.
        bytes[nibble / 2] = static_cast<uint8_t>((bytes[nibble / 2] << 4) | value);
        ++nibble;
    }
    GUID guid{};
    // Data1, Data2 and Data3 are read most significant byte first from the text. Data4 keeps its
    // eight bytes in text order, the same layout guidToString writes.
    guid.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                 (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
    guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

void appendHex(std::string& out, uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHexDigits[(value >> shift) & 0xF];
    }
}

// The output is set to GUID_NULL before parsing, so a failure never leaves an earlier value
// behind. The two OLE parsers differ only in the status passed as badText.
HRESULT guidFromOleText(LPCOLESTR text, GUID* guid, HRESULT badText) {
    if (guid == nullptr) {
        // A null output pointer is checked before anything is written.
        return E_INVALIDARG;
    }
    *guid = GUID_NULL;
    if (text == nullptr) {
        return S_OK;
    }
    const std::u16string_view view(text, stringLength(text));
    const std::optional<GUID> parsed = parseBraced(view);
    if (!parsed) {
        return badText;
    }
    *guid = *parsed;
    return S_OK;
}

}  // namespace

std::string guidToString(const GUID& guid) {
    std::string out;
    out.reserve(kGuidTextLength);
    out += '{';
    appendHex(out, guid.Data1, 8);
    out += '-';
    appendHex(out, guid.Data2, 4);
    out += '-';
    appendHex(out, guid.Data3, 4);
    out += '-';
    // The last eight bytes print as two, a dash, then six.
    for (int i = 0; i < 8; ++i) {
        if (i == 2) {
            out += '-';
        }
        appendHex(out, guid.Data4[i], 2);
    }
    out += '}';
    return out;
}

std::optional<GUID> parseGuid(std::string_view text) {
    return parseBraced(text);
}

}  // namespace com

extern "C" {

// Like OLE, a null text is GUID_NULL; any text other than the exact braced form fails.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    return com::guidFromOleText(text, clsid, CO_E_CLASSSTRING);
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    return com::guidFromOleText(text, iid, E_INVALIDARG);
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
    // 39 is the 38 text characters plus the NUL. The return value counts that NUL, and 0 means a
    // null or too small buffer with nothing written.
    constexpr int kNeeded = static_cast<int>(com::kGuidTextLength) + 1;
    if (buffer == nullptr || capacity < kNeeded) {
        return 0;
    }
    const std::string text = com::guidToString(guid);
    for (size_t i = 0; i < text.size(); ++i) {
        // Every character is ASCII, so widening each byte to OLECHAR is the whole conversion.
        buffer[i] = static_cast<OLECHAR>(text[i]);
    }
    buffer[text.size()] = u'\0';
    return kNeeded;
}

int IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b ? TRUE : FALSE;
}

void* CoTaskMemAlloc(size_t size) {
    // A zero-size request still gets a one-byte block, so success never returns null. The block
    // goes back through CoTaskMemFree, which calls free.
    return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}

}  // extern "C"
