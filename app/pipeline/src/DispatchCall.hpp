// Calls on the hosted objects by dispatch identifier, as a late-bound caller makes them:
// arguments in source order (passed reversed), a failing call raised as a RunTimeError with
// the object's description of the failure.
#pragma once

#include <QString>
#include <initializer_list>

#include "comlite/comlite.h"
#include "pipeline/RunTimeError.hpp"

namespace pipeline::dispatch {

// An owned string for the length of a call.
class Bstr {
  public:
    explicit Bstr(const QString& text);
    ~Bstr();
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return value_; }

  private:
    BSTR value_;
};

VARIANT Text(const Bstr& text);
VARIANT Int32(LONG value);
VARIANT Double(double value);
VARIANT Boolean(bool value);  // -1 for true
VARIANT Int32Ref(LONG* value);
VARIANT BooleanRef(VARIANT_BOOL* value);
VARIANT ArrayRef(SAFEARRAY** slot);

// The member's result; the caller owns it (VariantClear). Raises on a failing call or a
// missing object.
VARIANT Call(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args);
// Calls a member whose result is not used.
void CallVoid(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args = {});
// A property's value; the caller owns it (VariantClear).
VARIANT GetProperty(IDispatch* object, DISPID id);
void PutProperty(IDispatch* object, DISPID id, VARIANT value);
// A text property's value; empty when it holds no text.
QString TextProperty(IDispatch* object, DISPID id);

// A result read as a 32-bit number; raises when it cannot be one.
LONG ResultAsInt32(VARIANT result);

}  // namespace pipeline::dispatch
