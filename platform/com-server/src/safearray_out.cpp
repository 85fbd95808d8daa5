/*
 * Clears an out-parameter array slot so a method can store its new array there.
 */
#include "comlite-server/safearray_out.hpp"

namespace comserver {

void ReleaseSafeArrayOut(SAFEARRAY** slot) {
    if (slot == nullptr || *slot == nullptr) {
        return;
    }
    if (SafeArrayGetElemsize(*slot) != 0) {
        SafeArrayDestroy(*slot);
    }
    *slot = nullptr;
}

}  // namespace comserver
