// Calls the ImageUtility control as the program does: the library loaded by its entry points,
// every member invoked through IDispatch by dispatch identifier with by-reference arguments.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "comlite/comlite.h"
#include "dispatch_call.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "server_library.hpp"

namespace utility_testing {
using namespace testing_support;

using namespace quarvo::utility;

// An array of any shape; `bounds` lists dimension 1 first.
inline SAFEARRAY* makeArray(VARTYPE type, std::initializer_list<SAFEARRAYBOUND> bounds) {
    std::vector<SAFEARRAYBOUND> list(bounds);
    return SafeArrayCreate(type, static_cast<UINT>(list.size()), list.data());
}

// An ImageArray of the given size holding `bytes` (4 per pixel, bottom row first).
inline SAFEARRAY* makeImage(LONG width, LONG height, const std::vector<uint8_t>& bytes = {}) {
    SAFEARRAY* array = makeArray(
        VT_UI1, {{4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}});
    if (array != nullptr && !bytes.empty()) {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(array->pvData));
    }
    return array;
}

inline uint64_t elementCount(SAFEARRAY* array) {
    uint64_t count = 1;
    for (UINT i = 0; i < array->cDims; ++i) {
        count *= array->rgsabound[i].cElements;
    }
    return count;
}

inline std::vector<uint8_t> bytesOf(SAFEARRAY* array) {
    const auto* data = static_cast<const uint8_t*>(array->pvData);
    return {data, data + elementCount(array) * array->cbElements};
}

inline std::vector<int32_t> countsOf(SAFEARRAY* array) {
    const auto* data = static_cast<const int32_t*>(array->pvData);
    return {data, data + elementCount(array)};
}

// Extents in dimension order (channels, width, height) and lower bounds.
inline std::vector<uint64_t> extentsOf(SAFEARRAY* array) {
    std::vector<uint64_t> extents;
    for (UINT dim = array->cDims; dim-- > 0;) {
        extents.push_back(array->rgsabound[dim].cElements);
    }
    return extents;
}

class UtilityControl : public ::testing::Test {
  protected:
    void SetUp() override {
        control = library.create<IDispatch>(CLSID_ImageUtility, IID_IDispatch);
        ASSERT_NE(control, nullptr) << library.path;
    }
    void TearDown() override {
        if (control != nullptr) {
            control->Release();
        }
    }

    // Invokes a member with its arguments in declaration order.
    HRESULT call(DISPID id, std::vector<VARIANT> args) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        EXCEPINFO exception{};
        UINT argErr = 0;
        return control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &exception,
                               &argErr);
    }

    LONG longResult(DISPID id, SAFEARRAY* image) {
        LONG value = -12345;
        EXPECT_EQ(call(id, {arrayRef(&image), longRef(&value)}), S_OK);
        return value;
    }

    LONG pixelResult(DISPID id, SAFEARRAY* image, LONG x, LONG y) {
        LONG value = -12345;
        EXPECT_EQ(call(id, {arrayRef(&image), i4(x), i4(y), longRef(&value)}), S_OK);
        return value;
    }

    ULONG pixelColor(SAFEARRAY* image, LONG x, LONG y) {
        ULONG value = 0xDEADBEEF;
        EXPECT_EQ(call(DISPID_GetPixel, {arrayRef(&image), i4(x), i4(y), ulongRef(&value)}), S_OK);
        return value;
    }

    VARIANT_BOOL booleanResult(DISPID id, SAFEARRAY* image) {
        VARIANT_BOOL value = 7;
        EXPECT_EQ(call(id, {arrayRef(&image), boolRef(&value)}), S_OK);
        return value;
    }

    testing_support::ServerLibrary library{"QuarvoImageUtility"};
    IDispatch* control = nullptr;
};

}  // namespace utility_testing
