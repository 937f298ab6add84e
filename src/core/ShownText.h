#pragma once
// Text the user gave, echoed back in a message: a control character in it (a newline,
// an escape sequence) would break the one-line message or drive the terminal, so each
// byte below 0x20 and 0x7F shows as \xNN.

#include <cstdio>
#include <string>
#include <string_view>

namespace vt {

inline std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += ch;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return shown;
}

}  // namespace vt
