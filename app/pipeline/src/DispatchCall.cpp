/*
 * Wraps calls made through COM's IDispatch: small builders make argument VARIANTs, and Call,
 * GetProperty and PutProperty pass them to IDispatch::Invoke, turning a failed call into a
 * RunTimeError. The value builders fill the VARIANT itself, while Text and the Ref builders store
 * only a pointer, so what it points to must outlive the call. A returned VARIANT belongs to the
 * caller, who must clear it, except where CallVoid, PutProperty, TextProperty and ResultAsInt32
 * clear it themselves.
 */
#include "DispatchCall.hpp"

#include <algorithm>
#include <vector>

#include "comlite/utf.hpp"

namespace pipeline::dispatch {
namespace {

// VariantInit leaves the VARIANT empty; only the type tag is set here, so each builder must fill
// the member that matches it.
VARIANT Typed(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    return v;
}

// SysStringLen gives the length in UTF-16 units, so embedded null characters are kept; a null BSTR
// reads as an empty string.
QString FromBstr(BSTR text) {
    return text == nullptr ? QString()
                           : QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}

// The description is copied before the three strings are freed; fields Invoke left unset are null
// from the caller's zeroing, and freeing a null BSTR does nothing. The HRESULT becomes the error
// number.
[[noreturn]] void RaiseFailure(HRESULT status, EXCEPINFO& exception) {
    const QString description = FromBstr(exception.bstrDescription);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    throw RunTimeError(static_cast<long>(status), description);
}

VARIANT Invoke(IDispatch* object, DISPID id, WORD flags, DISPPARAMS& params) {
    if (object == nullptr) {
        // A null object raises error 91 with no description before any call is attempted.
        throw RunTimeError(91, QString());
    }
    VARIANT result;
    VariantInit(&result);
    // Zeroed so that the BSTR fields RaiseFailure frees are null unless Invoke filled them.
    EXCEPINFO exception{};
    UINT argumentError = 0;
    const HRESULT status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                          &result, &exception, &argumentError);
    if (FAILED(status)) {
        // Whatever Invoke may have put in result is freed before the error is raised.
        VariantClear(&result);
        RaiseFailure(status, exception);
    }
    return result;
}

}  // namespace

// Copies the QString's UTF-16 units, embedded nulls included, into a new BSTR that the destructor
// frees.
Bstr::Bstr(const QString& text)
    : value_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                               static_cast<UINT>(text.size()))) {}

Bstr::~Bstr() {
    SysFreeString(value_);
}

VARIANT Text(const Bstr& text) {
    VARIANT v = Typed(VT_BSTR);
    // Only the pointer is stored, without a copy, and this VARIANT must not be cleared: the Bstr
    // frees the string, so it must outlive the call that uses this VARIANT.
    v.bstrVal = text.get();
    return v;
}

VARIANT Int32(LONG value) {
    VARIANT v = Typed(VT_I4);
    v.lVal = value;
    return v;
}

VARIANT Double(double value) {
    VARIANT v = Typed(VT_R8);
    v.dblVal = value;
    return v;
}

VARIANT Boolean(bool value) {
    VARIANT v = Typed(VT_BOOL);
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The called method can write back into *value through this argument, so the LONG must live until
// the call returns.
VARIANT Int32Ref(LONG* value) {
    VARIANT v = Typed(VT_BYREF | VT_I4);
    v.plVal = value;
    return v;
}

VARIANT BooleanRef(VARIANT_BOOL* value) {
    VARIANT v = Typed(VT_BYREF | VT_BOOL);
    v.pboolVal = value;
    return v;
}

VARIANT ArrayRef(SAFEARRAY** slot) {
    VARIANT v = Typed(VT_BYREF | VT_ARRAY | VT_UI1);
    v.pparray = slot;
    return v;
}

VARIANT Call(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args) {
    // IDispatch::Invoke takes positional arguments last to first, so the list is reversed: Call(o,
    // id, {a, b}) passes b, a. The arguments are not cleared here; they stay the caller's.
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return Invoke(object, id, DISPATCH_METHOD, params);
}

void CallVoid(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args) {
    VARIANT result = Call(object, id, args);
    VariantClear(&result);
}

VARIANT GetProperty(IDispatch* object, DISPID id) {
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    return Invoke(object, id, DISPATCH_PROPERTYGET, params);
}

void PutProperty(IDispatch* object, DISPID id, VARIANT value) {
    // A property put needs its one value passed as the named argument DISPID_PROPERTYPUT; Invoke
    // does not accept it otherwise.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    VARIANT result = Invoke(object, id, DISPATCH_PROPERTYPUT, params);
    VariantClear(&result);
}

QString TextProperty(IDispatch* object, DISPID id) {
    VARIANT result = GetProperty(object, id);
    QString text;
    // A result that is not a non-null BSTR gives an empty string; the result is cleared either
    // way.
    if (result.vt == VT_BSTR && result.bstrVal != nullptr) {
        text = QString::fromUtf16(result.bstrVal,
                                  static_cast<qsizetype>(SysStringLen(result.bstrVal)));
    }
    VariantClear(&result);
    return text;
}

LONG ResultAsInt32(VARIANT result) {
    VARIANT number;
    VariantInit(&number);
    const HRESULT status = VariantChangeType(&number, &result, 0, VT_I4);
    // result came by value but still holds the caller's resources, so clearing it here frees them
    // and the caller must not clear it again. A value that cannot be converted, or does not fit a
    // LONG, raises 13 "Type mismatch".
    VariantClear(&result);
    if (FAILED(status)) {
        throw RunTimeError(13, QStringLiteral("Type mismatch"));
    }
    return number.lVal;
}

}  // namespace pipeline::dispatch
