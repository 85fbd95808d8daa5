/*
 * Checks that the UTF-8 and UTF-16 converters round-trip characters of one to four UTF-8 bytes,
 * including one that needs a surrogate pair, that ill-formed input becomes U+FFFD, and that toUtf8
 * of null gives an empty string.
 */
#include "comlite/utf.hpp"

#include <gtest/gtest.h>

TEST(Utf, RoundTripsAllPlanes) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, emoji
    const std::u16string wide = com::utf8ToUtf16(text);
    EXPECT_EQ(wide, std::u16string(u"a\u00E9\u20AC\U0001F600"));
    EXPECT_EQ(com::utf16ToUtf8(wide), text);
}

TEST(Utf, IllFormedInputBecomesReplacementCharacter) {
    EXPECT_EQ(com::utf8ToUtf16("\xC3"), u"\uFFFD");            // truncated sequence
    EXPECT_EQ(com::utf8ToUtf16("\xC0\xAF"), u"\uFFFD");        // overlong form
    EXPECT_EQ(com::utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
    EXPECT_EQ(com::toUtf8(nullptr), "");
}
