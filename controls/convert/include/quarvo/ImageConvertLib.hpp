// Type library of QuarvoImageConvert: identifiers and the dual interface IImageConvert in table
// order.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::convert {

inline constexpr CLSID CLSID_ImageConvert = {
    0xFA2FDCBD, 0x0CE5, 0x4A1E, {0x9B, 0x72, 0x91, 0xC5, 0x35, 0x67, 0x7B, 0x9D}};
inline constexpr IID IID_IImageConvert = {
    0x2B39FFF9, 0x51BC, 0x4977, {0x8B, 0x2E, 0xDA, 0x7D, 0xCB, 0xD9, 0x08, 0xD5}};
inline constexpr GUID LIBID_QuarvoImageConvertLib = {
    0x5AFC2801, 0x1F2E, 0x4BD9, {0x9E, 0xA8, 0x1E, 0x9A, 0xDF, 0x75, 0x3C, 0xFF}};
inline constexpr GUID APPID_QuarvoImageConvert = {
    0x3533BF4F, 0x4917, 0x4B8D, {0x9E, 0x3B, 0x1C, 0xCA, 0x5A, 0x06, 0xCC, 0x14}};

struct IImageConvert : IDispatch {};

inline constexpr com::InterfaceInfo kImageConvertInterface{"IImageConvert", IID_IImageConvert, {}};

}  // namespace quarvo::convert
