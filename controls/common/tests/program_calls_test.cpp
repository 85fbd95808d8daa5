// The calls the program's frame pipeline makes on its three controls, in its order and in
// the forms a late-bound caller passes them: the frame array and the effect integers by
// reference, scaled values as doubles, Booleans as -1 and 0, results as return values.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dispatch_call.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "server_library.hpp"

namespace {

using namespace testing_support;

// An ImageArray of width x height pixels, each (b, g, r, a) = pixel(x, y) with y counted
// from the bottom row, as the image codec hands out a frame.
template <class PixelOf>
SAFEARRAY* frameImage(LONG width, LONG height, PixelOf pixel) {
    const SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    auto* bytes = static_cast<uint8_t*>(array->pvData);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const std::vector<uint8_t> value = pixel(x, y);
            for (size_t k = 0; k < 4; ++k) {
                bytes[4 * (x + width * y) + k] = value[k];
            }
        }
    }
    return array;
}

LONG extent(SAFEARRAY* array, UINT dimension) {
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, dimension, &lower);
    SafeArrayGetUBound(array, dimension, &upper);
    return upper - lower + 1;
}

// The effects record of the program, fields in its order.
struct FrameEffects {
    LONG brightness = 0, contrast = 0, saturation = 0, hue = 0;
    LONG red = 0, green = 0, blue = 0, blur = 0, sharpen = 0;
    VARIANT_BOOL flipH = VARIANT_FALSE, flipV = VARIANT_FALSE, invert = VARIANT_FALSE;
    LONG width = 0, height = 0;
};

class ProgramCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        transform = transformLibrary.create<IDispatch>(quarvo::transform::CLSID_ImageTransform,
                                                       IID_IDispatch);
        view = viewLibrary.create<IDispatch>(quarvo::view::CLSID_ImageView, IID_IDispatch);
        utility =
            utilityLibrary.create<IDispatch>(quarvo::utility::CLSID_ImageUtility, IID_IDispatch);
        ASSERT_NE(transform, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(utility, nullptr);
    }
    void TearDown() override {
        for (IDispatch* control : {transform, view, utility}) {
            if (control != nullptr) {
                control->Release();
            }
        }
        if (frame != nullptr) {
            SafeArrayDestroy(frame);
        }
    }

    // The adjustment calls of one render, step by step as the pipeline makes them.
    void adjust(FrameEffects& e) {
        EXPECT_EQ(callMethod(transform, 0x1, {arrayRef(&frame)}), S_OK);        // SetImage
        EXPECT_EQ(callMethod(transform, 0x8, {longRef(&e.brightness)}), S_OK);  // Brightness
        EXPECT_EQ(callMethod(transform, 0x9, {r8((e.contrast + 100) / 100.0)}), S_OK);
        EXPECT_EQ(callMethod(transform, 0xd, {r8(e.saturation / 100.0)}), S_OK);  // Saturation
        EXPECT_EQ(callMethod(transform, 0xb, {r8(e.hue)}), S_OK);                 // Hue
        EXPECT_EQ(callMethod(transform, 0xf, {longRef(&e.red)}), S_OK);
        EXPECT_EQ(callMethod(transform, 0x10, {longRef(&e.green)}), S_OK);
        EXPECT_EQ(callMethod(transform, 0x11, {longRef(&e.blue)}), S_OK);
        EXPECT_EQ(callMethod(transform, 0x70, {r8(e.blur)}), S_OK);     // FilterBlur
        EXPECT_EQ(callMethod(transform, 0x71, {r8(e.sharpen)}), S_OK);  // FilterSharpen
        if (e.flipH == VARIANT_TRUE) {
            EXPECT_EQ(callMethod(transform, 0x12d, {boolean(false)}), S_OK);  // Flip
        }
        if (e.flipV == VARIANT_TRUE) {
            EXPECT_EQ(callMethod(transform, 0x12d, {boolean(true)}), S_OK);
        }
        if (e.invert == VARIANT_TRUE) {
            EXPECT_EQ(callMethod(transform, 0x15, {}), S_OK);  // Invert
        }
        if (e.width != 0 && e.height != 0) {
            EXPECT_EQ(
                callMethod(transform, 0x12f, {longRef(&e.width), longRef(&e.height), i4(0), i4(0)}),
                S_OK);  // Resize
        }
        EXPECT_EQ(callMethod(transform, 0x2, {arrayRef(&frame)}), S_OK);  // GetImage
    }

    // The display steps of one render.
    void show() {
        EXPECT_EQ(putProperty(view, quarvo::view::DISPID_AutoRefresh, boolean(false)), S_OK);
        EXPECT_EQ(callMethod(view, quarvo::view::DISPID_SetImage, {arrayRef(&frame)}), S_OK);
        EXPECT_EQ(callMethod(view, quarvo::view::DISPID_ShrinkToFit, {}), S_OK);
        EXPECT_EQ(putProperty(view, quarvo::view::DISPID_AutoRefresh, boolean(true)), S_OK);
    }

    // GetWidth or GetHeight of the utility control with the frame, read as the result.
    LONG measure(DISPID id, WORD flags) {
        VARIANT argument = arrayRef(&frame);
        DISPPARAMS params{&argument, nullptr, 1, 0};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(utility->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result,
                                  nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        return result.lVal;
    }

    ServerLibrary transformLibrary{"QuarvoImageTransform"};
    ServerLibrary viewLibrary{"QuarvoImageView"};
    ServerLibrary utilityLibrary{"QuarvoImageUtility"};
    IDispatch* transform = nullptr;
    IDispatch* view = nullptr;
    IDispatch* utility = nullptr;
    SAFEARRAY* frame = nullptr;
};

TEST_F(ProgramCalls, RenderAdjustsShowsAndMeasuresTheFrame) {
    // A grey frame, which the neutral adjustments and both level-0 filters keep exactly.
    frame = frameImage(3, 2, [](LONG, LONG) { return std::vector<uint8_t>{100, 100, 100, 255}; });
    FrameEffects effects;
    effects.flipH = effects.flipV = effects.invert = VARIANT_TRUE;
    effects.width = 6;
    effects.height = 4;
    adjust(effects);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(extent(frame, 2), 6);  // width
    ASSERT_EQ(extent(frame, 3), 4);  // height
    const auto* bytes = static_cast<const uint8_t*>(frame->pvData);
    for (size_t i = 0; i < 6 * 4 * 4; ++i) {
        EXPECT_EQ(bytes[i], i % 4 == 3 ? 255 : 155) << "byte " << i;
    }
    show();
    VARIANT autoRefresh = getProperty(view, quarvo::view::DISPID_AutoRefresh);
    EXPECT_EQ(autoRefresh.boolVal, VARIANT_TRUE);

    // The sizes of the opened file's first frame, taken as the calls' return values.
    EXPECT_EQ(measure(quarvo::utility::DISPID_GetWidth, DISPATCH_METHOD), 6);
    EXPECT_EQ(measure(quarvo::utility::DISPID_GetHeight, DISPATCH_METHOD), 4);
    EXPECT_EQ(measure(quarvo::utility::DISPID_GetWidth, DISPATCH_METHOD | DISPATCH_PROPERTYGET), 6);
}

TEST_F(ProgramCalls, FlipFalseMirrorsLeftToRightAndFlipTrueTopToBottom) {
    // Pixel (x, y) of a 2 x 2 frame holds 10 x + 40 y + 1 in its first three bytes and its
    // index in the fourth, which flips never move.
    frame = frameImage(2, 2, [](LONG x, LONG y) {
        const auto v = static_cast<uint8_t>(10 * x + 40 * y + 1);
        return std::vector<uint8_t>{v, v, v, static_cast<uint8_t>(x + 2 * y)};
    });
    const auto flipped = [this](bool vertically) {
        EXPECT_EQ(callMethod(transform, 0x1, {arrayRef(&frame)}), S_OK);
        EXPECT_EQ(callMethod(transform, 0x12d, {boolean(vertically)}), S_OK);
        EXPECT_EQ(callMethod(transform, 0x2, {arrayRef(&frame)}), S_OK);
        const auto* bytes = static_cast<const uint8_t*>(frame->pvData);
        return std::vector<uint8_t>(bytes, bytes + 16);
    };
    EXPECT_EQ(flipped(false),
              (std::vector<uint8_t>{11, 11, 11, 0, 1, 1, 1, 1, 51, 51, 51, 2, 41, 41, 41, 3}));
    EXPECT_EQ(flipped(true),
              (std::vector<uint8_t>{51, 51, 51, 0, 41, 41, 41, 1, 11, 11, 11, 2, 1, 1, 1, 3}));
}

TEST_F(ProgramCalls, FailedDecodeClearsTheViewWithAOneByOneByOneArray) {
    // The pipeline's "nothing to show" array: three dimensions that all run from 0 to 0.
    SAFEARRAYBOUND bounds[3] = {{1, 0}, {1, 0}, {1, 0}};
    SAFEARRAY* nothing = SafeArrayCreate(VT_UI1, 3, bounds);
    EXPECT_EQ(callMethod(view, quarvo::view::DISPID_SetImage, {arrayRef(&nothing)}), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nothing), S_OK);  // the caller's array stays the caller's
}

}  // namespace
