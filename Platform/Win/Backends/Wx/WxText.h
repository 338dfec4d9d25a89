#pragma once
// Texts between the window model (UTF-16) and wx.

#include <wx/string.h>

#include <string>
#include <string_view>

#include "Platform/Common/Utf16.h"

namespace Platform::Win::Wx {

inline wxString ToWx(std::u16string_view text) { return wxString::FromUTF8(Platform::Utf16ToUtf8(text)); }
inline std::u16string FromWx(const wxString& text) { return Platform::Utf8ToUtf16(std::string(text.utf8_str())); }

}  // namespace Platform::Win::Wx
