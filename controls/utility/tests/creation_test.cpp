// Creating images: filled, copied and unpacked from raw pixel buffers.
#include "utility_dispatch.hpp"

namespace utility_testing {
namespace {

using CreateImage = UtilityControl;

// The colour is stored into every pixel exactly as its four little-endian bytes. For example,
// 0x11223344 becomes 0x44, 0x33, 0x22, 0x11 in each pixel. A value with the high byte 0x80 keeps
// 0x80 as its fourth byte instead of being mapped to another colour.
TEST_F(CreateImage, ColorBytesLieAsInMemoryWithoutTranslation) {
    struct Case {
        ULONG color;
        std::vector<uint8_t> pixel;
    };
    const Case cases[] = {
        {0x0000FF, {0xFF, 0x00, 0x00, 0x00}},    // plain red gives byte 0 = 255
        {0x80000005, {0x05, 0x00, 0x00, 0x80}},  // a system colour is not translated
        {0x11223344, {0x44, 0x33, 0x22, 0x11}},
    };
    for (const Case& c : cases) {
        SAFEARRAY* image = nullptr;
        VARIANT_BOOL success = 0;
        // The first two arguments are width 3 and height 2, so the image holds 6 pixels of 4 bytes
        // each.
        ASSERT_EQ(call(DISPID_CreateImage,
                       {i4(3), i4(2), ui4(c.color), arrayRef(&image), boolRef(&success)}),
                  S_OK);
        ASSERT_EQ(success, VARIANT_TRUE);
        ASSERT_NE(image, nullptr);
        // The extents run bytes per pixel, then width, then height.
        EXPECT_EQ(extentsOf(image), (std::vector<uint64_t>{4, 3, 2}));
        EXPECT_EQ(image->rgsabound[0].lLbound, 0);
        std::vector<uint8_t> expected;
        // The expected image is the same four bytes repeated for all 3 x 2 = 6 pixels.
        for (int k = 0; k < 6; ++k) {
            expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
        }
        EXPECT_EQ(bytesOf(image), expected) << std::hex << c.color;
        SafeArrayDestroy(image);
    }
}

// Byte 0 of a pixel is read back as blue. So 0x0000FF, which puts 255 in byte 0, reads as colour
// 0xFF0000, with blue 255 and red 0.
TEST_F(CreateImage, RedColorReadsBackAsBlue) {
    SAFEARRAY* image = nullptr;
    VARIANT_BOOL success = 0;
    call(DISPID_CreateImage, {i4(2), i4(2), i4(0x0000FF), arrayRef(&image), boolRef(&success)});
    EXPECT_EQ(pixelColor(image, 1, 1), 0xFF0000u);
    EXPECT_EQ(pixelResult(DISPID_GetPixelBlue, image, 0, 0), 255);
    EXPECT_EQ(pixelResult(DISPID_GetPixelRed, image, 0, 0), 0);
    SafeArrayDestroy(image);
}

// Widths and heights from 1 to 31999 are accepted. A value of 32000, zero, a negative value or
// either int32 limit fails before anything is allocated, so the slot keeps the caller's old array.
TEST_F(CreateImage, SizesOutsideTheRangeLeaveTheSlotAlone) {
    struct Case {
        LONG width;
        LONG height;
        bool accepted;
    };
    const Case cases[] = {
        {31999, 1, true},  {1, 31999, true},      {1, 1, true},
        {32000, 1, false}, {1, 32000, false},     {0, 5, false},
        {5, -1, false},    {INT32_MIN, 2, false}, {INT32_MAX, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        SAFEARRAY* before = makeImage(2, 2);
        SAFEARRAY* image = before;
        // The flag starts at 7, so the checks only pass if the call writes VARIANT_TRUE or
        // VARIANT_FALSE on both paths.
        VARIANT_BOOL success = 7;
        call(DISPID_CreateImage,
             {i4(c.width), i4(c.height), ui4(0), arrayRef(&image), boolRef(&success)});
        EXPECT_EQ(success, c.accepted ? VARIANT_TRUE : VARIANT_FALSE) << c.width << "x" << c.height;
        if (c.accepted) {
            EXPECT_EQ(extentsOf(image),
                      (std::vector<uint64_t>{4, uint64_t(c.width), uint64_t(c.height)}));
        } else {
            EXPECT_EQ(image, before);
        }
        SafeArrayDestroy(image);
    }
}

// A 1 x 1 image is created and success is reported. The validity check still rejects it, and
// GetWidth reads 0 from it.
TEST_F(CreateImage, OneByOneIsMadeButIsNoValidImage) {
    SAFEARRAY* image = nullptr;
    VARIANT_BOOL success = 0;
    call(DISPID_CreateImage, {i4(1), i4(1), ui4(0xFFFFFF), arrayRef(&image), boolRef(&success)});
    EXPECT_EQ(success, VARIANT_TRUE);
    EXPECT_EQ(booleanResult(DISPID_IsImageValid, image), VARIANT_FALSE);
    EXPECT_EQ(longResult(DISPID_GetWidth, image), 0);
    SafeArrayDestroy(image);
}

using CreateCopy = UtilityControl;

TEST_F(CreateCopy, CopiesEveryByteIntoANewArray) {
    // Each byte gets i * 7 + 1, which for 24 bytes stays below 256 and makes every byte distinct,
    // so a byte copied to the wrong place shows up.
    std::vector<uint8_t> bytes(4 * 3 * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    SAFEARRAY* image = makeImage(3, 2, bytes);
    SAFEARRAY* copy = makeImage(5, 5);  // released and replaced
    VARIANT_BOOL success = 0;
    ASSERT_EQ(call(DISPID_CreateCopy, {arrayRef(&image), arrayRef(&copy), boolRef(&success)}),
              S_OK);
    EXPECT_EQ(success, VARIANT_TRUE);
    // The copy must be a new array, not the source pointer handed back.
    ASSERT_NE(copy, image);
    EXPECT_EQ(extentsOf(copy), (std::vector<uint64_t>{4, 3, 2}));
    EXPECT_EQ(bytesOf(copy), bytes);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(image);
}

TEST_F(CreateCopy, InvalidImageLeavesTheCopySlotAlone) {
    // A 1 x 4 image is rejected as invalid, so the copy slot keeps its 2 x 2 array and the flag is
    // overwritten from 7 to false.
    SAFEARRAY* image = makeImage(1, 4);
    SAFEARRAY* copy = makeImage(2, 2);
    SAFEARRAY* before = copy;
    VARIANT_BOOL success = 7;
    call(DISPID_CreateCopy, {arrayRef(&image), arrayRef(&copy), boolRef(&success)});
    EXPECT_EQ(success, VARIANT_FALSE);
    EXPECT_EQ(copy, before);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(image);
}

// The image and the copy in one variable: the image is read before the slot is released.
TEST_F(CreateCopy, SharedVariableStillCopiesTheImage) {
    // 16 distinct bytes fill 2 x 2 pixels of 4 bytes each.
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SAFEARRAY* image = makeImage(2, 2, bytes);
    VARIANT_BOOL success = 0;
    // The same variable is passed as both the source and the destination.
    call(DISPID_CreateCopy, {arrayRef(&image), arrayRef(&image), boolRef(&success)});
    EXPECT_EQ(success, VARIANT_TRUE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bytesOf(image), bytes);
    SafeArrayDestroy(image);
}

class CreateImageEx : public UtilityControl {
  protected:
    // success starts at 7 so that a call which never writes it is detected. image stays null until
    // the call fills the slot.
    struct Result {
        VARIANT_BOOL success = 7;
        SAFEARRAY* image = nullptr;
    };
    // The source pointer is passed through the local copy data, so if the call replaced it, the
    // caller's own pointer would be unaffected and still destroyed by the caller.
    Result unpack(LONG width, LONG height, LONG type, SAFEARRAY* data) {
        Result result;
        EXPECT_EQ(call(DISPID_CreateImageEx, {i4(width), i4(height), i4(type), arrayRef(&data),
                                              arrayRef(&result.image), boolRef(&result.success)}),
                  S_OK);
        return result;
    }
    static SAFEARRAY* bytes(const std::vector<uint8_t>& values) {
        // The result is a zero-based one-dimensional byte array whose data is filled directly
        // through pvData.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(values.size()));
        std::copy(values.begin(), values.end(), static_cast<uint8_t*>(array->pvData));
        return array;
    }
};

// One source pixel of each format, with the image bytes (blue, green, red, fourth) worked out
// by hand from the format's bit layout.
TEST_F(CreateImageEx, EachFormatUnpacksOnePixel) {
    struct Case {
        LONG type;
        std::vector<uint8_t> source;
        std::vector<uint8_t> pixel;
    };
    // For example, type 565 with word 0xF800 puts its top five bits, 31, times 8 = 248 into byte
    // 0, and 0x07E0 puts its middle six bits, 63, times 4 = 252 into byte 1. Type 844 with 0xABCD
    // gives 0xA * 16 = 160, 0xB * 16 = 176 and the low byte 0xCD = 205. Every format except 8888
    // sets the fourth byte to 255.
    const Case cases[] = {
        {8, {77}, {77, 77, 77, 255}},
        {448, {0x21, 0xF3}, {48, 32, 16, 255}},   // w 0xF321: bits 12-15 do not count
        {484, {0xC3, 0xA5}, {160, 92, 48, 255}},  // w 0xA5C3
        {555, {0xFF, 0x7F}, {248, 248, 248, 255}},
        {555, {0x01, 0x80}, {0, 0, 8, 255}},  // bit 15 does not count
        {556, {0xFF, 0xFF}, {252, 248, 248, 255}},
        {565, {0x00, 0xF8}, {248, 0, 0, 255}},  // w 0xF800: blue 248
        {565, {0xE0, 0x07}, {0, 252, 0, 255}},
        {655, {0x3F, 0x00}, {0, 0, 252, 255}},
        {655, {0xC0, 0xFF}, {248, 248, 0, 255}},
        {844, {0xCD, 0xAB}, {160, 176, 205, 255}},  // w 0xABCD
        {-555, {0x41, 0x10}, {64, 64, 128, 255}},   // bits 0, 6, 12: 16, 8 and 8 (bit 12)
        {-555, {0x00, 0x08}, {32, 0, 0, 255}},      // bit 11 weighs 4 in blue
        {-555, {0x10, 0x84}, {128, 0, 8, 255}},     // bits 4, 10 and 15 (ignored)
        {888, {10, 20, 30}, {10, 20, 30, 255}},
        {8888, {1, 2, 3, 4}, {1, 2, 3, 4}},  // the fourth byte is copied
    };
    for (const Case& c : cases) {
        SAFEARRAY* data = bytes(c.source);
        const Result result = unpack(1, 1, c.type, data);
        EXPECT_EQ(result.success, VARIANT_TRUE) << c.type;
        ASSERT_NE(result.image, nullptr);
        EXPECT_EQ(bytesOf(result.image), c.pixel) << c.type;
        SafeArrayDestroy(result.image);
        SafeArrayDestroy(data);
    }
}

TEST_F(CreateImageEx, SourcePixelsRunInTheImageRowOrder) {
    // Six one-byte pixels fill the 3 x 2 image, and the seventh byte is unused.
    SAFEARRAY* data = bytes({1, 2, 3, 4, 5, 6, 99});  // one spare byte is fine
    const Result result = unpack(3, 2, 8, data);
    EXPECT_EQ(result.success, VARIANT_TRUE);
    const std::vector<uint8_t> image = bytesOf(result.image);
    for (int k = 0; k < 6; ++k) {
        // In the 8-bit format, source byte k becomes byte 0 of pixel k, so pixels follow the
        // source in row order.
        EXPECT_EQ(image[4 * k], k + 1);
    }
    // Pixel x = 2, y = 1 is the sixth pixel. A grey pixel gives the same value to every colour, so
    // red reads 6 as well.
    EXPECT_EQ(pixelResult(DISPID_GetPixelRed, result.image, 2, 1), 6);
    SafeArrayDestroy(result.image);
    SafeArrayDestroy(data);
}

TEST_F(CreateImageEx, AnyElementTypeIsReadAsBytes) {
    SAFEARRAY* data = SafeArrayCreateVector(VT_I4, 0, 1);
    *static_cast<int32_t*>(data->pvData) = 0xF800;  // little-endian: 0x00, 0xF8, ...
    // Two 565 pixels need 4 bytes, which one int32 supplies exactly. The bytes 0x00, 0xF8 give
    // blue 248, and the zero word that follows gives black.
    const Result result = unpack(2, 1, 565, data);
    EXPECT_EQ(result.success, VARIANT_TRUE);
    EXPECT_EQ(bytesOf(result.image), (std::vector<uint8_t>{248, 0, 0, 255, 0, 0, 0, 255}));
    SafeArrayDestroy(result.image);
    SafeArrayDestroy(data);
}

// An unknown type or a source one byte too short fails only after the image is allocated. For
// example, 3 x 2 pixels in 565 need 12 bytes, and 11 are given. The slot then holds an image of
// the right extents with all 24 bytes zero, including the fourth bytes.
TEST_F(CreateImageEx, LateFailuresLeaveAZeroFilledImage) {
    struct Case {
        const char* what;
        LONG type;
        size_t dataBytes;
    };
    const Case cases[] = {
        {"unknown type 16", 16, 64},
        {"unknown type 0", 0, 64},
        {"one byte short", 565, 2 * 3 * 2 - 1},
        {"888 one byte short", 888, 3 * 3 * 2 - 1},
    };
    for (const Case& c : cases) {
        // The source is filled with 0xAB so that any byte copied before the failure would show as
        // nonzero.
        SAFEARRAY* data = bytes(std::vector<uint8_t>(c.dataBytes, 0xAB));
        const Result result = unpack(3, 2, c.type, data);
        EXPECT_EQ(result.success, VARIANT_FALSE) << c.what;
        ASSERT_NE(result.image, nullptr) << c.what;
        EXPECT_EQ(extentsOf(result.image), (std::vector<uint64_t>{4, 3, 2}));
        EXPECT_EQ(bytesOf(result.image), std::vector<uint8_t>(24, 0)) << c.what;
        SafeArrayDestroy(result.image);
        SafeArrayDestroy(data);
    }
}

TEST_F(CreateImageEx, EarlyFailuresLeaveTheSlotAlone) {
    SAFEARRAY* data = bytes(std::vector<uint8_t>(16, 1));
    SAFEARRAY* noData = nullptr;
    // Only a descriptor is allocated here, with no data behind it. The element count of 16 makes
    // the source look large enough for 2 x 2 one-byte pixels.
    SafeArrayAllocDescriptorEx(VT_UI1, 1, &noData);
    noData->rgsabound[0].cElements = 16;
    struct Case {
        const char* what;
        LONG width;
        LONG height;
        SAFEARRAY* source;
    };
    const Case cases[] = {
        {"width 32000", 32000, 1, data}, {"height 0", 2, 0, data},  {"negative width", -2, 2, data},
        {"no array", 2, 2, nullptr},     {"no data", 2, 2, noData},
    };
    for (const Case& c : cases) {
        SAFEARRAY* before = makeImage(2, 2);
        SAFEARRAY* image = before;
        // Only the local copy is passed, so c.source cannot be altered by the call.
        SAFEARRAY* source = c.source;
        VARIANT_BOOL success = 7;
        call(DISPID_CreateImageEx, {i4(c.width), i4(c.height), i4(8), arrayRef(&source),
                                    arrayRef(&image), boolRef(&success)});
        EXPECT_EQ(success, VARIANT_FALSE) << c.what;
        EXPECT_EQ(image, before) << c.what;
        SafeArrayDestroy(image);
    }
    // Because only a descriptor was allocated, it is freed with SafeArrayDestroyDescriptor instead
    // of SafeArrayDestroy.
    SafeArrayDestroyDescriptor(noData);
    SafeArrayDestroy(data);
}

// Data and Image in one variable: the source is unpacked before the slot is released.
TEST_F(CreateImageEx, SharedVariableUnpacksTheSource) {
    // The four bytes are the 2 x 2 pixels of the 8-bit format.
    SAFEARRAY* shared = bytes({10, 20, 30, 40});
    VARIANT_BOOL success = 0;
    call(DISPID_CreateImageEx,
         {i4(2), i4(2), i4(8), arrayRef(&shared), arrayRef(&shared), boolRef(&success)});
    EXPECT_EQ(success, VARIANT_TRUE);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(extentsOf(shared), (std::vector<uint64_t>{4, 2, 2}));
    // Pixel (1, 1) is the last source byte, 40.
    EXPECT_EQ(pixelResult(DISPID_GetPixelGreen, shared, 1, 1), 40);
    SafeArrayDestroy(shared);
}

}  // namespace
}  // namespace utility_testing
