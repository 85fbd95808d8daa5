// The transform control as the program and the convert control reach it: created through
// the library's class object and called through IDispatch by dispatch identifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "colour.hpp"
#include "convolution.hpp"
#include "dispatch_call.hpp"
#include "exchange.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "server_library.hpp"

namespace {

using namespace testing_support;

enum : DISPID {
    kSetImage = 0x1,
    kGetImage = 0x2,
    kSetMask = 0x3,
    kGetMask = 0x4,
    kBrightness = 0x8,
    kContrast = 0x9,
    kHue = 0xb,
    kLightness = 0xc,
    kSaturation = 0xd,
    kBalanceHLS = 0xe,
    kRed = 0xf,
    kGreen = 0x10,
    kBlue = 0x11,
    kInvert = 0x15,
    kFilterBlur = 0x70,
    kRotate = 0x12e,
    kResize = 0x12f,
    kGetSample = 0x134,
    kIsMaskValid = 0x191,
};

SAFEARRAY* byteArray(LONG channels, LONG width, LONG height, LONG lowerBound = 0) {
    const SAFEARRAYBOUND bounds[3] = {{static_cast<ULONG>(channels), lowerBound},
                                      {static_cast<ULONG>(width), lowerBound},
                                      {static_cast<ULONG>(height), lowerBound}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    auto* data = static_cast<uint8_t*>(array->pvData);
    for (LONG i = 0; i < channels * width * height; ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    return array;
}

std::vector<uint8_t> bytesOf(SAFEARRAY* array) {
    const auto* data = static_cast<const uint8_t*>(array->pvData);
    size_t size = 1;
    for (USHORT d = 0; d < array->cDims; ++d) {
        size *= array->rgsabound[d].cElements;
    }
    return std::vector<uint8_t>(data, data + size);
}

class TransformControl : public ::testing::Test {
  protected:
    void SetUp() override {
        control = library.create<IDispatch>(quarvo::transform::CLSID_ImageTransform, IID_IDispatch);
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        if (control != nullptr) {
            control->Release();
        }
    }

    void setImage(SAFEARRAY* array) {
        ASSERT_EQ(callMethod(control, kSetImage, {arrayRef(&array)}), S_OK);
    }

    // GetImage or GetMask with Success as the call's result; the array lands in `out`.
    bool get(DISPID id, SAFEARRAY*& out) {
        VARIANT success;
        VariantInit(&success);
        EXPECT_EQ(callMethod(control, id, {arrayRef(&out)}, &success), S_OK);
        return success.boolVal == VARIANT_TRUE;
    }

    ServerLibrary library{"QuarvoImageTransform"};
    IDispatch* control = nullptr;
};

TEST_F(TransformControl, ImageRoundTripsAndRefusedArraysLeaveNoImage) {
    SAFEARRAY* image = byteArray(4, 3, 2);
    setImage(image);
    SAFEARRAY* out = nullptr;
    ASSERT_TRUE(get(kGetImage, out));
    EXPECT_EQ(bytesOf(out), bytesOf(image));
    SafeArrayDestroy(out);
    out = nullptr;

    struct Case {
        const char* what;
        SAFEARRAY* array;
        bool accepted;
    } cases[] = {
        {"three channels", byteArray(3, 4, 4), false},
        {"1 x 5 pixels", byteArray(4, 1, 5), false},
        {"lower bounds 1", byteArray(4, 2, 2, 1), true},
        {"two dimensions", SafeArrayCreateVector(VT_UI1, 0, 16), false},
    };
    for (const Case& c : cases) {
        setImage(image);
        setImage(c.array);
        EXPECT_EQ(get(kGetImage, out), c.accepted) << c.what;
        if (out != nullptr) {
            SafeArrayDestroy(out);
            out = nullptr;
        }
        SafeArrayDestroy(c.array);
    }
    SafeArrayDestroy(image);
}

// Runs of brightness, red, green, blue and HLS calls go over the pixels together when the
// image is next needed; the bytes must be those of the operations run one by one, with
// reads, a mask and a filter between the runs.
TEST_F(TransformControl, ColourCallsGiveTheBytesOfTheOperationsRunOneByOne) {
    constexpr LONG kWidth = 61;
    constexpr LONG kHeight = 47;
    SAFEARRAY* image = byteArray(4, kWidth, kHeight);
    auto* bytes = static_cast<uint8_t*>(image->pvData);
    for (size_t i = 0; i < size_t{kWidth} * kHeight * 4; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);  // thousands of colours
    }
    SAFEARRAY* mask = byteArray(1, kWidth, kHeight);
    auto* weights = static_cast<uint8_t*>(mask->pvData);
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) {
        weights[i] = i % 3 == 0 ? 0 : static_cast<uint8_t>(i);  // 1 to 255 count fully
    }
    namespace core = ::transform;
    core::TransformImage reference;
    core::setImage(reference, 4, kWidth, kHeight, bytes);
    struct Call {
        DISPID id;
        std::vector<VARIANT> args;
        std::function<void(core::TransformImage&)> run;
    };
    const std::vector<Call> calls = {
        {kBrightness, {i4(20)}, [](auto& i) { core::brightness(i, 20); }},
        {kSaturation, {r8(0.3)}, [](auto& i) { core::saturation(i, 0.3); }},
        {kHue, {r8(25.0)}, [](auto& i) { core::hue(i, 25.0); }},
        {kContrast, {r8(1.3)}, [](auto& i) { core::contrast(i, 1.3); }},
        {kRed, {i4(-40)}, [](auto& i) { core::red(i, -40); }},
        {kGreen, {i4(0)}, [](auto& i) { core::green(i, 0); }},
        {kSaturation, {r8(0.0)}, [](auto& i) { core::saturation(i, 0.0); }},
        {kHue, {r8(0.0)}, [](auto& i) { core::hue(i, 0.0); }},
        {kSetMask,
         {arrayRef(&mask)},
         [&](auto& i) { core::setMask(i, 1, kWidth, kHeight, weights); }},
        {kBalanceHLS,
         {r8(30.0), r8(-0.1), r8(0.2)},
         [](auto& i) { core::balanceHLS(i, 30.0, -0.1, 0.2); }},
        {kBlue, {i4(7)}, [](auto& i) { core::blue(i, 7); }},
        {kFilterBlur, {r8(0.0)}, [](auto& i) { core::filterBlur(i, 0.0); }},
        {kLightness, {r8(0.05)}, [](auto& i) { core::lightness(i, 0.05); }},
        {kHue, {r8(-10.0)}, [](auto& i) { core::hue(i, -10.0); }},
    };
    setImage(image);
    for (const Call& call : calls) {
        ASSERT_EQ(callMethod(control, call.id, call.args), S_OK) << call.id;
        call.run(reference);
    }
    SAFEARRAY* out = nullptr;
    ASSERT_TRUE(get(kGetImage, out));
    const std::vector<uint8_t> expected(reference.pixels.get(),
                                        reference.pixels.get() + reference.byteCount());
    EXPECT_EQ(bytesOf(out), expected);
    SafeArrayDestroy(out);
    SafeArrayDestroy(mask);
    SafeArrayDestroy(image);
}

// A caller's array of the image's own form takes the image in place; any other form is
// replaced by a new array with lower bounds 0.
TEST_F(TransformControl, OutArrayOfTheImageFormTakesTheImageInPlace) {
    SAFEARRAY* image = byteArray(4, 3, 2);
    setImage(image);
    struct Case {
        const char* what;
        SAFEARRAY* left;
        bool kept;
    } cases[] = {
        {"same form", byteArray(4, 3, 2), true},
        {"lower bounds 1", byteArray(4, 3, 2, 1), false},
        {"other size", byteArray(4, 2, 3), false},
    };
    for (Case& c : cases) {
        std::memset(c.left->pvData, 0xEE, 24);
        SAFEARRAY* out = c.left;
        ASSERT_TRUE(get(kGetImage, out)) << c.what;
        EXPECT_EQ(out == c.left, c.kept) << c.what;
        LONG lower = -1;
        SafeArrayGetLBound(out, 2, &lower);
        EXPECT_EQ(lower, 0) << c.what;
        EXPECT_EQ(bytesOf(out), bytesOf(image)) << c.what;
        SafeArrayDestroy(out);
    }
    SafeArrayDestroy(image);
}

TEST_F(TransformControl, OutArrayReplacesWhatTheCallerLeftThere) {
    SAFEARRAY* image = byteArray(4, 2, 2);
    setImage(image);
    SAFEARRAY* out = byteArray(4, 9, 9);  // released by the call, not leaked
    ASSERT_TRUE(get(kGetImage, out));
    EXPECT_EQ(out->rgsabound[0].cElements, 2u);
    SafeArrayDestroy(out);
    SafeArrayDestroy(image);
}

TEST_F(TransformControl, MaskOfAnotherSizeIsDroppedAndGetMaskGivesFullSelection) {
    SAFEARRAY* image = byteArray(4, 3, 2);
    setImage(image);
    SAFEARRAY* mask = byteArray(1, 2, 2);
    ASSERT_EQ(callMethod(control, kSetMask, {arrayRef(&mask)}), S_OK);
    VARIANT valid;
    VariantInit(&valid);
    ASSERT_EQ(callMethod(control, kIsMaskValid, {}, &valid), S_OK);
    EXPECT_EQ(valid.boolVal, VARIANT_FALSE);
    SAFEARRAY* out = nullptr;
    ASSERT_TRUE(get(kGetMask, out));
    EXPECT_EQ(bytesOf(out), std::vector<uint8_t>(6, 255));
    SafeArrayDestroy(out);
    SafeArrayDestroy(mask);
    SafeArrayDestroy(image);
}

TEST_F(TransformControl, SampleOutsideTheImageIsZero) {
    // 4 x 4 image; the sample (-2, -2) to (2, 2) sees the picture's top-left 2 x 2 pixels in
    // its bottom-right quarter.
    SAFEARRAY* image = byteArray(4, 4, 4);
    setImage(image);
    VARIANT sample;
    VariantInit(&sample);
    ASSERT_EQ(callMethod(control, kGetSample, {i4(-2), i4(-2), i4(2), i4(2)}, &sample), S_OK);
    ASSERT_EQ(sample.vt, VT_ARRAY | VT_UI1);
    const std::vector<uint8_t> bytes = bytesOf(sample.parray);
    const std::vector<uint8_t> source = bytesOf(image);
    for (int row = 0; row < 4; ++row) {  // buffer rows, 0 at the bottom
        for (int col = 0; col < 4; ++col) {
            for (int k = 0; k < 4; ++k) {
                const uint8_t got = bytes[(row * 4 + col) * 4 + k];
                // Sample buffer rows 0 and 1 are picture rows 3 and 2 of the sample, that is
                // picture rows 1 and 0 of the image, which are its buffer rows 2 and 3.
                const bool inside = row < 2 && col >= 2 && k < 3;
                const uint8_t want =
                    inside ? source[((row + 2) * 4 + (col - 2)) * 4 + k] : uint8_t{0};
                EXPECT_EQ(got, want) << row << "," << col << "," << k;
            }
        }
    }
    VariantClear(&sample);
    SafeArrayDestroy(image);
}

TEST_F(TransformControl, OptionalBackColorAndEnumerationsTravelAsNumbers) {
    SAFEARRAY* image = byteArray(4, 4, 4);
    setImage(image);
    EXPECT_EQ(callMethod(control, kRotate, {r8(90.0)}), S_OK);  // BackColor defaults
    // Resize to 2 x 3 with nearest sampling, then the unknown method 7 changes nothing.
    ASSERT_EQ(
        callMethod(control, kResize, {i4(2), i4(3), i4(quarvo::transform::ResampleMethodNone)}),
        S_OK);
    ASSERT_EQ(callMethod(control, kResize, {i4(5), i4(5), i4(7)}), S_OK);
    SAFEARRAY* out = nullptr;
    ASSERT_TRUE(get(kGetImage, out));
    EXPECT_EQ(out->rgsabound[1].cElements, 2u);  // width (dimension 2)
    EXPECT_EQ(out->rgsabound[0].cElements, 3u);  // height (dimension 3)
    SafeArrayDestroy(out);
    SafeArrayDestroy(image);
}

TEST(TransformTypeLibrary, DeclaresTheResamplingMethods) {
    using namespace quarvo::transform;
    static_assert(ResampleMethodNone == 0 && ResampleMethodBillinear == 1 &&
                  ResampleMethodBicubic == 2);
    const auto* declared =
        std::find_if(std::begin(kImageTransformEnums), std::end(kImageTransformEnums),
                     [](const com::EnumInfo& e) { return e.name == "ResampleMethod"; });
    ASSERT_NE(declared, std::end(kImageTransformEnums));
    const auto& values = declared->values;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "ResampleMethodNone");
    EXPECT_EQ(values[1].name, "ResampleMethodBillinear");
    EXPECT_EQ(values[2].name, "ResampleMethodBicubic");
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].value, static_cast<int32_t>(i));
    }
}

TEST_F(TransformControl, OperationsWithoutImageDoNothingAndSucceed) {
    EXPECT_EQ(callMethod(control, kInvert, {}), S_OK);
    EXPECT_EQ(callMethod(control, kFilterBlur, {r8(0.0)}), S_OK);
    SAFEARRAY* out = nullptr;
    EXPECT_FALSE(get(kGetImage, out));
    EXPECT_EQ(out, nullptr);
}

// ---- filters and masks through the dispatch table ----------------------------------------

// A four-channel array whose bytes are value(x, buffer row, channel).
template <typename Value>
SAFEARRAY* imageOf(LONG width, LONG height, Value value) {
    SAFEARRAY* array = byteArray(4, width, height);
    auto* data = static_cast<uint8_t*>(array->pvData);
    for (LONG r = 0; r < height; ++r) {
        for (LONG x = 0; x < width; ++x) {
            for (LONG k = 0; k < 4; ++k) {
                data[4 * (x + width * r) + k] = value(x, r, k);
            }
        }
    }
    return array;
}

VARIANT byteArg(BYTE value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI1;
    v.bVal = value;
    return v;
}

enum : DISPID {
    kFilterSobel = 0x68,
    kFilterDeinterlace = 0x73,
    kCreateMaskThreshold = 0x193,
};

TEST_F(TransformControl, FiltersAndMaskBuildersTakeTheTypeLibraryEnumerations) {
    // A white vertical line in column 2 of 5; the bottom row is dark enough (intensity 22)
    // to fall outside the threshold mask built with the default source (intensity).
    SAFEARRAY* image = imageOf(5, 3, [](LONG x, LONG r, LONG k) -> uint8_t {
        if (k == 3) {
            return 60;
        }
        return x == 2 ? 255 : (r == 0 ? 23 : 40);
    });
    setImage(image);
    ASSERT_EQ(callMethod(control, kCreateMaskThreshold, {byteArg(30), byteArg(255)}), S_OK);
    ASSERT_EQ(callMethod(control, kFilterSobel, {i4(quarvo::transform::SobelVertical)}), S_OK);
    SAFEARRAY* out = nullptr;
    ASSERT_TRUE(get(kGetImage, out));
    const std::vector<uint8_t> bytes = bytesOf(out);
    for (LONG r = 0; r < 3; ++r) {
        for (LONG x = 0; x < 5; ++x) {
            // Selected: every pixel of intensity 30 or more, that is rows 1 and 2 and the
            // line's pixel in row 0. Column 1 sees the line on its right and becomes 255;
            // every other selected pixel sees nothing brighter on its right (the edges repeat)
            // and becomes 0. The dark pixels of row 0 keep 23.
            const uint8_t want = x == 1 && r > 0 ? 255 : (r == 0 && x != 2 ? 23 : 0);
            EXPECT_EQ(bytes[4 * (x + 5 * r)], want) << x << "," << r;
            EXPECT_EQ(bytes[4 * (x + 5 * r) + 3], 60);
        }
    }
    SafeArrayDestroy(out);
    SafeArrayDestroy(image);
}

TEST_F(TransformControl, DeinterlaceCountsEvenOnlyAsMinusOneButInterpolateAsAnyNonZero) {
    // Every byte of buffer row r is 10 r + 1.
    auto rows = [] {
        return imageOf(2, 4, [](LONG, LONG r, LONG) { return static_cast<uint8_t>(10 * r + 1); });
    };
    struct Case {
        VARIANT_BOOL even, interpolate;
        uint8_t row[4];
    } cases[] = {
        {1, 1, {1, 11, 21, 21}},    // odd rows; row 1 = (1 + 21) / 2, row 3 from row 2
        {-1, 0, {11, 11, 31, 31}},  // even rows from the row above
    };
    for (const Case& c : cases) {
        SAFEARRAY* image = rows();
        setImage(image);
        ASSERT_EQ(
            callMethod(control, kFilterDeinterlace, {rawBool(c.even), rawBool(c.interpolate)}),
            S_OK);
        SAFEARRAY* out = nullptr;
        ASSERT_TRUE(get(kGetImage, out));
        const std::vector<uint8_t> bytes = bytesOf(out);
        for (size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], c.row[i / 8]) << "even " << c.even << " byte " << i;
        }
        SafeArrayDestroy(out);
        SafeArrayDestroy(image);
    }
}

}  // namespace
