/*
 * Supplies the pixel-to-HIMETRIC helper and the DllGetClassObject body for a library that has one
 * control class.
 */
#include "controls/control_server.hpp"

#include "comlite-server/component_server.hpp"
#include "controls/control_base.hpp"

namespace controls {

SIZEL pixelsToHimetric(int width, int height) {
    return SIZEL{MulDiv(2540, width, GetScreenLogPixels(LOGPIXELSX)),
                 MulDiv(2540, height, GetScreenLogPixels(LOGPIXELSY))};
}

HRESULT getClassObject(const ControlClassInfo& info, comserver::CreateFunction create,
                       REFCLSID clsid, REFIID riid, void** object) {
    // The table matches only info.clsid; how other clsids are answered is left to
    // getComponentClassObject.
    const comserver::ComponentClass only[] = {{info.clsid, {}, {}, create}};
    return comserver::getComponentClassObject(only, clsid, riid, object);
}

}  // namespace controls
