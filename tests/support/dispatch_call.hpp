// Calls a member through IDispatch by dispatch identifier, as the program does: arguments in
// source order (they are passed reversed), arrays by reference.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "comlite/comlite.h"

namespace testing_support {

inline VARIANT longArg(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

inline VARIANT doubleArg(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

inline VARIANT boolArg(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// An array argument that refers to the caller's array variable.
inline VARIANT arrayRef(SAFEARRAY** slot) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    v.pparray = slot;
    return v;
}

inline HRESULT callMethod(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args,
                          VARIANT* result = nullptr) {
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                          nullptr, nullptr);
}

}  // namespace testing_support
