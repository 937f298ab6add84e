#pragma once
// Bytes as lower-case hex, two digits each: a digest ("9f86d0..."), or the bytes of a
// driver call in a trace ("51 44 54").

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt::platform {

std::string HexOf(std::span<const std::uint8_t> bytes, std::string_view separator = "");

}  // namespace vt::platform
