/*
 * Unit tests for the comlite SAFEARRAY functions covering creation, bounds queries, element
 * addressing, size limits, locking, element ownership, copying and descriptor lifetime. Each test
 * builds its own array through the public calls, checks descriptor fields or raw pvData bytes
 * directly, and destroys the array, so no state is shared between tests. The Counted helper makes
 * AddRef and Release calls visible as a plain counter for the interface-element test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comlite/comlite.h"

namespace {

// An object that only counts its references.
class Counted final : public IUnknown {
  public:
    // Always fails and clears the out pointer, so the only observable behaviour is the reference
    // count.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Returns the new count. Release never deletes, because instances live on the stack.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    // Starts at 1 for the owner's own reference. The interface test expects the count to return to
    // exactly 1 once the array drops its references.
    ULONG references = 1;
};

TEST(SafeArray, ThreeDimensionalPixelLayout) {
    // A (4, width, height) byte array: channel fastest, then x, then y.
    constexpr LONG width = 3;
    constexpr LONG height = 2;
    // Each bound is {element count, lower bound}, listed with the fastest-varying index first.
    const SAFEARRAYBOUND bounds[] = {{4, 0}, {width, 0}, {height, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 3u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    // Stored last dimension first.
    EXPECT_EQ(array->rgsabound[0].cElements, ULONG{height});
    EXPECT_EQ(array->rgsabound[1].cElements, ULONG{width});
    EXPECT_EQ(array->rgsabound[2].cElements, 4u);

    // Upper bound is lower + count - 1, for example 0 + 4 - 1 = 3 for the channel dimension.
    // Dimension numbers start at 1, in the order given to SafeArrayCreate.
    const LONG expectedUpper[] = {3, width - 1, height - 1};
    for (UINT dim = 1; dim <= 3; ++dim) {
        // Starts at -1 so that an output the call never wrote would fail the checks.
        LONG lower = -1;
        LONG upper = -1;
        EXPECT_EQ(SafeArrayGetLBound(array, dim, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(array, dim, &upper), S_OK);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, expectedUpper[dim - 1]);
    }

    const auto* data = static_cast<const BYTE*>(array->pvData);
    // 4 * 3 * 2 = 24 bytes.
    for (LONG i = 0; i < 4 * width * height; ++i) {
        ASSERT_EQ(data[i], 0) << "zero-filled at creation";
    }
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            for (LONG c = 0; c < 4; ++c) {
                const LONG indices[] = {c, x, y};
                // Encodes the position in decimal digits. For c=1, x=2, y=1 this gives 121, and
                // the largest value, 123, still fits in a byte.
                const auto value = static_cast<BYTE>(100 * y + 10 * x + c);
                ASSERT_EQ(SafeArrayPutElement(array, indices, &value), S_OK);
            }
        }
    }
    EXPECT_EQ(data[0], 0);
    // Byte offset is c + 4 * (x + width * y), so here 1 + 4 * (2 + 3) = 21.
    EXPECT_EQ(data[1 + 4 * (2 + width * 1)], 121);  // c=1, x=2, y=1
    EXPECT_EQ(data[3 + 4 * (1 + width * 0)], 13);   // c=3, x=1, y=0

    // Offset 2 + 4 * (1 + 3) = 18, holding 100 + 10 + 2 = 112.
    const LONG indices[] = {2, 1, 1};
    void* element = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(array, indices, &element), S_OK);
    // PtrOfIndex yields an address inside pvData itself, not a copy of the element.
    EXPECT_EQ(element, data + 2 + 4 * (1 + width * 1));
    BYTE got = 0;
    ASSERT_EQ(SafeArrayGetElement(array, indices, &got), S_OK);
    EXPECT_EQ(got, 112);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, LowerBoundsAndBadIndices) {
    // Dimension 1 has indices 1..3 and dimension 2 has -1..0, so the upper bound of dimension 2 is
    // -1 + 2 - 1 = 0.
    const SAFEARRAYBOUND bounds[] = {{3, 1}, {2, -1}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    LONG bound = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &bound), S_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &bound), S_OK);
    EXPECT_EQ(bound, 0);
    // Valid dimension numbers are 1 through cDims, so 0 and 3 are both rejected.
    EXPECT_EQ(SafeArrayGetLBound(array, 0, &bound), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(array, 3, &bound), DISP_E_BADINDEX);

    void* element = nullptr;
    // Offset in elements is (3 - 1) + 3 * (0 - (-1)) = 5, which is 20 bytes for 4-byte elements.
    const LONG last[] = {3, 0};
    ASSERT_EQ(SafeArrayPtrOfIndex(array, last, &element), S_OK);
    EXPECT_EQ(element, static_cast<char*>(array->pvData) + 4 * (2 + 3 * 1));

    // Each case steps one past a single bound: 0 is below 1, 4 is above 3, -2 is below -1, and 1
    // is above 0.
    const LONG outside[][2] = {{0, -1}, {4, -1}, {1, -2}, {1, 1}};
    for (const auto& indices : outside) {
        const LONG value = 5;
        EXPECT_EQ(SafeArrayPtrOfIndex(array, indices, &element), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(array, indices, &value), DISP_E_BADINDEX);
        LONG got = 0;
        EXPECT_EQ(SafeArrayGetElement(array, indices, &got), DISP_E_BADINDEX);
    }
    // Failed accesses must not leave a lock behind, or the destroy below would be refused.
    EXPECT_EQ(array->cLocks, 0u);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, ElementTypesSizesAndFeatures) {
    struct Case {
        VARTYPE type;
        UINT size;
        USHORT feature;
    };
    // Expected element size and type-specific feature flag for each creatable type. Pointer-typed
    // elements are expected to take 8 bytes.
    const Case cases[] = {
        {VT_I1, 1, 0},
        {VT_UI1, 1, 0},
        {VT_I2, 2, 0},
        {VT_BOOL, 2, 0},
        {VT_I4, 4, 0},
        {VT_UINT, 4, 0},
        {VT_R4, 4, 0},
        {VT_ERROR, 4, 0},
        {VT_I8, 8, 0},
        {VT_R8, 8, 0},
        {VT_CY, 8, 0},
        {VT_DATE, 8, 0},
        {VT_BSTR, 8, FADF_BSTR},
        {VT_UNKNOWN, 8, FADF_UNKNOWN},
        {VT_DISPATCH, 8, FADF_DISPATCH},
        {VT_VARIANT, 24, FADF_VARIANT},
    };
    for (const Case& c : cases) {
        SAFEARRAY* array = SafeArrayCreateVector(c.type, 0, 2);
        ASSERT_NE(array, nullptr) << c.type;
        EXPECT_EQ(SafeArrayGetElemsize(array), c.size) << c.type;
        // Every array created from a VARTYPE carries FADF_HAVEVARTYPE, plus the flag for elements
        // that own resources.
        EXPECT_EQ(array->fFeatures, FADF_HAVEVARTYPE | c.feature) << c.type;
        VARTYPE type = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
        EXPECT_EQ(type, c.type);
        uint32_t stored = 0;  // the type sits in the 4 bytes before the descriptor
        std::memcpy(&stored, reinterpret_cast<char*>(array) - 4, sizeof stored);
        EXPECT_EQ(stored, c.type);
        EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    }
    const SAFEARRAYBOUND bound{1, 0};
    // Rejected inputs: VT_EMPTY and VT_DECIMAL element types, zero dimensions, and a null bounds
    // pointer. The null-array queries return 0, and destroying null succeeds.
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_DECIMAL, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    EXPECT_EQ(SafeArrayGetElemsize(nullptr), 0u);
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, OversizedArraysAreRefused) {
    const SAFEARRAYBOUND wrapping[] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 3, wrapping), nullptr);  // count overflows 64 bits
    EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0x0AAAAAABu), nullptr);  // 4 GiB + 8 bytes
    // 65536 * 65537 bytes is 4 GiB + 64 KiB. The product fits in 64 bits but is still refused for
    // its size.
    const SAFEARRAYBOUND pastCap[] = {{0x10000, 0}, {0x10001, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, pastCap), nullptr);
    // An upper bound that is not a LONG.
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0x7FFFFFFF, 2), nullptr);

    SAFEARRAY* array = nullptr;
    // Records the type and dimension count but allocates no data. The bounds must be filled in
    // before SafeArrayAllocData.
    ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_R8, 2, &array), S_OK);
    array->rgsabound[0] = {4, 0};
    array->rgsabound[1] = {0x40000000u, 0};  // 32 GiB of doubles
    // The refused allocation leaves pvData null, so only the descriptor needs freeing.
    EXPECT_EQ(SafeArrayAllocData(array), E_OUTOFMEMORY);
    EXPECT_EQ(array->pvData, nullptr);
    // Upper bound 0x7FFFFFFF + 2 - 1 exceeds the LONG range, which is reported as E_INVALIDARG
    // rather than as a memory failure.
    array->rgsabound[1] = {2, 0x7FFFFFFF};  // its upper bound is not a LONG
    EXPECT_EQ(SafeArrayAllocData(array), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroyDescriptor(array), S_OK);
    // A descriptor with zero dimensions is rejected.
    EXPECT_EQ(SafeArrayAllocDescriptor(0, &array), E_INVALIDARG);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
    ASSERT_NE(array, nullptr);
    void* data = nullptr;
    // AccessData takes one lock and returns pvData. While it is held, all three destroy calls
    // refuse and leave the data in place.
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_EQ(data, array->pvData);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroyData(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroyDescriptor(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(array->pvData, data);

    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_ARRAY | VT_BSTR;
    holder.parray = array;
    // VariantClear reports the lock error and keeps parray set, so the array is not lost.
    EXPECT_EQ(VariantClear(&holder), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(holder.parray, array);

    // Releases the only lock. A further Unlock with the count already at 0 yields E_UNEXPECTED.
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
    // The array is now unlocked, so clearing the variant destroys it.
    EXPECT_EQ(VariantClear(&holder), S_OK);
}

TEST(SafeArray, BstrElementsAreCopiedInAndOut) {
    // Lower bound 1, so the valid indices are 1 and 2.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 2);
    ASSERT_NE(array, nullptr);
    const LONG first[] = {1};
    BSTR text = SysAllocString(u"first");
    // PutElement stores its own copy of the string, so the caller frees the original.
    ASSERT_EQ(SafeArrayPutElement(array, first, text), S_OK);
    SysFreeString(text);

    BSTR got = nullptr;
    // GetElement returns a fresh copy, which differs from the stored pointer and is the caller's
    // to free.
    ASSERT_EQ(SafeArrayGetElement(array, first, &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"first");
    void* element = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(array, first, &element), S_OK);
    EXPECT_NE(*static_cast<BSTR*>(element), got);
    SysFreeString(got);

    // Putting the element's own string back reads it before the old one is freed.
    ASSERT_EQ(SafeArrayPutElement(array, first, *static_cast<BSTR*>(element)), S_OK);
    ASSERT_EQ(SafeArrayGetElement(array, first, &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"first");
    SysFreeString(got);

    const LONG second[] = {2};
    // An element that was never set reads back as a null BSTR, because new data starts
    // zero-filled.
    ASSERT_EQ(SafeArrayGetElement(array, second, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);  // frees "first"
}

TEST(SafeArray, InterfaceElementsAreCounted) {
    Counted object;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    ASSERT_NE(array, nullptr);
    const LONG index[] = {0};
    // PutElement AddRefs: 1 -> 2.
    ASSERT_EQ(SafeArrayPutElement(array, index, &object), S_OK);
    EXPECT_EQ(object.references, 2u);
    IUnknown* got = nullptr;
    // GetElement AddRefs again (2 -> 3), and the Release below brings it back to 2.
    ASSERT_EQ(SafeArrayGetElement(array, index, &got), S_OK);
    EXPECT_EQ(got, &object);
    EXPECT_EQ(object.references, 3u);
    got->Release();

    SAFEARRAY* copy = nullptr;
    // The copy takes its own reference (2 -> 3), and destroying the copy gives it back.
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    EXPECT_EQ(object.references, 3u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    // Storing null releases the previous element: 2 -> 1. The final destroy likewise releases the
    // element stored next.
    ASSERT_EQ(SafeArrayPutElement(array, index, nullptr), S_OK);
    EXPECT_EQ(object.references, 1u);
    ASSERT_EQ(SafeArrayPutElement(array, index, &object), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(object.references, 1u);
}

TEST(SafeArray, CopyIsDeep) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_NE(array, nullptr);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"inner");
    const LONG index[] = {1};
    // The VARIANT is copied in deeply, so clearing the local afterwards does not affect the array.
    ASSERT_EQ(SafeArrayPutElement(array, index, &value), S_OK);
    VariantClear(&value);

    SAFEARRAY* copy = nullptr;
    // The copy gets a new data buffer with the same element type and feature flags.
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pvData, array->pvData);
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(copy, &type), S_OK);
    EXPECT_EQ(type, VT_VARIANT);
    EXPECT_EQ(copy->fFeatures, array->fFeatures);

    auto* original = static_cast<VARIANT*>(array->pvData) + 1;
    auto* copied = static_cast<VARIANT*>(copy->pvData) + 1;
    ASSERT_EQ(copied->vt, VT_BSTR);
    // The BSTR inside the copied VARIANT is duplicated rather than shared, so it survives
    // destruction of the source.
    EXPECT_NE(copied->bstrVal, original->bstrVal);
    EXPECT_EQ(std::u16string(copied->bstrVal), u"inner");
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copy, index, &value), S_OK);
    EXPECT_EQ(std::u16string(value.bstrVal), u"inner");
    VariantClear(&value);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    // A non-null marker shows that copying a null array sets the output to null and still returns
    // S_OK.
    copy = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
    EXPECT_EQ(copy, nullptr);
}

TEST(SafeArray, DescriptorWithoutTypeHeader) {
    SAFEARRAY* array = nullptr;
    // No type header is allocated. The caller sets the element size and bounds before allocating
    // the data.
    ASSERT_EQ(SafeArrayAllocDescriptor(1, &array), S_OK);
    array->cbElements = sizeof(LONG);
    array->rgsabound[0] = {3, 0};
    ASSERT_EQ(SafeArrayAllocData(array), S_OK);
    const LONG index[] = {2};
    const LONG value = 77;
    ASSERT_EQ(SafeArrayPutElement(array, index, &value), S_OK);
    LONG got = 0;
    ASSERT_EQ(SafeArrayGetElement(array, index, &got), S_OK);
    EXPECT_EQ(got, 77);
    VARTYPE type = VT_EMPTY;
    // Without a header or element flags, the type cannot be reported, and the copy lacks a type as
    // well.
    EXPECT_EQ(SafeArrayGetVartype(array, &type), E_INVALIDARG);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
    EXPECT_EQ(SafeArrayGetVartype(copy, &type), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);

    // The type then comes from the element flags.
    ASSERT_EQ(SafeArrayAllocDescriptor(1, &array), S_OK);
    // FADF_BSTR alone makes GetVartype report VT_BSTR and makes destroy free the stored string.
    array->fFeatures = FADF_BSTR;
    array->cbElements = sizeof(BSTR);
    array->rgsabound[0] = {1, 0};
    ASSERT_EQ(SafeArrayAllocData(array), S_OK);
    EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
    EXPECT_EQ(type, VT_BSTR);
    const LONG first[] = {0};
    BSTR text = SysAllocString(u"owned");
    ASSERT_EQ(SafeArrayPutElement(array, first, text), S_OK);
    SysFreeString(text);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, CallerOwnedDescriptorIsNotFreed) {
    // A descriptor on the stack with its data in a local buffer.
    LONG storage[2] = {1, 2};
    SAFEARRAY array{};
    array.cDims = 1;
    // FADF_AUTO marks the descriptor and storage as caller-owned. Destroy must succeed without
    // freeing the stack descriptor or the local buffer.
    array.fFeatures = FADF_AUTO;
    array.cbElements = sizeof(LONG);
    array.pvData = storage;
    array.rgsabound[0] = {2, 0};
    const LONG index[] = {1};
    LONG got = 0;
    ASSERT_EQ(SafeArrayGetElement(&array, index, &got), S_OK);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(SafeArrayDestroy(&array), S_OK);
}

}  // namespace
