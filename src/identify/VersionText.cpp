/*
 * Turns a version byte and a type byte into the ready screen's status text. The version byte holds
 * the major number in its high nibble and the minor number in its low nibble, so 36 (0x24) reads
 * "2.4".
 */
#include "identify/VersionText.h"

#include "identify/Catalogue.h"

namespace vt {
namespace {

constexpr int kLowestShown = 16;    // 1.0
constexpr int kHighestShown = 153;  // 9.9

// The tests run in order: type 16 first, then expanders, then any type below 128 as a receiver,
// and everything else as a transmitter.
const char* FamilyLabel(std::uint8_t typeCode) {
    if (typeCode == 16) return "Satellite Receiver: v";
    if (IsExpander(typeCode)) return "Expander: v";
    if (typeCode < 128) return "Receiver: v";
    return "Transmitter: v";
}

}  // namespace

std::string FormatVersion(int versionByte) {
    // The minor part is shown as is, so 31 gives "1.15" and 32 gives "2.0".
    if (versionByte < kLowestShown || versionByte > kHighestShown) return "?.?";
    return std::to_string(versionByte / 16) + "." + std::to_string(versionByte % 16);
}

std::string ComposeVersionLine(std::uint8_t typeCode, const std::string& installed, const std::string& offered) {
    return FamilyLabel(typeCode) + installed + "  -  Upgrading to: v" + offered;
}

std::string ComposeInstalledLine(std::uint8_t typeCode, const std::string& installed) {
    return FamilyLabel(typeCode) + installed;
}

}  // namespace vt
