// IDispatch over a type-library table, as automation clients call it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comlite/typeinfo.hpp"
#include "comlite/utf.hpp"

namespace {

// There is one pure virtual per table entry; the trailing comments name the parameter kind each
// member exercises.
struct ISample : IDispatch {
    virtual HRESULT Scale(LONG factor, double* value) = 0;                    // in, in/out
    virtual HRESULT Describe(BSTR name, LONG count, VARIANT_BOOL* ok) = 0;    // retval
    virtual HRESULT Fill(LONG width, LONG height, LONG color) = 0;            // optional
    virtual HRESULT TakeArray(SAFEARRAY** image) = 0;                         // array in
    virtual HRESULT MakeArray(SAFEARRAY** image, VARIANT_BOOL* success) = 0;  // out, retval
    virtual HRESULT Fail() = 0;
    virtual HRESULT get_Level(double* value) = 0;
    virtual HRESULT put_Level(double value) = 0;
    virtual HRESULT Paint(OLE_COLOR color) = 0;
};

// Each list gives parameters in source order; optionalIn supplies 7 for Color when a caller leaves
// it out.
constexpr com::ParamInfo kScaleParams[] = {com::in("Factor", VT_I4), com::inOut("Value", VT_R8)};
constexpr com::ParamInfo kDescribeParams[] = {com::in("Name", VT_BSTR), com::in("Count", VT_I4),
                                              com::retval("Ok", VT_BOOL)};
constexpr com::ParamInfo kFillParams[] = {com::in("Width", VT_I4), com::in("Height", VT_I4),
                                          com::optionalIn("Color", VT_I4, 7)};
constexpr com::ParamInfo kTakeArrayParams[] = {com::inRef("Image", VT_ARRAY | VT_UI1)};
constexpr com::ParamInfo kPaintParams[] = {com::in("Color", VT_UI4)};
constexpr com::ParamInfo kMakeArrayParams[] = {com::out("Image", VT_ARRAY | VT_UI1),
                                               com::retval("Success", VT_BOOL)};

// The first macro argument is the dispatch ID. The Level getter and setter share 0x10 and are told
// apart by the Invoke flags, as the properties test shows.
constexpr com::MemberInfo kMembers[] = {
    COM_METHOD(1, ISample, Scale, "Scale a value.", kScaleParams),
    COM_METHOD(2, ISample, Describe, "Describe.", kDescribeParams),
    COM_METHOD(3, ISample, Fill, "Fill.", kFillParams),
    COM_METHOD(4, ISample, TakeArray, "Take an array.", kTakeArrayParams),
    COM_METHOD(5, ISample, MakeArray, "Make an array.", kMakeArrayParams),
    COM_METHOD(6, ISample, Fail, "Fail.", com::noParams),
    COM_PROPGET(0x10, ISample, Level, VT_R8, "Level."),
    COM_PROPPUT(0x10, ISample, Level, VT_R8, "Level."),
    COM_METHOD(7, ISample, Paint, "Paint.", kPaintParams),
};

constexpr IID kSampleIid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
constexpr com::InterfaceInfo kSample{"ISample", kSampleIid, kMembers};

// Sample records what each member received, so tests can check the arguments that invoke
// converted. Reference counting is a constant 1 because the object lives in the fixture and is
// never freed through Release.
class Sample final : public ISample {
  public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Both IDispatch entry points forward to the shared com helpers with the kSample table; type
    // information is not needed by these tests.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return com::getIDsOfNames(kSample, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        return com::invoke(kSample, static_cast<ISample*>(this), id, flags, params, result, excep,
                           argErr);
    }

    // Writes the product back through the pointer and also keeps it in scaled, so a test can see
    // it even when the pointer leads to a temporary the caller never sees.
    HRESULT Scale(LONG factor, double* value) override {
        *value *= factor;
        scaled = *value;
        return S_OK;
    }
    HRESULT Describe(BSTR name, LONG count, VARIANT_BOOL* ok) override {
        lastName = com::toUtf8(name);
        lastCount = count;
        *ok = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Fill(LONG width, LONG height, LONG color) override {
        fill = {width, height, color};
        return S_OK;
    }
    HRESULT TakeArray(SAFEARRAY** image) override {
        // Keeps only the pointer; the test that passed the array still owns and destroys it.
        takenArray = image != nullptr ? *image : nullptr;
        return S_OK;
    }
    // The new three-byte array goes to the caller, who must destroy it.
    HRESULT MakeArray(SAFEARRAY** image, VARIANT_BOOL* success) override {
        *image = SafeArrayCreateVector(VT_UI1, 0, 3);
        *success = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Fail() override { return E_FAIL; }
    HRESULT get_Level(double* value) override {
        *value = level;
        return S_OK;
    }
    HRESULT put_Level(double value) override {
        level = value;
        return S_OK;
    }
    HRESULT Paint(OLE_COLOR color) override {
        painted = color;
        return S_OK;
    }

    std::string lastName;
    LONG lastCount = 0;
    std::vector<LONG> fill;
    SAFEARRAY* takenArray = nullptr;
    double level = 0.0;
    double scaled = 0.0;
    OLE_COLOR painted = 0;
};

// i4 and text build by-value argument variants. The BSTR from text belongs to the variant and is
// freed when call clears it.
VARIANT i4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT text(const char* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringUtf8(value, -1);
    return v;
}

class DispatchTest : public ::testing::Test {
  protected:
    // Arguments are given in source order and passed reversed, as clients do.
    HRESULT call(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr,
                 WORD flags = DISPATCH_METHOD) {
        // The copies are shallow, so clearing only the reversed copy frees each BSTR exactly once.
        // By-reference variants point at test locals and own nothing.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // No test expects this value, so a check of argErr shows that Invoke wrote it.
        argErr = 0xFFFF;
        const HRESULT hr = sample.Invoke(id, IID_NULL, 0, flags, &params, result, &excep, &argErr);
        for (VARIANT& v : reversed) {
            VariantClear(&v);
        }
        return hr;
    }

    Sample sample;
    EXCEPINFO excep{};
    UINT argErr = 0;
};

TEST_F(DispatchTest, CoercesByValueArgumentsAndReturnsRetval) {
    VARIANT result;
    VariantInit(&result);
    // "12" as text and 3.6 as a double both become longs; 3.6 rounds to 4.
    VARIANT count;
    VariantInit(&count);
    count.vt = VT_R8;
    count.dblVal = 3.6;
    // Describe's third parameter is a retval, so two arguments are enough and the flag comes back
    // in result.
    ASSERT_EQ(call(2, {text("frame"), count}, &result), S_OK);
    EXPECT_EQ(sample.lastName, "frame");
    EXPECT_EQ(sample.lastCount, 4);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    ASSERT_EQ(call(2, {text("x"), text("12")}, &result), S_OK);
    EXPECT_EQ(sample.lastCount, 12);
}

TEST_F(DispatchTest, ReportsTheFailingArgumentIndex) {
    // Arguments are reversed in DISPPARAMS: the second source argument has index 0.
    EXPECT_EQ(call(2, {text("x"), text("not a number")}), DISP_E_TYPEMISMATCH);
    // In the Fill call below, the null Width is the first source argument and so has index 1 of
    // two.
    EXPECT_EQ(argErr, 0u);
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_NULL;
    EXPECT_EQ(call(3, {bad, i4(1)}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
}

TEST_F(DispatchTest, ChecksArgumentCountsAndFillsOptionalDefaults) {
    // Fill needs Width and Height and takes at most three arguments, so one argument and four
    // arguments are both refused.
    EXPECT_EQ(call(3, {i4(1)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(call(3, {i4(1), i4(2), i4(3), i4(4)}), DISP_E_BADPARAMCOUNT);
    ASSERT_EQ(call(3, {i4(1), i4(2)}), S_OK);
    EXPECT_EQ(sample.fill, (std::vector<LONG>{1, 2, 7}));
    VARIANT missing;
    VariantInit(&missing);
    // A VT_ERROR holding DISP_E_PARAMNOTFOUND marks a missing argument. In the optional Color slot
    // the default 7 is used; in the required Width slot the call fails.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    ASSERT_EQ(call(3, {i4(4), i4(5), missing}), S_OK);
    EXPECT_EQ(sample.fill, (std::vector<LONG>{4, 5, 7}));
    EXPECT_EQ(call(3, {missing, i4(5)}), DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(DispatchTest, PassesByReferenceArgumentsThrough) {
    double value = 2.5;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &value;
    // The member multiplies the caller's double in place: 2.5 * 4 gives 10.
    ASSERT_EQ(call(1, {i4(4), ref}), S_OK);
    EXPECT_EQ(value, 10.0);

    // A variant passed by reference that holds the right type works too.
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_R8;
    inner.dblVal = 1.5;
    VARIANT byVariant;
    VariantInit(&byVariant);
    byVariant.vt = VT_BYREF | VT_VARIANT;
    byVariant.pvarVal = &inner;
    ASSERT_EQ(call(1, {i4(2), byVariant}), S_OK);
    EXPECT_EQ(inner.dblVal, 3.0);

    // A reference of another type is refused, not converted.
    LONG wrong = 1;
    VARIANT wrongRef;
    VariantInit(&wrongRef);
    wrongRef.vt = VT_BYREF | VT_I4;
    wrongRef.plVal = &wrong;
    EXPECT_EQ(call(1, {i4(2), wrongRef}), DISP_E_TYPEMISMATCH);
    // Value is the last source argument, hence index 0.
    EXPECT_EQ(argErr, 0u);
}

TEST_F(DispatchTest, ArraysComeByReferenceOrByValueAndGoOut) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    ref.pparray = &array;
    // A byte array is accepted as a reference, where the member receives the caller's pointer, and
    // also by value.
    ASSERT_EQ(call(4, {ref}), S_OK);
    EXPECT_EQ(sample.takenArray, array);

    VARIANT byValue;
    VariantInit(&byValue);
    byValue.vt = VT_ARRAY | VT_UI1;
    byValue.parray = array;
    // This variant is built by hand and passed straight to Invoke, so it is never cleared and the
    // array is released only once, below. Null excep and argErr are accepted as well.
    DISPPARAMS params{&byValue, nullptr, 1, 0};
    ASSERT_EQ(sample.Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(sample.takenArray, array);
    SafeArrayDestroy(array);

    SAFEARRAY* made = nullptr;
    VARIANT outRef;
    VariantInit(&outRef);
    outRef.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    outRef.pparray = &made;
    VARIANT result;
    VariantInit(&result);
    // The out parameter receives the new array through the caller's pointer, while the retval
    // lands in result.
    ASSERT_EQ(call(5, {outRef}, &result), S_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    SafeArrayDestroy(made);
}

TEST_F(DispatchTest, PropertiesAndMembersAreFoundByKind) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = 0.5F;
    DISPID putId = DISPID_PROPERTYPUT;
    // A property put carries one named argument with DISPID_PROPERTYPUT; the float 0.5 is
    // converted to the double the setter takes.
    DISPPARAMS put{&value, &putId, 1, 1};
    ASSERT_EQ(
        sample.Invoke(0x10, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(sample.level, 0.5);

    VARIANT result;
    VariantInit(&result);
    // With both flags set, 0x10 resolves to the getter, whose value comes back as VT_R8.
    ASSERT_EQ(call(0x10, {}, &result, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 0.5);

    EXPECT_EQ(call(0x99, {}), DISP_E_MEMBERNOTFOUND);
    // Dispatch ID 1 exists only as a method, so a put to it is not found.
    EXPECT_EQ(call(1, {}, nullptr, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchTest, FailingMemberComesBackAsException) {
    // A failing HRESULT from the member becomes DISP_E_EXCEPTION, with the member's own code in
    // excep.scode.
    EXPECT_EQ(call(6, {}), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_FAIL);
}

TEST_F(DispatchTest, NamesAreFoundIgnoringCase) {
    std::u16string member = u"fILL";
    std::u16string param = u"color";
    std::u16string unknown = u"Nope";
    LPOLESTR names[] = {member.data(), param.data(), unknown.data()};
    DISPID ids[3] = {};
    // The first name is matched against members and the rest against that member's parameters,
    // which gives Color its position 2. One unknown name fails the whole call, yet the other IDs
    // are still filled and the unknown one gets DISPID_UNKNOWN.
    EXPECT_EQ(sample.GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);

    std::u16string level = u"LEVEL";
    LPOLESTR one[] = {level.data()};
    EXPECT_EQ(sample.GetIDsOfNames(IID_NULL, one, 1, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 0x10);
}

TEST_F(DispatchTest, NamedArgumentsFillTheirParameters) {
    VARIANT args[3] = {i4(9), i4(2), i4(1)};  // Color by name, then Height and Width reversed
    DISPID named[] = {2};
    // Named arguments come first in rgvarg, so the one value named 2 (Color) is args[0] and the
    // positional values follow in reverse.
    DISPPARAMS params{args, named, 3, 1};
    ASSERT_EQ(sample.Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(sample.fill, (std::vector<LONG>{1, 2, 9}));
}

}  // namespace

namespace {

TEST_F(DispatchTest, RetvalMayComeAsALastArgumentByReference) {
    // Describe(Name, Count, Ok retval) called with Ok as a variable, as its parameter list
    // shows it: the flag lands in the variable and the result stays empty.
    VARIANT_BOOL ok = 7;
    VARIANT okRef;
    VariantInit(&okRef);
    okRef.vt = VT_BYREF | VT_BOOL;
    okRef.pboolVal = &ok;
    VARIANT result;
    VariantInit(&result);
    // The flag lands in the variable given by reference, so no retval is returned and result stays
    // empty.
    ASSERT_EQ(call(2, {text("frame"), i4(3), okRef}, &result), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(result.vt, VT_EMPTY);
    EXPECT_EQ(sample.lastCount, 3);

    // MakeArray(Image out, Success retval) with both slots given.
    SAFEARRAY* made = nullptr;
    VARIANT arrayRef;
    VariantInit(&arrayRef);
    arrayRef.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    arrayRef.pparray = &made;
    VARIANT_BOOL success = 0;
    VARIANT successRef;
    VariantInit(&successRef);
    successRef.vt = VT_BYREF | VT_BOOL;
    successRef.pboolVal = &success;
    ASSERT_EQ(call(5, {arrayRef, successRef}), S_OK);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(success, VARIANT_TRUE);
    SafeArrayDestroy(made);

    // The slot must be a reference of its type; one argument more is still too many, and a
    // property get takes no such argument.
    EXPECT_EQ(call(2, {text("x"), i4(1), i4(0)}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(call(2, {text("x"), i4(1), okRef, okRef}), DISP_E_BADPARAMCOUNT);
    double level = 0.0;
    VARIANT levelRef;
    VariantInit(&levelRef);
    levelRef.vt = VT_BYREF | VT_R8;
    levelRef.pdblVal = &level;
    EXPECT_EQ(call(0x10, {levelRef}, &result, DISPATCH_PROPERTYGET), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchTest, ValueForAByReferenceInputGoesThroughATemporary) {
    // Scale(Factor, Value in/out) with a literal for Value: the member reads the converted
    // value and its write is dropped.
    ASSERT_EQ(call(1, {i4(4), i4(3)}), S_OK);
    EXPECT_EQ(sample.scaled, 12.0);
    VARIANT bad = text("not a number");
    EXPECT_EQ(call(1, {i4(4), bad}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
}

}  // namespace

namespace {

TEST_F(DispatchTest, SignedColourVariableKeepsItsBits) {
    // A system colour held in a signed 32-bit variable, passed by reference.
    LONG color = static_cast<LONG>(0x8000000FU);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &color;
    ASSERT_EQ(call(7, {ref}), S_OK);
    EXPECT_EQ(sample.painted, 0x8000000FU);
    ASSERT_EQ(call(7, {i4(-1)}), S_OK);
    EXPECT_EQ(sample.painted, 0xFFFFFFFFU);
}

}  // namespace
