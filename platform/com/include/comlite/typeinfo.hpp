// Type-library tables: the members of a dispatch interface with their dispatch identifiers,
// kinds, parameters, defaults and help strings. The same tables drive IDispatch::Invoke and
// GetIDsOfNames and the registry keys of a library; no code generator is needed.
//
// A library declares its interface as a C++ abstract class in table order and lists its
// members with COM_METHOD / COM_PROPGET / COM_PROPPUT, each of which binds the member's
// entry in the table to the class's member function through a thunk.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "comlite/comlite.h"

namespace com {

enum class MemberKind : uint8_t { Method, PropertyGet, PropertyPut };

// Parameter flags, as a type library marks them.
enum ParamFlag : uint8_t {
    ParamIn = 1,
    ParamOut = 2,
    ParamRetval = 4,
    ParamOptional = 8,
};

struct ParamInfo {
    std::string_view name;
    VARTYPE type;  // VT_BYREF marks a pointer parameter; VT_ARRAY | VT_UI1 an array
    uint8_t flags = ParamIn;
    int32_t defaultValue = 0;  // for optional parameters

    constexpr bool isOut() const { return (flags & ParamOut) != 0; }
    constexpr bool isRetval() const { return (flags & ParamRetval) != 0; }
    constexpr bool isOptional() const { return (flags & ParamOptional) != 0; }
    constexpr bool isByRef() const { return (type & VT_BYREF) != 0; }
    constexpr VARTYPE valueType() const { return static_cast<VARTYPE>(type & ~VT_BYREF); }
};

// Calls the member on the interface pointer with arguments already in their declared
// types: a by-value argument sits in the variant's value, a pointer in `byref`.
using MemberThunk = HRESULT (*)(void* self, VARIANT* args);

struct MemberInfo {
    DISPID id;
    MemberKind kind;
    std::string_view name;
    std::span<const ParamInfo> params;
    std::string_view help;
    MemberThunk call;
};

struct EnumValueInfo {
    std::string_view name;
    int32_t value;
};

struct EnumInfo {
    std::string_view name;
    std::span<const EnumValueInfo> values;
};

struct InterfaceInfo {
    std::string_view name;
    IID iid;
    std::span<const MemberInfo> members;
    bool dispatchOnly = false;  // a dispinterface (events), not a dual interface
};

// ---- the dispatch engine ---------------------------------------------------------------

// Finds the member for a dispatch identifier and invocation kind; null when none.
COMLITE_API const MemberInfo* findMember(const InterfaceInfo& info, DISPID id, WORD flags);

// Standard IDispatch::Invoke over a table: checks the argument count, fills in optional
// parameters, coerces by-value arguments to their declared types, passes by-reference
// arguments through (a value given for a by-reference input goes through a temporary),
// returns a retval or property value in `result` (a method's retval may instead be passed
// as a last argument by reference), and reports
// DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL or
// DISP_E_TYPEMISMATCH (with the failing argument's index in argErr). A failing member
// result comes back as DISP_E_EXCEPTION with its code in the exception record.
COMLITE_API HRESULT invoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

// Standard IDispatch::GetIDsOfNames over a table: the first name is a member, the others
// its parameters (their positions); names compare ignoring case.
COMLITE_API HRESULT getIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count,
                                  DISPID* ids);

// IDispatch::GetTypeInfoCount and GetTypeInfo of objects described by tables: they offer no
// type-information objects (clients find members with GetIDsOfNames).
inline HRESULT typeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}
inline HRESULT noTypeInfo(ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

// ---- binding a table entry to a member function ----------------------------------------

namespace detail {

template <class T>
T fromVariant(VARIANT& v) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<T>(v.byref);
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(v.lVal);
    } else if constexpr (std::is_same_v<T, double>) {
        return v.dblVal;
    } else if constexpr (std::is_same_v<T, float>) {
        return v.fltVal;
    } else if constexpr (sizeof(T) == 1) {
        return static_cast<T>(v.bVal);
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(v.iVal);
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(v.lVal);
    } else {
        static_assert(sizeof(T) == 8, "unsupported parameter type");
        return static_cast<T>(v.llVal);
    }
}

template <auto Method>
struct Thunk;

template <class C, class... Args, HRESULT (C::*Method)(Args...)>
struct Thunk<Method> {
    static HRESULT call(void* self, VARIANT* args) {
        return callWith(static_cast<C*>(self), args, std::index_sequence_for<Args...>{});
    }
    template <size_t... I>
    static HRESULT callWith(C* object, [[maybe_unused]] VARIANT* args, std::index_sequence<I...>) {
        return (object->*Method)(fromVariant<Args>(args[I])...);
    }
    static constexpr size_t arity = sizeof...(Args);
};

}  // namespace detail

template <auto Method>
constexpr MemberThunk thunk() {
    return &detail::Thunk<Method>::call;
}

// Parameter shorthands for tables.
constexpr ParamInfo in(std::string_view name, VARTYPE type) {
    return {name, type, ParamIn, 0};
}
constexpr ParamInfo optionalIn(std::string_view name, VARTYPE type, int32_t defaultValue) {
    return {name, type, static_cast<uint8_t>(ParamIn | ParamOptional), defaultValue};
}
constexpr ParamInfo inRef(std::string_view name, VARTYPE type) {
    return {name, static_cast<VARTYPE>(type | VT_BYREF), ParamIn, 0};
}
constexpr ParamInfo out(std::string_view name, VARTYPE type) {
    return {name, static_cast<VARTYPE>(type | VT_BYREF), ParamOut, 0};
}
constexpr ParamInfo inOut(std::string_view name, VARTYPE type) {
    return {name, static_cast<VARTYPE>(type | VT_BYREF), static_cast<uint8_t>(ParamIn | ParamOut),
            0};
}
constexpr ParamInfo retval(std::string_view name, VARTYPE type) {
    return {name, static_cast<VARTYPE>(type | VT_BYREF),
            static_cast<uint8_t>(ParamOut | ParamRetval), 0};
}

}  // namespace com

// Table entries: the member function's parameters must match the listed ParamInfos.
#define COM_METHOD(id, Class, Name, help, params)                                    \
    com::MemberInfo {                                                                \
        id, com::MemberKind::Method, #Name, params, help, com::thunk<&Class::Name>() \
    }
#define COM_PROPGET(id, Class, Name, type, help)                                            \
    com::MemberInfo {                                                                       \
        id, com::MemberKind::PropertyGet, #Name, com::detail::propParams<type, true>, help, \
            com::thunk<&Class::get_##Name>()                                                \
    }
#define COM_PROPPUT(id, Class, Name, type, help)                                             \
    com::MemberInfo {                                                                        \
        id, com::MemberKind::PropertyPut, #Name, com::detail::propParams<type, false>, help, \
            com::thunk<&Class::put_##Name>()                                                 \
    }

namespace com::detail {
template <VARTYPE Type, bool Get>
inline constexpr ParamInfo propParams[] = {Get ? retval("Value", Type) : in("Value", Type)};
}  // namespace com::detail

namespace com {
inline constexpr std::span<const ParamInfo> noParams{};
}  // namespace com
