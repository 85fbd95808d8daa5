// IDispatch over type-library tables.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "comlite/typeinfo.hpp"

namespace com {

namespace {

// Only the ASCII capitals A to Z are folded; every other code unit compares exactly, so names
// match without regard to case only in their ASCII letters.
char16_t foldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Walks the ASCII name and requires text to match it unit by unit and then end exactly there. For
// example, "Color" matches u"COLOR", but it does not match u"Colors", because text[5] is 's'
// rather than 0. A null text never matches.
bool equalsIgnoringCase(std::string_view ascii, const OLECHAR* text) {
    if (text == nullptr) {
        return false;
    }
    size_t i = 0;
    for (; i < ascii.size(); ++i) {
        if (text[i] == 0 || foldCase(text[i]) != foldCase(static_cast<char16_t>(ascii[i]))) {
            return false;
        }
    }
    return text[i] == 0;
}

// A put or putref flag outranks a method flag. Flags that contain neither, including 0, are read
// as a property get.
MemberKind requestedKind(WORD flags) {
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        return MemberKind::PropertyPut;
    }
    return (flags & DISPATCH_METHOD) != 0 ? MemberKind::Method : MemberKind::PropertyGet;
}

// Returns the first member in table order that has both the id and the kind; a property's get and
// put share an id and are told apart only by kind.
const MemberInfo* findByKind(const InterfaceInfo& info, DISPID id, MemberKind kind) {
    for (const MemberInfo& m : info.members) {
        if (m.id == id && m.kind == kind) {
            return &m;
        }
    }
    return nullptr;
}

// Covers both ways an argument can be absent: no rgvarg entry was placed in its slot (null), or
// the client passed the VT_ERROR/DISP_E_PARAMNOTFOUND marker for an omitted optional argument.
bool isMissing(const VARIANT* v) {
    return v == nullptr || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

// Unwraps a single level of Variant-by-reference; a null inner pointer leaves the wrapper itself.
const VARIANT* dereferenceVariant(const VARIANT* v) {
    return v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr ? v->pvarVal : v;
}

// The arguments of one call in declaration order, with what must be released afterwards.
class CallFrame {
  public:
    // Every VARIANT starts empty, so the destructor can clear all of them whether or not binding
    // reached them; args_ is handed to the member as one contiguous array.
    explicit CallFrame(size_t count)
        : args_(count), owned_(count, false), holders_(count), temporaries_(count) {
        for (VARIANT& v : args_) {
            VariantInit(&v);
        }
        for (VARIANT& v : temporaries_) {
            VariantInit(&v);
        }
        for (VARIANT& v : retval_) {
            VariantInit(&v);
        }
    }
    // Arguments are cleared only when owned, that is, when they are converted copies; arguments
    // that borrow the caller's arrays or pointers are left alone. The retval is cleared unless
    // invoke has moved it out.
    ~CallFrame() {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (owned_[i]) {
                VariantClear(&args_[i]);
            }
            VariantClear(&temporaries_[i]);
        }
        VariantClear(&retval_[0]);
    }
    // By-reference arguments point into this frame's own holders_, temporaries_ and retval_, so a
    // copy would point at the original's storage and would clear the same values twice.
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    VARIANT* args() { return args_.data(); }
    VARIANT& arg(size_t i) { return args_[i]; }
    void own(size_t i) { owned_[i] = true; }
    // Holds the SAFEARRAY pointer of an array passed by value to a by-reference parameter; the
    // member receives this slot's address.
    SAFEARRAY** holder(size_t i) { return &holders_[i]; }
    VARIANT& temporary(size_t i) { return temporaries_[i]; }
    VARIANT& retval() { return retval_[0]; }

  private:
    std::vector<VARIANT> args_;
    std::vector<bool> owned_;
    std::vector<SAFEARRAY*> holders_;
    std::vector<VARIANT> temporaries_;
    // Storage for the return value when the caller did not pass a slot for it; the member receives
    // the address of its llVal.
    VARIANT retval_[1];
};

// Result of binding one argument: S_OK or the error to report for it.
HRESULT bindByValue(const ParamInfo& param, const VARIANT* source, CallFrame& frame, size_t i) {
    // Unwrapping first means a Variant passed by reference binds exactly like the value it holds.
    source = dereferenceVariant(source);
    VARIANT& target = frame.arg(i);
    if ((param.valueType() & VT_ARRAY) != 0) {
        // Arrays pass through unchanged: the member checks their shape and element type.
        const VARIANT* value = source;
        // A by-reference array is dereferenced; a null pointer to it binds as a null array.
        if ((value->vt & VT_BYREF) != 0 && (value->vt & VT_ARRAY) != 0) {
            target.parray = value->pparray != nullptr ? *value->pparray : nullptr;
        } else if ((value->vt & VT_ARRAY) != 0) {
            target.parray = value->parray;
        } else if (value->vt != VT_EMPTY && value->vt != VT_NULL) {
            return DISP_E_TYPEMISMATCH;
        }
        // The argument is not marked owned, so the caller's array survives the frame's
        // destruction.
        target.vt = param.valueType();
        return S_OK;
    }
    // Colours (OLE_COLOR, unsigned) are commonly passed as signed 32-bit numbers, directly
    // or as a variable by reference: system colours have the high bit set. Take the bits as
    // they are rather than overflow.
    if (param.valueType() == VT_UI4 &&
        (source->vt == VT_I4 || (source->vt == (VT_BYREF | VT_I4) && source->plVal != nullptr))) {
        // Example: system colour 0x80000005 arrives as VT_I4 -2147483643; a checked conversion to
        // VT_UI4 would overflow, but here the bits simply become 0x80000005 again.
        target.vt = VT_UI4;
        target.ulVal = static_cast<ULONG>(source->vt == VT_I4 ? source->lVal : *source->plVal);
        return S_OK;
    }
    // Other values are converted into the frame's own VARIANT; every failure other than overflow
    // is reported as a type mismatch.
    const HRESULT hr = VariantChangeType(&target, source, 0, param.valueType());
    if (FAILED(hr)) {
        return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    }
    // Owned so that the destructor frees whatever the conversion allocated.
    frame.own(i);
    return S_OK;
}

HRESULT bindByRef(const ParamInfo& param, const VARIANT* source, CallFrame& frame, size_t i) {
    VARIANT& target = frame.arg(i);
    const VARTYPE wanted = param.valueType();
    const bool wantsArray = (wanted & VT_ARRAY) != 0;
    // The source already has the parameter's declared type, or it is any by-reference array for an
    // array parameter: the member gets the caller's pointer, so its writes reach the caller.
    if (source->vt == param.type ||
        (wantsArray && (source->vt & (VT_BYREF | VT_ARRAY)) == (VT_BYREF | VT_ARRAY))) {
        target.byref = source->byref;
        return S_OK;
    }
    // The Variant passed by reference already holds the wanted type, or holds a plain array for an
    // array parameter. The member gets the address of the inner value's storage, so its writes
    // update the caller's variant in place without touching that variant's vt.
    if (source->vt == (VT_BYREF | VT_VARIANT) && source->pvarVal != nullptr) {
        VARIANT* inner = source->pvarVal;
        if (inner->vt == wanted ||
            (wantsArray && (inner->vt & VT_ARRAY) != 0 && (inner->vt & VT_BYREF) == 0)) {
            target.byref = &inner->llVal;
            return S_OK;
        }
    }
    // An array that is only read may also come by value.
    if (wantsArray && !param.isOut()) {
        const VARIANT* value = dereferenceVariant(source);
        if ((value->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY || value->vt == VT_EMPTY ||
            value->vt == VT_NULL) {
            *frame.holder(i) = (value->vt & VT_ARRAY) != 0 ? value->parray : nullptr;
            target.byref = frame.holder(i);
            return S_OK;
        }
    }
    // A value given for a by-reference input (a literal or an expression in a late-bound
    // call) is converted into a temporary whose address the member gets; what the member
    // writes there is dropped.
    if (!wantsArray && (param.flags & ParamIn) != 0 && (source->vt & VT_BYREF) == 0) {
        VARIANT& temporary = frame.temporary(i);
        const HRESULT hr = VariantChangeType(&temporary, source, 0, wanted);
        if (FAILED(hr)) {
            return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
        }
        target.byref = &temporary.llVal;
        return S_OK;
    }
    // Anything else fails, for example a by-reference value of another type, because a conversion
    // would cut the member's writes off from the caller's variable.
    return DISP_E_TYPEMISMATCH;
}

// The default is stored as a 32-bit integer and converted to the parameter's type; unlike the
// other binders, a failure is returned unchanged, and ownership is taken only on success.
HRESULT bindDefault(const ParamInfo& param, CallFrame& frame, size_t i) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = param.defaultValue;
    const HRESULT hr = VariantChangeType(&frame.arg(i), &value, 0, param.valueType());
    if (SUCCEEDED(hr)) {
        frame.own(i);
    }
    return hr;
}

// Places the supplied arguments in declaration order; positional ones first.
HRESULT collectArguments(const MemberInfo& member, const DISPPARAMS& params, size_t callable,
                         std::vector<std::optional<UINT>>& slots, UINT* argErr) {
    // In rgvarg the named arguments come first, at indices 0 to named-1, and the positional ones
    // follow in reverse order. Clamping to cArgs keeps positional from wrapping below zero.
    const UINT named = std::min(params.cNamedArgs, params.cArgs);
    UINT positional = params.cArgs - named;
    for (UINT k = 0; k < named; ++k) {
        const DISPID name = params.rgdispidNamedArgs != nullptr ? params.rgdispidNamedArgs[k] : 0;
        // The DISPID_PROPERTYPUT name marks the value being assigned, which binds to the last
        // callable parameter.
        if (name == DISPID_PROPERTYPUT && member.kind == MemberKind::PropertyPut && callable > 0) {
            slots[callable - 1] = k;
        } else if (name >= 0 && static_cast<size_t>(name) < callable) {
            slots[static_cast<size_t>(name)] = k;
        } else {
            // argErr receives k, the rgvarg index of the name that matched no parameter.
            if (argErr != nullptr) {
                *argErr = k;
            }
            return DISP_E_PARAMNOTFOUND;
        }
    }
    if (positional > callable) {
        return DISP_E_BADPARAMCOUNT;
    }
    for (UINT p = 0; p < positional; ++p) {
        if (slots[p].has_value()) {
            return DISP_E_BADPARAMCOUNT;  // given by position and by name
        }
        // Example: cArgs 3 with 1 named gives positional 2. Parameter 0 takes rgvarg[2] and
        // parameter 1 takes rgvarg[1], while the named argument holds rgvarg[0].
        slots[p] = params.cArgs - 1 - p;
    }
    return S_OK;
}

}  // namespace

// When the requested kind is absent, a method request that also carries the property-get flag
// falls back to the property getter.
const MemberInfo* findMember(const InterfaceInfo& info, DISPID id, WORD flags) {
    const MemberKind kind = requestedKind(flags);
    if (const MemberInfo* m = findByKind(info, id, kind)) {
        return m;
    }
    // Automation clients read properties with METHOD | PROPERTYGET.
    if (kind == MemberKind::Method && (flags & DISPATCH_PROPERTYGET) != 0) {
        return findByKind(info, id, MemberKind::PropertyGet);
    }
    return nullptr;
}

// The flow is: find the member, place the supplied arguments into declaration slots, bind each one
// into a CallFrame, call the member with the frame's array, then move any frame-held return value
// out to result.
HRESULT invoke(const InterfaceInfo& info, void* self, DISPID id, WORD flags, DISPPARAMS* params,
               VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    const MemberInfo* member = findMember(info, id, flags);
    if (member == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    const DISPPARAMS& supplied = params != nullptr ? *params : empty;
    // A null params is treated as a call with no arguments, but a non-zero count with a null array
    // is refused.
    if (supplied.cArgs > 0 && supplied.rgvarg == nullptr) {
        return E_INVALIDARG;
    }
    const auto& declared = member->params;
    const bool hasRetval = !declared.empty() && declared.back().isRetval();
    const size_t callable = declared.size() - (hasRetval ? 1 : 0);
    // A method's return value may instead be passed as its last argument, by reference, as
    // its parameter list names it (an out parameter); the value is then written there.
    const size_t bindable =
        hasRetval && member->kind == MemberKind::Method ? declared.size() : callable;

    // Indexed by declaration position; each slot holds the rgvarg index bound to it, or nothing.
    std::vector<std::optional<UINT>> slots(bindable);
    if (HRESULT hr = collectArguments(*member, supplied, bindable, slots, argErr); FAILED(hr)) {
        return hr;
    }
    // A supplied retval counts only if its argument is present and is not the missing marker.
    const bool retvalSupplied = bindable > callable && slots[callable].has_value() &&
                                !isMissing(&supplied.rgvarg[*slots[callable]]);

    // Sized for every declared parameter, retval included, so its slot exists whether the caller
    // supplied one or not.
    CallFrame frame(declared.size());
    for (size_t i = 0; i < callable + (retvalSupplied ? 1 : 0); ++i) {
        const ParamInfo& param = declared[i];
        const VARIANT* source = slots[i] ? &supplied.rgvarg[*slots[i]] : nullptr;
        HRESULT hr = S_OK;
        // A required parameter with no argument at all is a count error; one given the explicit
        // missing marker is PARAMNOTOPTIONAL.
        if (isMissing(source)) {
            if (!param.isOptional()) {
                if (source == nullptr) {
                    return DISP_E_BADPARAMCOUNT;
                }
                hr = DISP_E_PARAMNOTOPTIONAL;
            } else {
                hr = bindDefault(param, frame, i);
            }
        } else if (param.isByRef()) {
            hr = bindByRef(param, source, frame, i);
        } else {
            hr = bindByValue(param, source, frame, i);
        }
        if (FAILED(hr)) {
            // argErr receives the rgvarg index of the failing argument; defaults have no index to
            // report.
            if (argErr != nullptr && slots[i]) {
                *argErr = *slots[i];
            }
            return hr;
        }
    }
    if (hasRetval && !retvalSupplied) {
        VARIANT& value = frame.retval();
        // Setting vt lets the destructor free a value the member wrote, such as a string, if that
        // value is never moved out.
        value.vt = declared.back().valueType();
        frame.arg(callable).byref = &value.llVal;
    }
    if (result != nullptr) {
        // Initialised before the call so the result is empty on failure, and also when the return
        // value went into a caller-supplied slot.
        VariantInit(result);
    }

    const HRESULT hr = member->call(self, frame.args());
    if (FAILED(hr)) {
        if (excepInfo != nullptr) {
            // The member's HRESULT travels in scode, with every other EXCEPINFO field zeroed.
            std::memset(excepInfo, 0, sizeof(*excepInfo));
            excepInfo->scode = hr;
        }
        return DISP_E_EXCEPTION;
    }
    if (hasRetval && !retvalSupplied && result != nullptr) {
        *result = frame.retval();
        // A shallow copy followed by re-initialising the frame's retval hands ownership to the
        // caller, so the destructor does not free the value.
        VariantInit(&frame.retval());  // ownership moved to the caller
    }
    return S_OK;
}

// names[0] names the member and each later name names one of its parameters; the parameter ids are
// declaration positions, which collectArguments reads back the same way.
HRESULT getIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids) {
    if (count == 0) {
        return S_OK;
    }
    if (names == nullptr || ids == nullptr) {
        return E_POINTER;
    }
    // Of the members with the name, the one with the most parameters names them all.
    const MemberInfo* found = nullptr;
    for (const MemberInfo& m : info.members) {
        if (equalsIgnoringCase(m.name, names[0]) &&
            (found == nullptr || m.params.size() > found->params.size())) {
            // Ties keep the earlier member in table order.
            found = &m;
        }
    }
    HRESULT hr = S_OK;
    ids[0] = found != nullptr ? found->id : DISPID_UNKNOWN;
    if (found == nullptr) {
        hr = DISP_E_UNKNOWNNAME;
    }
    // Unmatched names get DISPID_UNKNOWN and make the whole call return DISP_E_UNKNOWNNAME, but
    // the names that did match are still filled in.
    for (UINT n = 1; n < count; ++n) {
        ids[n] = DISPID_UNKNOWN;
        if (found != nullptr) {
            for (size_t p = 0; p < found->params.size(); ++p) {
                // If a parameter name repeats, the last matching position wins.
                if (equalsIgnoringCase(found->params[p].name, names[n])) {
                    ids[n] = static_cast<DISPID>(p);
                }
            }
        }
        if (ids[n] == DISPID_UNKNOWN) {
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

}  // namespace com
