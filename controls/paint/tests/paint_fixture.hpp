// A paint control created as a client creates it, called through IDispatch by dispatch
// identifier, with helpers to read back the rendered picture.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "comlite/comlite.h"
#include "dispatch_call.hpp"
#include "quarvo/ImagePaintLib.hpp"
#include "server_library.hpp"

namespace paint_testing {

using namespace testing_support;

using namespace quarvo::paint;

// The host's application: fonts, printing and the print dialog need one.
inline void ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "paint_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// A COLORREF from red, green and blue.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// A rendered picture, read with y counted from the top row.
struct Rendered {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;  // the array's data: rows bottom-up, B, G, R, fourth byte

    // 0x00BBGGRR of pixel (x, y), y from the top.
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return rgb(bytes[i + 2], bytes[i + 1], bytes[i]);
    }
    uint8_t fourth(int x, int y) const {
        return bytes[(static_cast<size_t>(height - 1 - y) * width + x) * 4 + 3];
    }
    // Pixels different from `background`, as a bounding box; empty when none.
    struct Box {
        int left = 0, top = 0, right = -1, bottom = -1;
        bool empty() const { return right < left; }
    };
    Box changedBox(uint32_t background) const {
        Box box{width, height, -1, -1};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y) != background) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
            }
        }
        return box;
    }
};

// Image arrays and point arrays made as a client makes them.
inline SAFEARRAY* makeImage(int32_t width, int32_t height,
                            const std::vector<uint32_t>& pixelsTopDown = {}) {
    SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    auto* data = static_cast<uint8_t*>(array->pvData);
    for (int32_t y = 0; y < height && !pixelsTopDown.empty(); ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // 0xAABBGGRR: a COLORREF with the fourth byte on top.
            const uint32_t p = pixelsTopDown[static_cast<size_t>(y * width + x)];
            uint8_t* out = data + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
            out[3] = static_cast<uint8_t>(p >> 24);
        }
    }
    return array;
}

inline SAFEARRAY* makePoints(std::initializer_list<int32_t> coordinates, ULONG firstExtent = 2) {
    const auto count = static_cast<ULONG>(coordinates.size() / firstExtent);
    SAFEARRAYBOUND bounds[2] = {{firstExtent, 0}, {count, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    std::memcpy(array->pvData, coordinates.begin(), coordinates.size() * sizeof(int32_t));
    return array;
}

class PaintControl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override {
        paint = library.create<IDispatch>(CLSID_ImagePaint, IID_IDispatch);
        ASSERT_NE(paint, nullptr);
    }
    void TearDown() override {
        if (paint != nullptr) {
            paint->Release();
        }
    }

    // Calls a method with its arguments in declaration order.
    HRESULT call(DISPID id, std::vector<VARIANT> args = {}) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr =
            paint->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
        return hr;
    }
    HRESULT put(DISPID id, VARIANT value) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&value, &named, 1, 1};
        return paint->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                             nullptr);
    }
    VARIANT get(DISPID id) {
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        paint->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        return result;
    }

    void begin(int32_t width, int32_t height) {
        ASSERT_EQ(call(DISPID_BeginPaint, {i4(width), i4(height)}), S_OK);
    }
    void end() { ASSERT_EQ(call(DISPID_EndPaint), S_OK); }

    // A picture of width x height cleared to `background` (solid brush), ready for drawing
    // with a black 1-pixel pen and a solid white brush.
    void beginOn(int32_t width, int32_t height, uint32_t background) {
        begin(width, height);
        put(DISPID_BrushColor, i4(static_cast<int32_t>(background)));
        call(DISPID_Clear);
        put(DISPID_BrushColor, i4(static_cast<int32_t>(rgb(255, 255, 255))));
        put(DISPID_PenColor, i4(0));
    }

    // GetImage through the interface; Success reported in `success`.
    Rendered getImage(VARIANT_BOOL* success = nullptr) {
        SAFEARRAY* array = nullptr;
        VARIANT_BOOL ok = VARIANT_FALSE;
        call(DISPID_GetImage, {arrayRef(&array, VT_UI1), boolRef(&ok)});
        if (success != nullptr) {
            *success = ok;
        }
        Rendered rendered;
        if (array != nullptr) {
            LONG upper = 0;
            SafeArrayGetUBound(array, 2, &upper);
            rendered.width = upper + 1;
            SafeArrayGetUBound(array, 3, &upper);
            rendered.height = upper + 1;
            const auto* data = static_cast<const uint8_t*>(array->pvData);
            rendered.bytes.assign(data,
                                  data + static_cast<size_t>(rendered.width) * rendered.height * 4);
            SafeArrayDestroy(array);
        }
        return rendered;
    }
    // Ends the picture and renders it.
    Rendered finish() {
        end();
        VARIANT_BOOL ok = VARIANT_FALSE;
        Rendered rendered = getImage(&ok);
        EXPECT_EQ(ok, VARIANT_TRUE);
        return rendered;
    }

    testing_support::ServerLibrary library{"QuarvoImagePaint"};
    IDispatch* paint = nullptr;
};

}  // namespace paint_testing
