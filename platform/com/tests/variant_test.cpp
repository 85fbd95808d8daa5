/*
 * Tests the VARIANT routines: clearing, deep copying, copying through references, and
 * VariantChangeType conversions between numbers, text, dates, currency, booleans, objects, arrays
 * and error codes. Var gives each test a variant that is initialised and cleared on scope exit,
 * while i4, r8 and text build plain variants by value. ValueObject is an IDispatch that lives on
 * the stack and never deletes itself. Tests can therefore read its references and invocations
 * after the routines under test have added and released references. Its Invoke answers only a
 * property get of DISPID_VALUE, returning a copy of its value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "comlite/comlite.h"

namespace {

// A variant that clears itself.
struct Var {
    // VariantInit leaves the variant VT_EMPTY, so assigning a freshly built variant to v
    // afterwards overwrites nothing that needs freeing.
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    // Copying is deleted because two Var objects holding the same string, object or array would
    // each clear it in their destructors.
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    VARIANT v;
};

// Numbers own nothing, so these helpers can return variants by value and need no clearing.
VARIANT i4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT r8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// The caller owns the string in the returned variant.
VARIANT text(const char16_t* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return v;
}

// The length comes from SysStringLen rather than a terminator, so the comparison covers the whole
// string.
std::u16string textOf(const VARIANT& v) {
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

// An object whose value property (DISPID_VALUE) is a fixed variant; it can refuse
// IDispatch to act as a plain IUnknown.
class ValueObject final : public IDispatch {
  public:
    // The object takes ownership of initial; the destructor clears it, releasing any string,
    // object or array it holds.
    explicit ValueObject(VARIANT initial, bool dispatch = true)
        : value(initial), dispatch_(dispatch) {}
    ~ValueObject() { VariantClear(&value); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || (dispatch_ && riid == IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    // Release only decrements and never deletes, because instances live on the stack. A test that
    // sees references back at 1 knows every AddRef made by the code under test was matched by a
    // Release.
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        // Counted before the checks, so refused calls still show up in invocations.
        ++invocations;
        if (member != DISPID_VALUE || flags != DISPATCH_PROPERTYGET || params == nullptr ||
            params->cArgs != 0 || result == nullptr) {
            return DISP_E_MEMBERNOTFOUND;
        }
        // VariantCopy gives the caller its own copy, so clearing the result leaves value intact
        // for later calls.
        return VariantCopy(result, &value);
    }

    VARIANT value;
    ULONG references = 1;
    int invocations = 0;

  private:
    // When false, QueryInterface refuses IID_IDispatch, and the object behaves as a plain
    // IUnknown.
    bool dispatch_;
};

// ---- clear and copy -----------------------------------------------------------------------

TEST(Variant, ClearReleasesWhatItOwnsOnly) {
    ValueObject object(i4(1));
    Var holder;
    holder.v.vt = VT_DISPATCH;
    holder.v.pdispVal = &object;
    // The variant takes its own reference, making 2, and VariantClear must release exactly that
    // one, leaving 1.
    object.AddRef();
    EXPECT_EQ(VariantClear(&holder.v), S_OK);
    EXPECT_EQ(holder.v.vt, VT_EMPTY);
    EXPECT_EQ(object.references, 1u);

    // A by-reference variant leaves its target alone.
    BSTR owned = SysAllocString(u"kept");
    holder.v.vt = VT_BYREF | VT_BSTR;
    holder.v.pbstrVal = &owned;
    EXPECT_EQ(VariantClear(&holder.v), S_OK);
    EXPECT_EQ(std::u16string(owned), u"kept");
    SysFreeString(owned);

    // The array belongs to the variant, so VariantClear destroys it. The variant is then VT_EMPTY,
    // so the Var destructor has nothing left to free.
    holder.v.vt = VT_ARRAY | VT_I4;
    holder.v.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    EXPECT_EQ(VariantClear(&holder.v), S_OK);  // the array goes with it
}

TEST(Variant, UnknownTypesAreRefused) {
    // Each code here must be refused by clear, copy and change-type alike: a bare VT_VARIANT,
    // VT_BYREF combined with VT_EMPTY, and codes with unsupported high flag bits.
    const VARTYPE bad[] = {
        15, VT_VARIANT, 0x7F, VT_BYREF | VT_EMPTY, 0x1000 | VT_I4, 0x8000 | VT_I4};
    for (const VARTYPE vt : bad) {
        VARIANT value;
        VariantInit(&value);
        value.vt = vt;
        EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE) << vt;
        // Declared inside the loop, so each iteration starts from an empty target.
        Var target;
        EXPECT_EQ(VariantCopy(&target.v, &value), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(VariantChangeType(&target.v, &value, 0, VT_I4), DISP_E_BADVARTYPE) << vt;
    }
    Var source;
    source.v = i4(1);
    Var target;
    // Here the source is a valid VT_I4, so only the requested type can cause the refusal; any
    // VT_BYREF target type is among the refused ones.
    for (const VARTYPE vt :
         {VARTYPE(VT_VARIANT), VARTYPE(VT_DECIMAL), VARTYPE(0x1234), VARTYPE(VT_BYREF | VT_I4)}) {
        EXPECT_EQ(VariantChangeType(&target.v, &source.v, 0, vt), DISP_E_BADVARTYPE) << vt;
    }
    // A null variant pointer gives E_INVALIDARG rather than DISP_E_BADVARTYPE.
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, CopyIsDeep) {
    Var source;
    source.v.vt = VT_BSTR;
    // An odd byte length of 3 cannot be expressed in whole char16_t units, so the copy must
    // preserve the byte length exactly and not round it.
    source.v.bstrVal = SysAllocStringByteLen("odd", 3);
    Var target;
    target.v = text(u"replaced");  // cleared by the copy
    ASSERT_EQ(VariantCopy(&target.v, &source.v), S_OK);
    ASSERT_EQ(target.v.vt, VT_BSTR);
    EXPECT_NE(target.v.bstrVal, source.v.bstrVal);
    EXPECT_EQ(SysStringByteLen(target.v.bstrVal), 3u);

    // Copying onto itself must not free the string before reading it; the byte length is still 3
    // afterwards.
    ASSERT_EQ(VariantCopy(&source.v, &source.v), S_OK);  // onto itself
    EXPECT_EQ(SysStringByteLen(source.v.bstrVal), 3u);

    ValueObject object(i4(1));
    Var reference;
    reference.v.vt = VT_UNKNOWN;
    reference.v.punkVal = &object;
    object.AddRef();
    ASSERT_EQ(VariantCopy(&target.v, &reference.v), S_OK);
    // One reference from the object itself, one taken for reference, and one added by the copy: 1
    // + 1 + 1 = 3. The two clears bring the count back to 1.
    EXPECT_EQ(object.references, 3u);
    VariantClear(&target.v);
    VariantClear(&reference.v);
    EXPECT_EQ(object.references, 1u);

    Var array;
    array.v.vt = VT_ARRAY | VT_I4;
    array.v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    // Element 1 is set to 9 so the check after the copy shows the elements were duplicated into a
    // second array, not merely that the pointer was shared.
    static_cast<LONG*>(array.v.parray->pvData)[1] = 9;
    ASSERT_EQ(VariantCopy(&target.v, &array.v), S_OK);
    ASSERT_NE(target.v.parray, array.v.parray);
    EXPECT_EQ(static_cast<LONG*>(target.v.parray->pvData)[1], 9);
}

TEST(Variant, CopyIndFollowsReferences) {
    LONG number = 42;
    // A plain VARIANT and not a Var, because it only points at the stack value number and must
    // never be cleared.
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &number;
    Var target;
    // VariantCopyInd follows one VT_BYREF level and stores the referenced value, so the result is
    // a plain VT_I4 of 42.
    ASSERT_EQ(VariantCopyInd(&target.v, &byRef), S_OK);
    EXPECT_EQ(target.v.vt, VT_I4);
    EXPECT_EQ(target.v.lVal, 42);

    // VT_BYREF|VT_VARIANT to a string, and to a by-reference number.
    VARIANT inner = text(u"deep");
    VARIANT outer;
    VariantInit(&outer);
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &inner;
    ASSERT_EQ(VariantCopyInd(&target.v, &outer), S_OK);
    ASSERT_EQ(target.v.vt, VT_BSTR);
    // The string is duplicated, so inner stays owned by the test and is cleared separately below.
    EXPECT_NE(target.v.bstrVal, inner.bstrVal);
    EXPECT_EQ(textOf(target.v), u"deep");
    VariantClear(&inner);
    // The outer reference now leads to another by-reference variant. The copy follows
    // VT_BYREF|VT_VARIANT and then VT_BYREF|VT_I4 down to 42, and it first clears the string the
    // target held.
    outer.pvarVal = &byRef;
    ASSERT_EQ(VariantCopyInd(&target.v, &outer), S_OK);
    EXPECT_EQ(target.v.vt, VT_I4);
    EXPECT_EQ(target.v.lVal, 42);

    // In place.
    VARIANT local = byRef;
    // Source and destination are the same variant, so the referenced value must be read before
    // local is overwritten.
    ASSERT_EQ(VariantCopyInd(&local, &local), S_OK);
    EXPECT_EQ(local.vt, VT_I4);
    EXPECT_EQ(local.lVal, 42);

    VARIANT dangling;
    VariantInit(&dangling);
    dangling.vt = VT_BYREF | VT_BSTR;
    // This by-reference string's pointer field is never set by the test, and the call returns
    // E_INVALIDARG.
    EXPECT_EQ(VariantCopyInd(&target.v, &dangling), E_INVALIDARG);
}

// ---- conversions --------------------------------------------------------------------------

TEST(ChangeType, FloatToIntegerRoundsHalfToEven) {
    struct Case {
        double value;
        LONG expected;
    };
    // Exact halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, while 2.5000001 lies
    // above the half and becomes 3. -2147483648.5 rounds to the even -2147483648, which still fits
    // as INT32_MIN.
    const Case cases[] = {
        {0.5, 0},   {1.5, 2}, {2.5, 2}, {3.5, 4},   {-0.5, 0},      {-1.5, -2},
        {-2.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {2.5000001, 3}, {-2147483648.5, INT32_MIN},
    };
    for (const Case& c : cases) {
        Var source;
        source.v = r8(c.value);
        Var target;
        ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_I4), S_OK) << c.value;
        EXPECT_EQ(target.v.vt, VT_I4);
        EXPECT_EQ(target.v.lVal, c.expected) << c.value;
    }
    // Currency rounds the same way: 2.5 and 3.5.
    Var money;
    money.v.vt = VT_CY;
    // Currency is scaled by 10000, so 25000 is 2.5 and rounds to 2, and -35000 is -3.5 and rounds
    // to -4.
    money.v.cyVal = 25000;
    Var target;
    ASSERT_EQ(VariantChangeType(&target.v, &money.v, 0, VT_I2), S_OK);
    EXPECT_EQ(target.v.iVal, 2);
    money.v.cyVal = -35000;
    ASSERT_EQ(VariantChangeType(&target.v, &money.v, 0, VT_I2), S_OK);
    EXPECT_EQ(target.v.iVal, -4);
}

TEST(ChangeType, OutOfRangeOverflowsAndLeavesTheTarget) {
    struct Case {
        VARIANT source;
        VARTYPE type;
    };
    VARIANT maxUi8;
    VariantInit(&maxUi8);
    maxUi8.vt = VT_UI8;
    maxUi8.ullVal = UINT64_MAX;
    VARIANT maxI8;
    VariantInit(&maxI8);
    maxI8.vt = VT_I8;
    maxI8.llVal = INT64_MAX;
    // Range checks apply after rounding. 2147483647.5 rounds to the even 2147483648, one past
    // INT32_MAX. NaN also overflows. Currency scales by 10000, so 1e300 and INT64_MAX both exceed
    // the 64-bit range once scaled.
    const Case cases[] = {
        {i4(128), VT_I1},          {i4(-129), VT_I1},   {i4(256), VT_UI1},
        {i4(-1), VT_UI4},          {i4(40000), VT_I2},  {r8(255.5), VT_UI1},  // rounds to 256
        {r8(2147483647.5), VT_I4}, {r8(9.3e18), VT_I8}, {r8(1e300), VT_R4},
        {r8(std::nan("")), VT_I4}, {r8(1e300), VT_CY},  {r8(3e6), VT_DATE},
        {maxUi8, VT_I8},           {maxI8, VT_CY},
    };
    for (const Case& c : cases) {
        Var target;
        // The target is preset to VT_I4 7 so each case proves that a failed conversion leaves the
        // destination untouched rather than cleared.
        target.v = i4(7);
        EXPECT_EQ(VariantChangeType(&target.v, &c.source, 0, c.type), DISP_E_OVERFLOW)
            << c.source.vt << " -> " << c.type;
        EXPECT_EQ(target.v.vt, VT_I4);
        EXPECT_EQ(target.v.lVal, 7);
    }
    Var edge;
    edge.v = r8(254.5);  // rounds to the even 254
    Var target;
    ASSERT_EQ(VariantChangeType(&target.v, &edge.v, 0, VT_UI1), S_OK);
    EXPECT_EQ(target.v.bVal, 254);
}

TEST(ChangeType, BooleansAreMinusOne) {
    // Any nonzero value becomes VARIANT_TRUE; 0.1 is not first rounded to 0.
    const VARIANT nonZero[] = {i4(5), i4(-3), r8(0.1)};
    for (const VARIANT& source : nonZero) {
        Var target;
        ASSERT_EQ(VariantChangeType(&target.v, &source, 0, VT_BOOL), S_OK);
        EXPECT_EQ(target.v.vt, VT_BOOL);
        EXPECT_EQ(target.v.boolVal, VARIANT_TRUE);
    }
    Var source;
    source.v.vt = VT_BOOL;
    source.v.boolVal = VARIANT_TRUE;
    Var target;
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_I4), S_OK);
    // VARIANT_TRUE is -1, and that value carries over into the numeric types.
    EXPECT_EQ(target.v.lVal, -1);
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_R8), S_OK);
    EXPECT_EQ(target.v.dblVal, -1.0);
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(textOf(target.v), u"True");
    source.v.boolVal = VARIANT_FALSE;
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(textOf(target.v), u"False");

    struct Case {
        const char16_t* text;
        HRESULT hr;
        VARIANT_BOOL expected;
    };
    // Names are matched regardless of case and surrounding spaces; numeric text is true when
    // nonzero; other words and empty text are refused.
    const Case texts[] = {
        {u"True", S_OK, VARIANT_TRUE}, {u" false ", S_OK, VARIANT_FALSE},
        {u"TRUE", S_OK, VARIANT_TRUE}, {u"2", S_OK, VARIANT_TRUE},
        {u"0", S_OK, VARIANT_FALSE},   {u"yes", DISP_E_TYPEMISMATCH, 0},
        {u"", DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : texts) {
        Var from;
        from.v = text(c.text);
        Var to;
        EXPECT_EQ(VariantChangeType(&to.v, &from.v, 0, VT_BOOL), c.hr);
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(to.v.boolVal, c.expected);
        }
    }
}

TEST(ChangeType, EmptyAndNull) {
    Var empty;
    Var target;
    // VT_EMPTY converts to zero, to an empty string and to false.
    ASSERT_EQ(VariantChangeType(&target.v, &empty.v, 0, VT_I4), S_OK);
    EXPECT_EQ(target.v.vt, VT_I4);
    EXPECT_EQ(target.v.lVal, 0);
    ASSERT_EQ(VariantChangeType(&target.v, &empty.v, 0, VT_BSTR), S_OK);
    // The empty string is a real allocation, not a null BSTR.
    ASSERT_NE(target.v.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(target.v.bstrVal), 0u);
    ASSERT_EQ(VariantChangeType(&target.v, &empty.v, 0, VT_BOOL), S_OK);
    EXPECT_EQ(target.v.boolVal, VARIANT_FALSE);

    Var null;
    null.v.vt = VT_NULL;
    // VT_NULL converts to nothing except VT_NULL itself, not even to VT_EMPTY, and a number cannot
    // become VT_NULL.
    for (const VARTYPE type : {VT_I4, VT_BSTR, VT_BOOL, VT_EMPTY}) {
        EXPECT_EQ(VariantChangeType(&target.v, &null.v, 0, type), DISP_E_TYPEMISMATCH);
    }
    ASSERT_EQ(VariantChangeType(&target.v, &null.v, 0, VT_NULL), S_OK);
    EXPECT_EQ(target.v.vt, VT_NULL);
    Var number;
    number.v = i4(1);
    EXPECT_EQ(VariantChangeType(&target.v, &number.v, 0, VT_NULL), DISP_E_TYPEMISMATCH);
}

TEST(ChangeType, TextToNumbers) {
    struct Case {
        const char16_t* text;
        VARTYPE type;
        HRESULT hr;
        double expected;
    };
    // "2.5" gives 2 by half-to-even rounding. "&HFFFF" fits in 16 bits and is taken as signed,
    // giving -1. "&O17" is octal 15. INT64_MIN is accepted as text, but its positive counterpart
    // overflows. Trailing letters, "inf", "nan", and blank or empty text are refused.
    const Case cases[] = {
        {u" 42 ", VT_I4, S_OK, 42},
        {u"-7", VT_I2, S_OK, -7},
        {u"+7", VT_UI1, S_OK, 7},
        {u"2.5", VT_I4, S_OK, 2},
        {u"1e3", VT_I4, S_OK, 1000},
        {u"1.5", VT_R8, S_OK, 1.5},
        {u".25", VT_R4, S_OK, 0.25},
        {u"-9223372036854775808", VT_I8, S_OK, -9223372036854775808.0},
        {u"&HFF", VT_I4, S_OK, 255},
        {u"&HFFFF", VT_I2, S_OK, -1},
        {u"&O17", VT_I4, S_OK, 15},
        {u"99999", VT_I2, DISP_E_OVERFLOW, 0},
        {u"-1", VT_UI2, DISP_E_OVERFLOW, 0},
        {u"9223372036854775808", VT_I8, DISP_E_OVERFLOW, 0},
        {u"1e400", VT_R8, DISP_E_OVERFLOW, 0},
        {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1,5", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"inf", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"nan", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"   ", VT_R8, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        Var source;
        source.v = text(c.text);
        Var target;
        ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, c.type), c.hr)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (FAILED(c.hr)) {
            // Each failing case started from an empty target, and it stays VT_EMPTY.
            EXPECT_EQ(target.v.vt, VT_EMPTY);
            continue;
        }
        Var asDouble;
        // The result's type varies by case, so it is read back by converting it to VT_R8. Every
        // expected value is exactly representable as a double, which keeps the equality exact.
        ASSERT_EQ(VariantChangeType(&asDouble.v, &target.v, 0, VT_R8), S_OK);
        EXPECT_EQ(target.v.vt, c.type);
        EXPECT_EQ(asDouble.v.dblVal, c.expected);
    }
}

TEST(ChangeType, NumbersToText) {
    struct Case {
        VARIANT source;
        const char16_t* expected;
    };
    VARIANT single;
    VariantInit(&single);
    single.vt = VT_R4;
    VARIANT money;
    VariantInit(&money);
    money.vt = VT_CY;
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    VARIANT big;
    VariantInit(&big);
    big.vt = VT_UI8;
    big.ullVal = UINT64_MAX;
    // The lambda receives a copy of the base variant, applies the setter and returns it, so one
    // base variant of each type yields several cases.
    const auto with = [](VARIANT v, auto set) {
        set(v);
        return v;
    };
    // Doubles print with 15 significant digits: 1/3 shows fifteen threes, and -2/3 rounds its last
    // digit up to 7. 1e15 needs 16 digits and switches to exponent form. VT_R4 prints 7
    // significant digits. For dates, whole days count from 12/30/1899 and the fraction is the
    // time. Day 0 prints only the time, and a whole day prints only the date. -1.25 is day -1,
    // 12/29/1899, plus 6 hours.
    const Case cases[] = {
        {i4(-42), u"-42"},
        {big, u"18446744073709551615"},
        {r8(1.5), u"1.5"},
        {r8(0.1), u"0.1"},
        {r8(1e20), u"1E+20"},
        {r8(1e15), u"1E+15"},
        {r8(123456789012345.0), u"123456789012345"},
        {r8(1.0 / 3.0), u"0.333333333333333"},
        {r8(-2.0 / 3.0), u"-0.666666666666667"},
        {r8(0.0001), u"0.0001"},
        {r8(0.00001), u"1E-05"},
        {r8(-0.0), u"0"},
        {with(single, [](VARIANT& v) { v.fltVal = 0.1f; }), u"0.1"},
        {with(single, [](VARIANT& v) { v.fltVal = 1.0f / 3.0f; }), u"0.3333333"},
        {with(single, [](VARIANT& v) { v.fltVal = 16777216.0f; }), u"1.677722E+07"},
        {with(money, [](VARIANT& v) { v.cyVal = 15000; }), u"1.5"},
        {with(money, [](VARIANT& v) { v.cyVal = -12345; }), u"-1.2345"},
        {with(money, [](VARIANT& v) { v.cyVal = 70000; }), u"7"},
        {with(date, [](VARIANT& v) { v.date = 36526.0; }), u"1/1/2000"},
        {with(date, [](VARIANT& v) { v.date = 1.5; }), u"12/31/1899 12:00:00 PM"},
        {with(date, [](VARIANT& v) { v.date = 0.0; }), u"12:00:00 AM"},
        {with(date, [](VARIANT& v) { v.date = -1.25; }), u"12/29/1899 6:00:00 AM"},
    };
    for (const Case& c : cases) {
        Var target;
        ASSERT_EQ(VariantChangeType(&target.v, &c.source, 0, VT_BSTR), S_OK);
        ASSERT_EQ(target.v.vt, VT_BSTR);
        EXPECT_EQ(textOf(target.v), std::u16string(c.expected));
    }
}

TEST(ChangeType, TextToDatesAndCurrency) {
    struct Case {
        const char16_t* text;
        VARTYPE type;
        double expected;
    };
    const Case cases[] = {
        {u"1/1/2000", VT_DATE, 36526.0},
        {u"2000-01-01 12:00", VT_DATE, 36526.5},
        {u"12/29/1899 6:00:00 AM", VT_DATE, -1.25},
        {u"1.23456", VT_CY, 1.2346},  // 12345.6 units round to 12346
    };
    for (const Case& c : cases) {
        Var source;
        source.v = text(c.text);
        Var target;
        ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, c.type), S_OK);
        Var asDouble;
        ASSERT_EQ(VariantChangeType(&asDouble.v, &target.v, 0, VT_R8), S_OK);
        EXPECT_EQ(asDouble.v.dblVal, c.expected);
    }
    Var source;
    source.v = text(u"2/30/2000");
    Var target;
    EXPECT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_DATE), DISP_E_TYPEMISMATCH);
    // Assigning to v would overwrite the string without freeing it, so it is cleared first.
    VariantClear(&source.v);
    source.v = i4(3);
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_CY), S_OK);
    // 3 converted to currency is 3 × 10000 units.
    EXPECT_EQ(target.v.cyVal, 30000);
}

TEST(ChangeType, ByReferenceSourceAndInPlace) {
    SHORT number = -12;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_I2;
    byRef.piVal = &number;
    Var target;
    // The source is read through its pointer, giving the text of -12.
    ASSERT_EQ(VariantChangeType(&target.v, &byRef, 0, VT_BSTR), S_OK);
    EXPECT_EQ(textOf(target.v), u"-12");

    // The target is the source: the string is replaced by its number.
    Var value;
    value.v = text(u"12");
    ASSERT_EQ(VariantChangeType(&value.v, &value.v, 0, VT_I4), S_OK);
    EXPECT_EQ(value.v.vt, VT_I4);
    EXPECT_EQ(value.v.lVal, 12);
    // A failed conversion in place leaves the value as it was.
    Var word;
    word.v = text(u"twelve");
    EXPECT_EQ(VariantChangeType(&word.v, &word.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(textOf(word.v), u"twelve");
}

TEST(ChangeType, ObjectsGiveTheirValueProperty) {
    // The value is text, so converting to VT_I4 fetches it through Invoke and then parses "41".
    ValueObject object(text(u"41"));
    Var source;
    source.v.vt = VT_DISPATCH;
    source.v.pdispVal = &object;
    object.AddRef();
    Var target;
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_I4), S_OK);
    EXPECT_EQ(target.v.lVal, 41);
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(textOf(target.v), u"41");
    // Each of the two conversions called Invoke exactly once.
    EXPECT_EQ(object.invocations, 2);
    // VARIANT_NOVALUEPROP stops the value from being fetched, so the object cannot be converted
    // and Invoke is not called.
    EXPECT_EQ(VariantChangeType(&target.v, &source.v, VARIANT_NOVALUEPROP, VT_I4),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(object.invocations, 2);

    // VT_DISPATCH <-> VT_UNKNOWN by QueryInterface.
    ASSERT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(target.v.vt, VT_UNKNOWN);
    EXPECT_EQ(target.v.punkVal, static_cast<IUnknown*>(&object));
    // The conversion back to VT_DISPATCH runs in place on the VT_UNKNOWN result.
    ASSERT_EQ(VariantChangeType(&target.v, &target.v, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(target.v.vt, VT_DISPATCH);
    VariantClear(&target.v);
    VariantClear(&source.v);
    // Back to 1: every reference added by the QueryInterface calls was released.
    EXPECT_EQ(object.references, 1u);

    // This object refuses IDispatch, so it can neither become VT_DISPATCH nor have its value read
    // for VT_I4.
    ValueObject plain(i4(1), false);
    source.v.vt = VT_UNKNOWN;
    source.v.punkVal = &plain;
    plain.AddRef();
    EXPECT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&source.v);
    EXPECT_EQ(plain.references, 1u);

    // An object whose value is itself gives up instead of recursing forever.
    VARIANT nothing;
    VariantInit(&nothing);
    ValueObject loop(nothing);
    loop.value.vt = VT_DISPATCH;
    loop.value.pdispVal = &loop;
    // loop's own value holds this reference to itself, so after source is cleared the count stays
    // 2 instead of 1.
    loop.AddRef();
    source.v.vt = VT_DISPATCH;
    source.v.pdispVal = &loop;
    loop.AddRef();
    EXPECT_EQ(VariantChangeType(&target.v, &source.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&source.v);
    EXPECT_EQ(loop.references, 2u);
    Var number;
    number.v = i4(3);
    EXPECT_EQ(VariantChangeType(&target.v, &number.v, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
}

TEST(ChangeType, ArraysOnlyToTheSameArrayType) {
    Var array;
    array.v.vt = VT_ARRAY | VT_I4;
    array.v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    Var target;
    // The only allowed conversion is to the identical array type, and it produces a separate copy
    // of the array.
    ASSERT_EQ(VariantChangeType(&target.v, &array.v, 0, VT_ARRAY | VT_I4), S_OK);
    EXPECT_NE(target.v.parray, array.v.parray);
    EXPECT_EQ(VariantChangeType(&target.v, &array.v, 0, VT_ARRAY | VT_I2), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&target.v, &array.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    Var number;
    number.v = i4(1);
    EXPECT_EQ(VariantChangeType(&target.v, &number.v, 0, VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(ChangeType, ErrorCodesOnlyThroughI4) {
    Var code;
    code.v.vt = VT_ERROR;
    code.v.scode = DISP_E_PARAMNOTFOUND;
    Var target;
    // An error code converts to VT_I4 carrying the code, and that VT_I4 converts back to VT_ERROR
    // in place; text and doubles are refused.
    ASSERT_EQ(VariantChangeType(&target.v, &code.v, 0, VT_I4), S_OK);
    EXPECT_EQ(target.v.lVal, DISP_E_PARAMNOTFOUND);
    ASSERT_EQ(VariantChangeType(&target.v, &target.v, 0, VT_ERROR), S_OK);
    EXPECT_EQ(target.v.scode, DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(VariantChangeType(&target.v, &code.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&target.v, &code.v, 0, VT_R8), DISP_E_TYPEMISMATCH);
}

}  // namespace
