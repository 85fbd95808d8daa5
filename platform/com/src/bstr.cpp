// BSTR strings: a uint32 byte length, then the UTF-16 text, then a 2-byte NUL. The pointer
// handed out points at the text, so the length sits in the 4 bytes before it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "comlite/comlite.h"
#include "comlite/utf.hpp"

namespace {

constexpr size_t kPrefixBytes = sizeof(uint32_t);
constexpr size_t kTerminatorBytes = sizeof(OLECHAR);
// The largest text a BSTR may hold; anything above is refused rather than allocated.
constexpr uint64_t kMaxByteLength = uint64_t{1} << 31;

uint32_t* prefixOf(BSTR text) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefixBytes);
}

// A new string of byteLength bytes, filled from bytes (or zeroed when bytes is null).
BSTR allocateBytes(const void* bytes, uint64_t byteLength) {
    if (byteLength > kMaxByteLength) {
        return nullptr;
    }
    const size_t textBytes = static_cast<size_t>(byteLength);
    // One extra byte keeps an odd byte length followed by a whole 2-byte NUL.
    auto* block = static_cast<char*>(std::malloc(kPrefixBytes + textBytes + kTerminatorBytes + 1));
    if (block == nullptr) {
        return nullptr;
    }
    const auto length32 = static_cast<uint32_t>(textBytes);
    std::memcpy(block, &length32, sizeof length32);
    char* text = block + kPrefixBytes;
    if (bytes != nullptr) {
        std::memmove(text, bytes, textBytes);
    } else {
        std::memset(text, 0, textBytes);
    }
    std::memset(text + textBytes, 0, kTerminatorBytes + 1);
    return reinterpret_cast<BSTR>(text);
}

bool replace(BSTR* target, BSTR fresh) {
    if (fresh == nullptr) {
        return false;
    }
    SysFreeString(*target);
    *target = fresh;
    return true;
}

// Number of bytes of text that fit in capacity - 1 without splitting a UTF-8 sequence.
size_t wholeSequencePrefix(const std::string& text, size_t capacity) {
    if (text.size() < capacity) {
        return text.size();
    }
    size_t cut = capacity - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

}  // namespace

extern "C" {

COMLITE_API BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return allocateBytes(text, uint64_t{com::stringLength(text)} * sizeof(OLECHAR));
}

COMLITE_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return allocateBytes(text, uint64_t{length} * sizeof(OLECHAR));
}

COMLITE_API BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
    return allocateBytes(bytes, length);
}

COMLITE_API int SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (target == nullptr) {
        return FALSE;
    }
    // The new string is built before the old one is freed, so text may point into it.
    if (text == nullptr) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    return replace(target, SysAllocString(text)) ? TRUE : FALSE;
}

COMLITE_API int SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (target == nullptr) {
        return FALSE;
    }
    return replace(target, SysAllocStringLen(text, length)) ? TRUE : FALSE;
}

COMLITE_API void SysFreeString(BSTR text) {
    if (text != nullptr) {
        std::free(prefixOf(text));
    }
}

COMLITE_API UINT SysStringLen(BSTR text) {
    return text == nullptr ? 0 : static_cast<UINT>(*prefixOf(text) / sizeof(OLECHAR));
}

COMLITE_API UINT SysStringByteLen(BSTR text) {
    return text == nullptr ? 0 : *prefixOf(text);
}

COMLITE_API BSTR SysAllocStringUtf8(const char* utf8, int length) {
    if (utf8 == nullptr) {
        return nullptr;
    }
    const size_t bytes = length < 0 ? std::strlen(utf8) : static_cast<size_t>(length);
    try {
        const std::u16string wide = com::utf8ToUtf16(std::string_view(utf8, bytes));
        return allocateBytes(wide.data(), uint64_t{wide.size()} * sizeof(OLECHAR));
    } catch (...) {
        return nullptr;
    }
}

COMLITE_API size_t SysStringToUtf8(BSTR text, char* buf, size_t capacity) {
    try {
        const std::string narrow = com::utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
        if (buf != nullptr && capacity > 0) {
            const size_t copied = wholeSequencePrefix(narrow, capacity);
            std::memcpy(buf, narrow.data(), copied);
            buf[copied] = '\0';
        }
        return narrow.size();
    } catch (...) {
        if (buf != nullptr && capacity > 0) {
            buf[0] = '\0';
        }
        return 0;
    }
}

}  // extern "C"
