/*
 * Checks GUID text handling. com::parseGuid and the CLSIDFromString and IIDFromString wrappers
 * accept only the 38-character braced form, in any letter case. guidToString and StringFromGUID2
 * write that form back in upper case, and IsEqualGUID compares every byte.
 */
#include "comlite/guid.hpp"

#include <gtest/gtest.h>

#include <string>

#include "comlite/utf.hpp"

namespace {

// {8F10EDF3-5404-407E-8FB3-6D7979B8DA16}, its fields written out by hand.
constexpr GUID kSample = {
    0x8F10EDF3, 0x5404, 0x407E, {0x8F, 0xB3, 0x6D, 0x79, 0x79, 0xB8, 0xDA, 0x16}};

TEST(Guid, ParsesBracedFormInEitherCase) {
    for (const char* text :
         {"{8F10EDF3-5404-407E-8FB3-6D7979B8DA16}", "{8f10edf3-5404-407e-8fb3-6d7979b8da16}",
          "{8f10EDF3-5404-407e-8Fb3-6D7979b8Da16}"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(com::parseGuid(text).has_value());
        // The UTF-16 wrappers get the same text through utf8ToUtf16, so both paths must agree on
        // every spelling.
        EXPECT_TRUE(*com::parseGuid(text) == kSample);

        CLSID clsid{};
        EXPECT_EQ(CLSIDFromString(com::utf8ToUtf16(text).c_str(), &clsid), S_OK);
        EXPECT_TRUE(clsid == kSample);
        IID iid{};
        EXPECT_EQ(IIDFromString(com::utf8ToUtf16(text).c_str(), &iid), S_OK);
        EXPECT_TRUE(iid == kSample);
    }
}

TEST(Guid, RefusesAnythingButTheExactBracedForm) {
    // Each string breaks the form in one way: a missing or extra brace, a wrong digit count, a
    // misplaced hyphen, a non-hex digit, a space, a sign, a multibyte character where a hyphen
    // belongs, or a dotted name.
    for (const char* text :
         {"", "8F10EDF3-5404-407E-8FB3-6D7979B8DA16", "{8F10EDF3-5404-407E-8FB3-6D7979B8DA16",
          "8F10EDF3-5404-407E-8FB3-6D7979B8DA16}", "{8F10EDF3-5404-407E-8FB3-6D7979B8DA1}",
          "{8F10EDF3-5404-407E-8FB3-6D7979B8DA166}", "{8F10EDF3-5404-407E-8FB3-6D7979B8DA16} ",
          " {8F10EDF3-5404-407E-8FB3-6D7979B8DA16}", "{8F10EDF35-404-407E-8FB3-6D7979B8DA16}",
          "{8F10EDF3-5404-407E-8FB36D7979B8DA16-}", "{8F10EDG3-5404-407E-8FB3-6D7979B8DA16}",
          "{8F10EDF3-5404-407E-8FB3-6D7979B8DA1 }", "(8F10EDF3-5404-407E-8FB3-6D7979B8DA16)",
          "{+F10EDF3-5404-407E-8FB3-6D7979B8DA16}",
          "{8F10EDF3\xC3\xA9"
          "404-407E-8FB3-6D7979B8DA16}",
          "QuarvoImagePaint.ImagePaint.1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(com::parseGuid(text).has_value());
        CLSID clsid = kSample;
        // The wrappers report a refusal differently: CO_E_CLASSSTRING for a class ID, E_INVALIDARG
        // for an interface ID.
        EXPECT_EQ(CLSIDFromString(com::utf8ToUtf16(text).c_str(), &clsid), CO_E_CLASSSTRING);
        IID iid{};
        EXPECT_EQ(IIDFromString(com::utf8ToUtf16(text).c_str(), &iid), E_INVALIDARG);
    }
}

TEST(Guid, NullTextIsGuidNull) {
    CLSID clsid = kSample;
    // Null text is not an error and yields GUID_NULL, while a null output pointer is an error.
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
    EXPECT_TRUE(clsid == GUID_NULL);
    EXPECT_EQ(CLSIDFromString(u"{8F10EDF3-5404-407E-8FB3-6D7979B8DA16}", nullptr), E_INVALIDARG);
}

TEST(Guid, FormatsUpperCaseBracedText) {
    EXPECT_EQ(com::guidToString(kSample), "{8F10EDF3-5404-407E-8FB3-6D7979B8DA16}");
    EXPECT_EQ(com::guidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(com::guidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");

    OLECHAR buffer[39];
    // The buffer needs 38 characters plus the terminator, and the return value counts the
    // terminator. One character short gives 0, as does a null buffer.
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{8F10EDF3-5404-407E-8FB3-6D7979B8DA16}");
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
    EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
}

TEST(Guid, ComparesAllFields) {
    GUID other = kSample;
    EXPECT_TRUE(IsEqualGUID(kSample, other));
    // Flipping one bit of the last byte must break equality.
    other.Data4[7] ^= 1;
    EXPECT_FALSE(IsEqualGUID(kSample, other));
    EXPECT_FALSE(IsEqualGUID(IID_IUnknown, IID_IDispatch));
}

}  // namespace
