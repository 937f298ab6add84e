// Emulated devices for catalogue keys, as identification sees them.

#include <gtest/gtest.h>

#include "emulator/EmulatedRig.h"
#include "identify/Catalogue.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"

using namespace vt;
using vt::test::EmulatedRig;

namespace {

// Each catalogue row's key is emulated with the built-in resources and checked through
// identification.
TEST(Profiles, EveryCatalogueKeyIdentifiesAsAnUpgrade) {
    for (const auto& row : CatalogueRows()) {
        SCOPED_TRACE("device=" + std::to_string(row.key));
        EmulatedRig rig("device=" + std::to_string(row.key), BuiltInResources());
        rig.Open();
        CheckDevice(rig.context);
        const auto& s = rig.State();
        EXPECT_EQ(s.DeviceTypeCode, row.key);
        EXPECT_EQ(s.ImageWordCount, row.wordCount);
        // A profile never picks CPU code 13, which the next test shows is reported as a CPU that
        // cannot be flashed.
        EXPECT_NE(s.DeviceCpuCode, 13);
        // CPU codes above 14 go exactly with the rows whose version lives at the end of memory.
        EXPECT_EQ(s.DeviceCpuCode > 14, row.versionAtEndOfMemory);
        // Rows with image 0 must give only the unsupported message and nothing further to check.
        if (row.imageId == 0) {
            ASSERT_EQ(rig.screen.messages.size(), 1u);
            EXPECT_EQ(rig.screen.messages[0].text, "Device not currently supported for upgrading!");
            continue;
        }
        // The message is streamed only when the assertion fails, that is when messages holds at
        // least one entry.
        ASSERT_TRUE(rig.screen.messages.empty()) << rig.screen.messages[0].text;
        // Images 301 and 302 identify without a message but offer nothing to upgrade to.
        if (row.imageId == 301 || row.imageId == 302) continue;  // no image to upgrade to
        EXPECT_EQ(s.OperationResult, 0);
        EXPECT_LT(s.InstalledVersion, s.ImageVersion);
        EXPECT_NE(rig.screen.statusText.find("  -  Upgrading to: v"), std::string::npos) << rig.screen.statusText;
    }
}

// cpu=13 overrides the CPU of key 1's profile.
TEST(Profiles, ExplicitPairsOverrideTheProfile) {
    EmulatedRig rig("device=1,cpu=13", BuiltInResources());
    rig.Open();
    CheckDevice(rig.context);
    ASSERT_EQ(rig.screen.messages.size(), 1u);
    EXPECT_EQ(rig.screen.messages[0].text, "This device does not have a flashable CPU!");
}

TEST(Profiles, WithoutPairsTheDeviceIsKeyOneOnAProgrammer) {
    EmulatedRig rig("", BuiltInResources());
    // OpenAdapter is called directly: rig.Open would throw on a failed open and clear the recorded
    // calls.
    OpenAdapter(rig.context);
    EXPECT_EQ(rig.State().AdapterKind, kDeviceProgrammer);
    CheckDevice(rig.context);
    EXPECT_EQ(rig.State().DeviceTypeCode, 1);
    EXPECT_EQ(rig.State().OperationResult, 0);
}

}  // namespace
