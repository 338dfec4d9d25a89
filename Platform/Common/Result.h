#pragma once
// Result codes shared by every platform stand-in.  The values are the public
// HRESULT-style numbers callers compare against, so raw numbers passed or
// tested by engine code keep their meaning.

#include <cstdint>

namespace Platform {

using Result = int32_t;

inline constexpr Result S_OK = 0;
inline constexpr Result S_FALSE = 1;
inline constexpr Result E_FAIL = static_cast<Result>(0x80004005u);
inline constexpr Result E_INVALIDARG = static_cast<Result>(0x80070057u);
inline constexpr Result E_NOINTERFACE = static_cast<Result>(0x80004002u);
inline constexpr Result E_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
inline constexpr Result E_NOTIMPL = static_cast<Result>(0x80004001u);
inline constexpr Result ERR_INVALIDCALL = static_cast<Result>(0x8876086Cu);
inline constexpr Result ERR_DEVICELOST = static_cast<Result>(0x88760868u);
inline constexpr Result ERR_DEVICENOTRESET = static_cast<Result>(0x88760869u);
inline constexpr Result ERR_NOTAVAILABLE = static_cast<Result>(0x8876086Au);
inline constexpr Result ERR_OUTOFVIDEOMEMORY = static_cast<Result>(0x8876017Cu);

constexpr bool Succeeded(Result r) { return r >= 0; }
constexpr bool Failed(Result r) { return r < 0; }

// The constant's name ("S_OK", "ERR_INVALIDCALL", ...), or null for a value
// without one.
const char* ResultName(Result r);

}  // namespace Platform
