// The udev rule must grant access to exactly the three adapters the link searches for,
// and be the file the permission warning tells the user to install.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "drivers/AdapterNotes.h"
#include "link/VDPModule.h"

using namespace vt;

TEST(UdevRule, GrantsTheThreeAdapterDescriptionsAndNothingElse) {
    const std::string path = std::string(VT_PACKAGING_DIR) + "/" + std::string(kUdevRulesFile);
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing " << path;

    const std::regex grant(R"re(^ATTR\{product\}=="([^"]*)", TAG\+="uaccess", GROUP="plugdev", MODE="0660"$)re");
    std::set<std::string> granted;
    bool vendorGate = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::smatch m;
        if (std::regex_match(line, m, grant)) {
            granted.insert(m[1]);
        } else if (line == R"(ATTR{idVendor}!="0403", GOTO="vantorelle_adapters_end")") {
            vendorGate = true;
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
}
