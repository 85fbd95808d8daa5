// Sizes of the variant types.
#pragma once

#include <cstddef>

#include "comlite/comlite.h"

namespace com {

// Bytes a value of a fixed-size scalar type takes (numbers, Booleans, currency, dates,
// error codes); 0 for every other type.
constexpr size_t scalarSize(VARTYPE type) {
    switch (type) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        default:
            return 0;
    }
}

// Bytes a value of the type takes where it is stored by itself (an array element, the target
// of a reference): scalars, and a pointer for strings and objects; 0 for others.
constexpr size_t storedSize(VARTYPE type) {
    if (type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH) {
        return sizeof(void*);
    }
    return scalarSize(type);
}

}  // namespace com
