// Reading images: sizes, validity, single pixels, colour tests and histograms.
#include "utility_dispatch.hpp"

namespace utility_testing {
namespace {

using Measures = UtilityControl;

// Arrays that are no image, each owned by the caller (null entries are a null array).
std::vector<std::pair<const char*, SAFEARRAY*>> invalidArrays() {
    // SafeArrayAllocDescriptorEx gives a three-dimensional descriptor with no data buffer, so the
    // extents set below describe a 3 × 3 image of 4 channels whose pvData stays null.
    SAFEARRAY* noData = nullptr;
    SafeArrayAllocDescriptorEx(VT_UI1, 3, &noData);
    for (UINT i = 0; i < 3; ++i) {
        // rgsabound is indexed from the last dimension, so index 2 is the channel count (4) and
        // indexes 0 and 1 are height and width (3 each), the same order extentsOf reads back.
        noData->rgsabound[i].cElements = i == 2 ? 4 : 3;
    }
    // Apart from null, each entry differs from a valid image in one way: the dimension count, 3
    // channels, a width or height of 1 or 0, a 16-bit or signed element type, or a missing data
    // buffer.
    return {
        {"null", nullptr},
        {"two dimensions", makeArray(VT_UI1, {{4, 0}, {4, 0}})},
        {"four dimensions", makeArray(VT_UI1, {{4, 0}, {2, 0}, {2, 0}, {1, 0}})},
        {"three channels", makeArray(VT_UI1, {{3, 0}, {4, 0}, {4, 0}})},
        {"width 1", makeArray(VT_UI1, {{4, 0}, {1, 0}, {4, 0}})},
        {"height 1", makeArray(VT_UI1, {{4, 0}, {4, 0}, {1, 0}})},
        {"empty", makeArray(VT_UI1, {{4, 0}, {0, 0}, {0, 0}})},
        {"16-bit elements", makeArray(VT_I2, {{4, 0}, {2, 0}, {2, 0}})},
        {"signed bytes", makeArray(VT_I1, {{4, 0}, {2, 0}, {2, 0}})},
        {"no data", noData},
    };
}

// A descriptor with no data buffer is released with SafeArrayDestroyDescriptor, any other array
// with SafeArrayDestroy, and null is skipped.
void destroy(SAFEARRAY* array) {
    if (array != nullptr && array->pvData == nullptr) {
        SafeArrayDestroyDescriptor(array);
    } else if (array != nullptr) {
        SafeArrayDestroy(array);
    }
}

// Every reader must answer a non-image with S_OK and a neutral result: false, zero or an unchanged
// output. The colour tests are the exception: IsImageColored answers true, while grayscale and
// black-and-white answer false.
TEST_F(Measures, InvalidArraysAreNoImageToEveryReader) {
    for (auto [what, array] : invalidArrays()) {
        EXPECT_EQ(booleanResult(DISPID_IsImageValid, array), VARIANT_FALSE) << what;
        EXPECT_EQ(booleanResult(DISPID_IsImageColored, array), VARIANT_TRUE) << what;
        EXPECT_EQ(booleanResult(DISPID_IsImageGrayscale, array), VARIANT_FALSE) << what;
        EXPECT_EQ(booleanResult(DISPID_IsImageBlackWhite, array), VARIANT_FALSE) << what;
        EXPECT_EQ(longResult(DISPID_GetWidth, array), 0) << what;
        EXPECT_EQ(longResult(DISPID_GetHeight, array), 0) << what;
        EXPECT_EQ(pixelColor(array, 0, 0), 0u) << what;
        // Steps through every identifier from GetPixelRed to GetPixelBrightness inclusive, and
        // each must read 0.
        for (DISPID id = DISPID_GetPixelRed; id <= DISPID_GetPixelBrightness; ++id) {
            EXPECT_EQ(pixelResult(id, array, 0, 0), 0) << what << " member " << id;
        }
        for (DISPID id = DISPID_GetHistogramRed; id <= DISPID_GetHistogramBrightness; ++id) {
            // A fresh three-element output for each member, so a failing call can be seen to leave
            // the caller's array alone.
            SAFEARRAY* histogram = makeArray(VT_I4, {{3, 0}});
            SAFEARRAY* before = histogram;
            // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so the check below proves the control
            // wrote Success.
            VARIANT_BOOL success = 7;
            call(id, {arrayRef(&array), arrayRef(&histogram, VT_I4), boolRef(&success)});
            EXPECT_EQ(success, VARIANT_FALSE) << what;
            // On failure the output array is neither released nor replaced: the pointer is still
            // the one passed in, and the test still destroys it.
            EXPECT_EQ(histogram, before) << what;
            SafeArrayDestroy(histogram);
        }
        destroy(array);
    }
}

// A descriptor claiming more pixels than any array may hold (here over a small buffer) is no
// image: nothing reads past what the caller has.
TEST_F(Measures, ExtentsBeyondTheSizeCapAreNoImage) {
    // The only memory behind the descriptor is these 64 bytes.
    uint8_t small[64] = {};
    // 65536 × 65537 = 4,295,032,832 pixels, which is 2^32 + 65536, so a pixel count kept in 32
    // bits would wrap to 65536. The first pair is the largest extents a ULONG can hold.
    const std::pair<ULONG, ULONG> sizes[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0x10000u, 0x10001u}};
    for (auto [width, height] : sizes) {
        SAFEARRAY* array = nullptr;
        ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_UI1, 3, &array), S_OK);
        // Index 0 holds the height and index 1 the width, the reverse of the order makeArray
        // takes.
        array->rgsabound[0].cElements = height;
        array->rgsabound[1].cElements = width;
        array->rgsabound[2].cElements = 4;
        array->pvData = small;
        EXPECT_EQ(booleanResult(DISPID_IsImageValid, array), VARIANT_FALSE) << width;
        EXPECT_EQ(longResult(DISPID_GetWidth, array), 0) << width;
        // (1000, 1000) lies inside the claimed extents but far past the 64 bytes, so the reader
        // must return 0 rather than read there.
        EXPECT_EQ(pixelResult(DISPID_GetPixelRed, array, 1000, 1000), 0) << width;
        // Detached before the descriptor is destroyed, so nothing is left referring to the stack
        // buffer.
        array->pvData = nullptr;
        SafeArrayDestroyDescriptor(array);
    }
}

TEST_F(Measures, SizesComeFromTheExtentsWhateverTheLowerBounds) {
    // Lower bounds of -3, 10 and -100 must not shift anything: width and height are the element
    // counts 5 and 7, and pixel coordinates stay zero-based.
    SAFEARRAY* image = makeArray(VT_UI1, {{4, -3}, {5, 10}, {7, -100}});
    EXPECT_EQ(booleanResult(DISPID_IsImageValid, image), VARIANT_TRUE);
    EXPECT_EQ(longResult(DISPID_GetWidth, image), 5);
    EXPECT_EQ(longResult(DISPID_GetHeight, image), 7);
    static_cast<uint8_t*>(image->pvData)[0] = 9;  // pixel (0, 0) is the start of the data
    EXPECT_EQ(pixelResult(DISPID_GetPixelBlue, image, 0, 0), 9);
    SafeArrayDestroy(image);
}

// A 2 x 2 image: (0,0) B10 G20 R30; (1,0) B254 G255 R255; (0,1) B0 G0 R255; (1,1) B0 G0 R3.
SAFEARRAY* sampleImage() {
    // Four bytes per pixel in blue, green, red order, plus a fourth byte (1 to 4 here) that no
    // expected value below contains. Pixels run with x fastest, so the 16 bytes are (0,0), (1,0),
    // (0,1), (1,1).
    return makeImage(2, 2, {10, 20, 30, 1, 254, 255, 255, 2, 0, 0, 255, 3, 0, 0, 3, 4});
}

// GetPixel puts red in the low byte and blue in bits 16 to 23, so B10 G20 R30 gives 0x0A141E.
// Lightness is (max + min) >> 1, intensity is 0.30 R + 0.59 G + 0.11 B truncated, and brightness
// is the largest channel.
TEST_F(Measures, PixelReadersReturnTheBytesAndMeasures) {
    SAFEARRAY* image = sampleImage();
    struct Case {
        LONG x, y;
        ULONG color;
        LONG red, green, blue, lightness, intensity, brightness;
    };
    const Case cases[] = {
        // intensity 10 * 0.11 + 20 * 0.59 + 30 * 0.30 = 21.9, truncated
        {0, 0, 0x0A141E, 30, 20, 10, 20, 21, 30},
        // 254 * 0.11 + 255 * 0.59 + 255 * 0.30 = 254.89: truncated, not rounded
        {1, 0, 0xFEFFFF, 255, 255, 254, 254, 254, 255},
        // (255 + 0) >> 1 = 127; 255 * 0.30 = 76.5
        {0, 1, 0x0000FF, 255, 0, 0, 127, 76, 255},
        // 3 * 0.30 = 0.8999... in double precision
        {1, 1, 0x000003, 3, 0, 0, 1, 0, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelColor(image, c.x, c.y), c.color) << c.x << "," << c.y;
        EXPECT_EQ(pixelResult(DISPID_GetPixelRed, image, c.x, c.y), c.red);
        EXPECT_EQ(pixelResult(DISPID_GetPixelGreen, image, c.x, c.y), c.green);
        EXPECT_EQ(pixelResult(DISPID_GetPixelBlue, image, c.x, c.y), c.blue);
        EXPECT_EQ(pixelResult(DISPID_GetPixelLightness, image, c.x, c.y), c.lightness);
        EXPECT_EQ(pixelResult(DISPID_GetPixelIntensity, image, c.x, c.y), c.intensity);
        EXPECT_EQ(pixelResult(DISPID_GetPixelBrightness, image, c.x, c.y), c.brightness);
    }
    SafeArrayDestroy(image);
}

// An all-255 pixel must give intensity 255 even though the weighted sum is a double that is
// truncated; a sum a hair under 255 would read 254.
TEST_F(Measures, WhiteHasIntensity255) {
    SAFEARRAY* image = makeImage(2, 2, std::vector<uint8_t>(16, 255));
    EXPECT_EQ(pixelResult(DISPID_GetPixelIntensity, image, 1, 1), 255);
    SafeArrayDestroy(image);
}

TEST_F(Measures, CoordinatesOutsideTheImageReadZero) {
    // Every byte is 200, so a zero result can only come from the coordinate check, not from the
    // data.
    SAFEARRAY* image = makeImage(2, 2, std::vector<uint8_t>(16, 200));
    const std::pair<LONG, LONG> outside[] = {
        {2, 0}, {0, 2}, {-1, 0}, {0, -1}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 1}};
    for (auto [x, y] : outside) {
        EXPECT_EQ(pixelColor(image, x, y), 0u) << x << "," << y;
        for (DISPID id = DISPID_GetPixelRed; id <= DISPID_GetPixelBrightness; ++id) {
            EXPECT_EQ(pixelResult(id, image, x, y), 0) << x << "," << y;
        }
    }
    SafeArrayDestroy(image);
}

// A pixel is coloured when its first three bytes differ. Grayscale needs all three bytes equal in
// every pixel, and black-and-white further needs each pixel to be 0,0,0 or 255,255,255, whatever
// its fourth byte.
TEST_F(Measures, ColourTestsLookAtTheFirstThreeBytesOnly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool colored, grayscale, blackWhite;
    };
    const Case cases[] = {
        {"black and white, any fourth byte",
         {0, 0, 0, 17, 255, 255, 255, 0, 255, 255, 255, 99, 0, 0, 0, 255},
         false,
         true,
         true},
        {"grey", {0, 0, 0, 0, 1, 1, 1, 0, 128, 128, 128, 0, 255, 255, 255, 0}, false, true, false},
        {"one coloured pixel",
         {9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 8, 0, 9, 9, 9, 0},
         true,
         false,
         false},
        {"black with a coloured fourth byte only",
         {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SAFEARRAY* image = makeImage(2, 2, c.bytes);
        // VARIANT_TRUE is -1, so each expected bool maps to -1 or 0.
        EXPECT_EQ(booleanResult(DISPID_IsImageColored, image), c.colored ? -1 : 0) << c.what;
        EXPECT_EQ(booleanResult(DISPID_IsImageGrayscale, image), c.grayscale ? -1 : 0) << c.what;
        EXPECT_EQ(booleanResult(DISPID_IsImageBlackWhite, image), c.blackWhite ? -1 : 0) << c.what;
        SafeArrayDestroy(image);
    }
}

// Fixture for the histogram members: the output argument arrives as a seven-element array that the
// control must release and replace with the counts.
class Histograms : public UtilityControl {
  protected:
    std::vector<int32_t> histogram(DISPID id, SAFEARRAY* image) {
        SAFEARRAY* result = makeArray(VT_I4, {{7, 0}});  // released and replaced
        // Starts false, so only the control's own write can make the check below pass.
        VARIANT_BOOL success = 0;
        EXPECT_EQ(call(id, {arrayRef(&image), arrayRef(&result, VT_I4), boolRef(&success)}), S_OK);
        EXPECT_EQ(success, VARIANT_TRUE);
        // A null result yields an empty vector, which fails any comparison with bins().
        if (result == nullptr) {
            return {};
        }
        // The replacement must be a one-dimensional VT_I4 array starting at index 0, so countsOf
        // can read its counts straight from pvData.
        VARTYPE type = VT_EMPTY;
        SafeArrayGetVartype(result, &type);
        EXPECT_EQ(type, VT_I4);
        EXPECT_EQ(result->cDims, 1);
        EXPECT_EQ(result->rgsabound[0].lLbound, 0);
        std::vector<int32_t> counts = countsOf(result);
        SafeArrayDestroy(result);
        return counts;
    }
};

// Bins of a histogram with the given non-zero counts.
std::vector<int32_t> bins(std::initializer_list<std::pair<int, int32_t>> counts) {
    // One bin per byte value; += lets a value listed twice add up.
    std::vector<int32_t> result(256, 0);
    for (auto [value, count] : counts) {
        result[static_cast<size_t>(value)] += count;
    }
    return result;
}

TEST_F(Histograms, CountEachMeasureOverAllPixels) {
    SAFEARRAY* image = sampleImage();
    // Bins follow sampleImage: red reads 30, 255, 255 and 3. Brightness equals red here because
    // red is the largest channel of every pixel; lightness and intensity reuse the values traced
    // in PixelReadersReturnTheBytesAndMeasures.
    EXPECT_EQ(histogram(DISPID_GetHistogramRed, image), bins({{30, 1}, {255, 2}, {3, 1}}));
    EXPECT_EQ(histogram(DISPID_GetHistogramGreen, image), bins({{20, 1}, {255, 1}, {0, 2}}));
    EXPECT_EQ(histogram(DISPID_GetHistogramBlue, image), bins({{10, 1}, {254, 1}, {0, 2}}));
    EXPECT_EQ(histogram(DISPID_GetHistogramLightness, image),
              bins({{20, 1}, {254, 1}, {127, 1}, {1, 1}}));
    EXPECT_EQ(histogram(DISPID_GetHistogramIntensity, image),
              bins({{21, 1}, {254, 1}, {76, 1}, {0, 1}}));
    EXPECT_EQ(histogram(DISPID_GetHistogramBrightness, image), bins({{30, 1}, {255, 2}, {3, 1}}));
    SafeArrayDestroy(image);
}

TEST_F(Histograms, CountsAddUpToThePixelCount) {
    // 37 × 23 = 851 pixels of scrambled bytes (i × 131 xor i >> 3, kept to the low byte), so the
    // counts spread over many bins.
    std::vector<uint8_t> bytes(4 * 37 * 23);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3));
    }
    SAFEARRAY* image = makeImage(37, 23, bytes);
    for (DISPID id = DISPID_GetHistogramRed; id <= DISPID_GetHistogramBrightness; ++id) {
        const std::vector<int32_t> counts = histogram(id, image);
        ASSERT_EQ(counts.size(), 256u);
        // Summed in 64 bits, each histogram must account for all 851 pixels exactly once.
        int64_t total = 0;
        for (int32_t count : counts) {
            total += count;
        }
        EXPECT_EQ(total, 37 * 23) << id;
    }
    SafeArrayDestroy(image);
}

// The image and the histogram in one variable: the counts come from the image.
TEST_F(Histograms, SharedVariableCountsTheImage) {
    // One variable serves as both image and output. The control must read the image before it
    // releases and replaces the output; afterwards shared holds the 256 counts and is destroyed as
    // such.
    SAFEARRAY* shared = sampleImage();
    VARIANT_BOOL success = 0;
    call(DISPID_GetHistogramBrightness, {arrayRef(&shared), arrayRef(&shared), boolRef(&success)});
    EXPECT_EQ(success, VARIANT_TRUE);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(countsOf(shared), bins({{30, 1}, {255, 2}, {3, 1}}));
    SafeArrayDestroy(shared);
}

}  // namespace
}  // namespace utility_testing

namespace utility_testing {
namespace {

// The dual interface answers in its table order and its names resolve to their identifiers.
TEST_F(Measures, DualInterfaceAndNamesMatchTheTable) {
    // The same control reached through its dual interface: members called by vtable slot must act
    // like their dispatch counterparts.
    IImageUtility* utility = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IImageUtility, reinterpret_cast<void**>(&utility)), S_OK);
    SAFEARRAY* image = makeImage(3, 2);
    LONG width = 0;
    VARIANT_BOOL success = 0;
    EXPECT_EQ(utility->GetWidth(&image, &width), S_OK);
    EXPECT_EQ(width, 3);
    // Flips the 3 × 2 image on both axes; only the HRESULT and Success are checked.
    EXPECT_EQ(utility->TransformFlip(&image, VARIANT_TRUE, VARIANT_TRUE, &success), S_OK);
    EXPECT_EQ(success, VARIANT_TRUE);
    utility->Release();
    SafeArrayDestroy(image);

    // Lookup ignores case, so "getheight" must resolve to the same identifier as its table name.
    const std::pair<const char16_t*, DISPID> names[] = {{u"CreateImageEx", 0x3},
                                                        {u"getheight", 0xb},
                                                        {u"GetHistogramBrightness", 0x23},
                                                        {u"SetToDesktop", 0x28},
                                                        {u"TransformFlip", 0x32}};
    for (auto [name, id] : names) {
        LPOLESTR list[] = {const_cast<LPOLESTR>(name)};
        DISPID found = 0;
        EXPECT_EQ(control->GetIDsOfNames(IID_NULL, list, 1, 0, &found), S_OK);
        EXPECT_EQ(found, id);
    }
}

}  // namespace
}  // namespace utility_testing
