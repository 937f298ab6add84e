#pragma once
// The form speaks UTF-8; Windows' wide calls take UTF-16.

#include <string>
#include <string_view>

namespace vt::win32 {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

}  // namespace vt::win32
