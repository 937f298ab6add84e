// The udev rule must grant access to exactly the three adapters the link searches for,
// on the USB ids the libftdi backend scans, and be the file the permission warning
// tells the user to install. The package's scripts must make udev apply it at once.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "drivers/AdapterNotes.h"
#include "drivers/LibftdiDriver.h"
#include "link/VDPModule.h"
#include "support/Scratch.h"

using namespace vt;

namespace {

std::set<std::string> SplitAlternatives(const std::string& pattern) {
    std::set<std::string> out;
    std::stringstream in(pattern);
    for (std::string item; std::getline(in, item, '|');) out.insert(item);
    return out;
}

std::string Hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

}  // namespace

TEST(UdevRule, GrantsTheThreeAdapterDescriptionsOnTheScannedIdsAndNothingElse) {
    const std::string path = std::string(VT_PACKAGING_DIR) + "/" + std::string(kUdevRulesFile);
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing " << path;

    const std::regex grant(R"re(^ATTR\{product\}=="([^"]*)", TAG\+="uaccess", GROUP="plugdev", MODE="0660"$)re");
    const std::regex productGate(R"re(^ATTR\{idProduct\}!="([^"]*)", GOTO="vantorelle_adapters_end"$)re");
    std::set<std::string> granted;
    std::set<std::string> gatedProducts;
    bool vendorGate = false;
    bool grantSeen = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::smatch m;
        if (std::regex_match(line, m, grant)) {
            granted.insert(m[1]);
            grantSeen = true;
        } else if (line == R"(ATTR{idVendor}!="0403", GOTO="vantorelle_adapters_end")") {
            EXPECT_FALSE(grantSeen) << "the vendor gate must come before any grant";
            vendorGate = true;
        } else if (std::regex_match(line, m, productGate)) {
            EXPECT_FALSE(grantSeen) << "the product gate must come before any grant";
            gatedProducts = SplitAlternatives(m[1]);
        } else {
            // Any other line may only skip or end: it must not grant anything.
            EXPECT_EQ(line.find("MODE"), std::string::npos) << line;
            EXPECT_EQ(line.find("uaccess"), std::string::npos) << line;
        }
    }
    std::set<std::string> descriptions;
    for (const auto& info : kAdapterKinds) descriptions.emplace(info.description);
    EXPECT_EQ(granted, descriptions);
    EXPECT_TRUE(vendorGate) << "the rules must stop at devices of other vendors";
    EXPECT_EQ(Hex4(LibftdiDriver::kVendorId), "0403");

    std::set<std::string> scanned;
    for (std::uint16_t id : LibftdiDriver::kProductIds) scanned.insert(Hex4(id));
    EXPECT_EQ(gatedProducts, scanned) << "the rules must stop at products the updater does not scan";
}

// postinst and postrm run with a stand-in udevadm first on PATH that records its
// arguments; nothing else is on PATH, so the scripts use shell builtins only.
TEST(UdevRule, PackageScriptsReloadAndRetriggerTheRuleOnInstallAndRemoval) {
    namespace fs = std::filesystem;
    const fs::path dir = vt::test::ScratchRoot() / "udevadm-standin";
    fs::create_directories(dir);
    const fs::path record = dir / "calls";
    {
        std::ofstream standIn(dir / "udevadm");
        standIn << "#!/bin/sh\necho \"$*\" >> " << record << "\n";
    }
    fs::permissions(dir / "udevadm", fs::perms::owner_all);

    const std::string reloadAndTrigger =
        "control --reload-rules\ntrigger --subsystem-match=usb --attr-match=idVendor=0403\n";
    struct Case {
        const char* script;
        const char* argument;
        std::string expectedCalls;
    };
    const Case cases[] = {
        {"postinst", "configure", reloadAndTrigger},
        {"postrm", "remove", reloadAndTrigger},
        {"postrm", "purge", ""},  // the rule went at removal; nothing is left to apply
        {"postinst", "abort-upgrade", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.argument);
        fs::remove(record);
        const std::string command = "PATH=" + dir.string() + " /bin/sh " + VT_PACKAGING_DIR + "/" + c.script +
                                    " " + c.argument;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(record);
        std::stringstream calls;
        calls << in.rdbuf();
        EXPECT_EQ(calls.str(), c.expectedCalls);
    }

    // Without udev (a container, a chroot) the scripts still succeed.
    fs::remove(dir / "udevadm");
    for (const char* script : {"postinst configure", "postrm remove"}) {
        const std::string command = "PATH=" + dir.string() + " /bin/sh " + VT_PACKAGING_DIR + "/" + script;
        EXPECT_EQ(std::system(command.c_str()), 0) << script;
    }
}
