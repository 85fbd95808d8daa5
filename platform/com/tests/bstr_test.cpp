/*
 * Checks the BSTR functions against the layout their results must keep: a 4-byte byte count just
 * before the returned pointer, the UTF-16 text, then a zero terminator. Also covers null and
 * oversized input, reallocation from the string's own text, and UTF-8 conversion both ways.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comlite/comlite.h"

namespace {

uint32_t storedByteLength(BSTR text) {
    uint32_t length = 0;
    // memcpy reads the four bytes before the pointer without alignment or aliasing trouble.
    std::memcpy(&length, reinterpret_cast<const char*>(text) - 4, sizeof length);
    return length;
}

TEST(Bstr, LengthPrefixTextAndTerminator) {
    BSTR text = SysAllocString(u"abc");
    ASSERT_NE(text, nullptr);
    // Three UTF-16 units take 6 bytes, so the prefix counts bytes.
    EXPECT_EQ(storedByteLength(text), 6u);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    EXPECT_EQ(std::u16string(text), u"abc");
    EXPECT_EQ(text[3], u'\0');
    SysFreeString(text);
}

TEST(Bstr, NullInputs) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);

    // A null source gives zero-filled text; the loop checks the 4 units and the terminator at
    // index 4.
    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(zeroed[i], u'\0');
    }
    SysFreeString(zeroed);
}

TEST(Bstr, LengthCountsEmbeddedCharactersAndCutsLongerText) {
    // Exactly 4 units are copied, the embedded zero included, and "def" is dropped.
    BSTR text = SysAllocStringLen(u"ab\0cdef", 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(std::u16string(text, 4), std::u16string(u"ab\0c", 4));
    EXPECT_EQ(text[4], u'\0');
    SysFreeString(text);
}

TEST(Bstr, OddByteLengthIsKept) {
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // 3 bytes hold one whole UTF-16 unit, so the character length rounds down to 1.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    const auto* raw = reinterpret_cast<const char*>(bytes);
    EXPECT_EQ(std::string(raw, 3), "abc");
    EXPECT_EQ(raw[3], '\0');
    EXPECT_EQ(raw[4], '\0');
    SysFreeString(bytes);
}

TEST(Bstr, OversizedLengthsAreRefused) {
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);  // 4 GiB of text
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0x80000001u), nullptr);
}

TEST(Bstr, ReallocationMayReadFromTheOldString) {
    BSTR text = SysAllocString(u"hello");
    // The source points inside the string being replaced.
    ASSERT_EQ(SysReAllocString(&text, text + 1), TRUE);
    EXPECT_EQ(std::u16string(text), u"ello");
    ASSERT_EQ(SysReAllocStringLen(&text, text, 2), TRUE);
    EXPECT_EQ(std::u16string(text), u"el");
    ASSERT_EQ(SysReAllocStringLen(&text, nullptr, 3), TRUE);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[0], u'\0');
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
    SysFreeString(text);
}

TEST(Bstr, Utf8Conversions) {
    const char* utf8 = "a\xC3\xA9\xF0\x9F\x98\x80";  // a, e-acute, emoji (a surrogate pair)
    BSTR text = SysAllocStringUtf8(utf8, -1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"a\u00E9\U0001F600");

    char buffer[16];
    // 7 bytes: 1 for a, 2 for e-acute, 4 for the emoji.
    EXPECT_EQ(SysStringToUtf8(text, buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, utf8);
    // A short buffer never ends inside a sequence.
    EXPECT_EQ(SysStringToUtf8(text, buffer, 3), 7u);
    // "a" plus e-acute would fill all 3 bytes and leave no room for the terminator, so only "a" is
    // written, while the full length is still returned.
    EXPECT_STREQ(buffer, "a");
    // A null buffer only asks for the needed length.
    EXPECT_EQ(SysStringToUtf8(text, nullptr, 0), 7u);
    SysFreeString(text);

    BSTR prefix = SysAllocStringUtf8(utf8, 1);
    EXPECT_EQ(std::u16string(prefix), u"a");
    SysFreeString(prefix);
    EXPECT_EQ(SysAllocStringUtf8(nullptr, -1), nullptr);
    // A null BSTR converts to empty text and writes just the terminator.
    EXPECT_EQ(SysStringToUtf8(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
