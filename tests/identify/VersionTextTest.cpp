/*
 * Checks how a version byte becomes display text, and how a device's type byte picks the label
 * that starts the version line.
 */
#include <gtest/gtest.h>

#include "identify/VersionText.h"

using namespace vt;

// The high nibble gives the major and the low nibble the unpadded minor: 42 is 2*16+10, so it
// reads 2.10. Only 16 (1.0) through 153 (9.9) display; 154, which would read 9.10, already shows
// ?.?, as do bytes below 16 and from 160 up.
TEST(FormatVersion, DisplayableRangeAndUnpaddedMinor) {
    const std::pair<int, const char*> cases[] = {
        {0, "?.?"},  {15, "?.?"},  {16, "1.0"},  {32, "2.0"},  {33, "2.1"},  {35, "2.3"},  {41, "2.9"},
        {42, "2.10"}, {47, "2.15"}, {153, "9.9"}, {154, "?.?"}, {159, "?.?"}, {160, "?.?"}, {255, "?.?"},
    };
    for (auto [byte, text] : cases) EXPECT_EQ(FormatVersion(byte), text) << byte;
}

// 80 and 96 are 16 and 32 with bit 6 set, yet both read as Receiver, so the label is chosen before
// any masking of the byte.
TEST(ComposeVersionLine, LabelComesFromTheUnmaskedTypeByte) {
    const std::pair<int, const char*> cases[] = {
        {16, "Satellite Receiver: v"}, {80, "Receiver: v"},     {32, "Expander: v"},     {33, "Expander: v"},
        {34, "Expander: v"},           {96, "Receiver: v"},     {98, "Receiver: v"},     {17, "Receiver: v"},
        {127, "Receiver: v"},          {128, "Transmitter: v"}, {192, "Transmitter: v"}, {255, "Transmitter: v"},
    };
    for (auto [type, label] : cases)
        EXPECT_EQ(ComposeVersionLine(static_cast<std::uint8_t>(type), "1.0", "1.1"),
                  std::string(label) + "1.0  -  Upgrading to: v1.1")
            << type;
}

TEST(ComposeVersionLine, WholeLines) {
    EXPECT_EQ(ComposeVersionLine(1, FormatVersion(35), FormatVersion(36)), "Receiver: v2.3  -  Upgrading to: v2.4");
    EXPECT_EQ(ComposeVersionLine(128, FormatVersion(0), FormatVersion(36)),
              "Transmitter: v?.?  -  Upgrading to: v2.4");
}
