// Type library of QuarvoImageTransform: identifiers and the dual interface IImageTransform in table
// order.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::transform {

inline constexpr CLSID CLSID_ImageTransform = {
    0x8F10EDF3, 0x5404, 0x407E, {0x8F, 0xB3, 0x6D, 0x79, 0x79, 0xB8, 0xDA, 0x16}};
inline constexpr IID IID_IImageTransform = {
    0xD4FC78B8, 0xBAA8, 0x4909, {0xA1, 0x7A, 0xF0, 0x91, 0xB0, 0x24, 0x74, 0x77}};
inline constexpr GUID LIBID_QuarvoImageTransformLib = {
    0x00373886, 0x9892, 0x457A, {0xA2, 0x95, 0xD6, 0x6F, 0x52, 0xB9, 0xC5, 0xA9}};
inline constexpr GUID APPID_QuarvoImageTransform = {
    0xB721648C, 0xA813, 0x41DE, {0xB7, 0x4F, 0x26, 0x60, 0xF1, 0xB0, 0x66, 0x9F}};

struct IImageTransform : IDispatch {};

inline constexpr com::InterfaceInfo kImageTransformInterface{
    "IImageTransform", IID_IImageTransform, {}};

}  // namespace quarvo::transform
