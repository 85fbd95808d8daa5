// What a control library declares about its one control class: identity, names, status
// bits, persisted properties and drawing. Registration, the class object, persistence and
// the design-time drawing are driven from this record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "comlite/typeinfo.hpp"

namespace controls {

// A dispatch property that the persistent stream carries after the extent.
struct PersistedProperty {
    DISPID id;
    VARTYPE type;  // VT_BOOL, VT_I4, VT_UI4 or VT_R8
};

// The control's status bits.
inline constexpr uint32_t kOleMiscInvisible = 132497;  // 0x20591: invisible at run time
inline constexpr uint32_t kOleMiscVisible = 131473;    // 0x20191

struct ControlClassInfo {
    std::string_view library;    // "QuarvoImagePaint"
    std::string_view className;  // "ImagePaint"
    CLSID clsid;
    GUID libid;
    GUID appid;
    const com::InterfaceInfo* dual;
    const com::InterfaceInfo* events;  // source interface, or null
    std::string_view designName;       // text of the design-time frame; empty: own drawing
    uint32_t oleMisc;
    bool fixedSize;  // keeps its design size and refuses other extents
    std::span<const PersistedProperty> persisted;
};

}  // namespace controls
