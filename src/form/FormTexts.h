#pragma once
// The window's fixed texts.

#include <string>

#include "core/Version.h"

namespace vt::form {

// The idle screen's status line.
inline constexpr const char* kIdlePrompt = "Put device in programming mode and click button below";
// The application's own title: the caption without the version, and the title of the
// box that refuses a second copy.
inline constexpr const char* kApplicationTitle = "Vantorelle\u00AE Firmware Updater";
inline constexpr const char* kFlashComplete = "Flash Complete!";
// While a flash runs a close is refused; the status line says when it will close.
inline constexpr const char* kCloseDeferred = "Flashing device... (closes when done)";
inline constexpr const char* kNoAdapter = "Serial Link, VDP, or Telemetry Station not found!";
inline constexpr const char* kNoAdapterTitle = "Hardware Not Present";
// Follows the executable's name in the box that refuses a second copy.
inline constexpr const char* kAlreadyRunning = " already running! ";
// Marks a session on the emulated adapter, so that it is never taken for a real one.
inline constexpr const char* kEmulatedMark = " [emulated]";

// "Vantorelle® Firmware Updater v4.2", and " [emulated]" after it on the emulator.
inline std::string WindowCaption(bool emulated) {
    std::string caption = std::string(kApplicationTitle) + " v" + std::to_string(kVersionMajor) + "." +
                          std::to_string(kVersionMinor);
    if (emulated) caption += kEmulatedMark;
    return caption;
}

}  // namespace vt::form
