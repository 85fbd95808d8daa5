// Calls a member through IDispatch by dispatch identifier, as the program does: arguments in
// source order (they are passed reversed), arrays and out values by reference.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "comlite/comlite.h"

namespace testing_support {

namespace detail {
inline VARIANT typed(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    return v;
}
}  // namespace detail

inline VARIANT i4(LONG value) {
    VARIANT v = detail::typed(VT_I4);
    v.lVal = value;
    return v;
}

inline VARIANT ui4(ULONG value) {
    VARIANT v = detail::typed(VT_UI4);
    v.ulVal = value;
    return v;
}

inline VARIANT r8(double value) {
    VARIANT v = detail::typed(VT_R8);
    v.dblVal = value;
    return v;
}

// A Boolean as callers pass it: -1 for true.
inline VARIANT boolean(bool value) {
    VARIANT v = detail::typed(VT_BOOL);
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// A VARIANT_BOOL with any raw value, for members that treat values other than -1 apart.
inline VARIANT rawBool(VARIANT_BOOL value) {
    VARIANT v = detail::typed(VT_BOOL);
    v.boolVal = value;
    return v;
}

// A string argument; the string stays the caller's.
inline VARIANT bstrArg(BSTR value) {
    VARIANT v = detail::typed(VT_BSTR);
    v.bstrVal = value;
    return v;
}

// An array argument that refers to the caller's array variable.
inline VARIANT arrayRef(SAFEARRAY** slot, VARTYPE element = VT_UI1) {
    VARIANT v = detail::typed(static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | element));
    v.pparray = slot;
    return v;
}

inline VARIANT longRef(LONG* value) {
    VARIANT v = detail::typed(VT_BYREF | VT_I4);
    v.plVal = value;
    return v;
}

inline VARIANT ulongRef(ULONG* value) {
    VARIANT v = detail::typed(VT_BYREF | VT_UI4);
    v.pulVal = value;
    return v;
}

inline VARIANT boolRef(VARIANT_BOOL* value) {
    VARIANT v = detail::typed(VT_BYREF | VT_BOOL);
    v.pboolVal = value;
    return v;
}

inline HRESULT callMethod(IDispatch* object, DISPID id, const std::vector<VARIANT>& args,
                          VARIANT* result = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                          nullptr, nullptr);
}

inline HRESULT callMethod(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args,
                          VARIANT* result = nullptr) {
    return callMethod(object, id, std::vector<VARIANT>(args), result);
}

inline VARIANT getProperty(IDispatch* object, DISPID id) {
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                   nullptr);
    return result;
}

inline HRESULT putProperty(IDispatch* object, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                          nullptr, nullptr);
}

}  // namespace testing_support
