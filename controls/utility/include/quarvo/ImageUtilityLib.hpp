// Type library of QuarvoImageUtility: identifiers and the dual interface IImageUtility in table
// order.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::utility {

inline constexpr CLSID CLSID_ImageUtility = {
    0x10C15C02, 0xA1D1, 0x4464, {0x90, 0x51, 0x49, 0xFA, 0x6B, 0x36, 0xB0, 0x45}};
inline constexpr IID IID_IImageUtility = {
    0xEFC6E54C, 0xC079, 0x4413, {0x9D, 0x0C, 0xE6, 0x57, 0x9A, 0x0C, 0x92, 0xDE}};
inline constexpr GUID LIBID_QuarvoImageUtilityLib = {
    0xB2DAC54C, 0xD57A, 0x4E7A, {0xB2, 0x1E, 0x91, 0x14, 0xC0, 0x2E, 0x6A, 0x67}};
inline constexpr GUID APPID_QuarvoImageUtility = {
    0x82316F69, 0xCD4D, 0x4F2F, {0x84, 0x67, 0x02, 0x6F, 0x13, 0xFF, 0x9E, 0x63}};

struct IImageUtility : IDispatch {};

inline constexpr com::InterfaceInfo kImageUtilityInterface{"IImageUtility", IID_IImageUtility, {}};

}  // namespace quarvo::utility
