/*
 * Writes each byte as two lower-case hex digits, high nibble first (0x9f gives "9f"), putting the
 * separator between bytes only.
 */
#include "platform/Hex.h"

namespace vt::platform {

std::string HexOf(std::span<const std::uint8_t> bytes, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) text += separator;
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace vt::platform
