/*
 * Lets FormatMessageA allocate the system's text for the code, copies it, frees the buffer, then
 * trims the trailing line breaks and spaces.
 */
#include "platform/SystemErrorText.h"

#include <windows.h>

namespace vt::platform {

std::string SystemErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text != nullptr ? text : "", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    // When the system has no text, the length is zero and the result reads like "error 1234".
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace vt::platform
