// Self-registration of a control library: the AppID script, the class script and the type
// library, written to HKEY_CLASSES_ROOT and removed again.
#pragma once

#include <string>

#include "controls/control_info.hpp"

namespace controls {

HRESULT registerServer(const ControlClassInfo& info, const std::string& modulePath);
HRESULT unregisterServer(const ControlClassInfo& info);

}  // namespace controls
