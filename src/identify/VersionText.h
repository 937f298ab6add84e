#pragma once
// The ready screen's status line: family label, installed and offered versions.

#include <cstdint>
#include <string>

namespace vt {

// "major.minor" for version bytes 16 to 153 (minor never padded), else "?.?".
std::string FormatVersion(int versionByte);
// Label chosen from the unmasked type byte, then the two version texts.
std::string ComposeVersionLine(std::uint8_t typeCode, const std::string& installed, const std::string& offered);
// The family and the installed version alone ("Receiver: v2.4"), where nothing is offered.
std::string ComposeInstalledLine(std::uint8_t typeCode, const std::string& installed);

}  // namespace vt
