// The persistent stream of a control: a version word, the extent, then each persisted
// dispatch property as a VARTYPE and its value, all little-endian.
#pragma once

#include <span>

#include "comlite/interfaces.hpp"
#include "controls/control_info.hpp"

namespace controls {

inline constexpr uint32_t kStreamVersion = 0x0700;

// Writes the stream, reading each property through the control's IDispatch.
HRESULT saveControlStream(IStream* stream, IDispatch* control, const SIZEL& extent,
                          std::span<const PersistedProperty> properties);

// Reads the stream. The whole stream is read and checked before anything changes: a newer
// version, a truncated stream or a value of a type the stream cannot carry (strings,
// objects, unknown types) fail the load and leave the control as it was. Then the extent
// is set and each property is put through IDispatch, in map order.
HRESULT loadControlStream(IStream* stream, IDispatch* control, SIZEL& extent,
                          std::span<const PersistedProperty> properties);

// Size of the stream that saveControlStream writes.
ULONGLONG controlStreamSize(std::span<const PersistedProperty> properties);

}  // namespace controls
