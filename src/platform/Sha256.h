#pragma once
// SHA-256 of a byte string, as lower-case hex: what `sha256sum` prints for the same
// bytes. Computed by the platform's library (Sha256Posix.cpp, Sha256Windows.cpp).

#include <cstdint>
#include <span>
#include <string>

namespace vt::platform {

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace vt::platform
