// The out-array rule: a method that returns an array through an out parameter first
// destroys whatever array the caller left there.
#pragma once

#include "comlite/comlite.h"

namespace comserver {

// Destroys the array in *slot (when it has a non-zero element size) and empties the slot;
// does nothing for a null address or an empty slot.
void ReleaseSafeArrayOut(SAFEARRAY** slot);

}  // namespace comserver
