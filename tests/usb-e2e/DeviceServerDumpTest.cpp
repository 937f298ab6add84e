// The device server's dump= is checked as the emulator's is: a set-up whose dump
// cannot be written is refused at once, not found out when the stream closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/Scratch.h"

namespace {

struct ServerRun {
    int exitStatus = -1;
    std::string output;
};

ServerRun RunServer(const std::string& setup) {
    const auto& folder = vt::test::ScratchRoot();
    // A server that took the set-up would serve until stopped: five seconds at most.
    const std::string command = "timeout 5 " + std::string(VT_DEVICE_SERVER_PATH) + " --data " +
                                (folder / "vt-refused-data").string() + " --control " +
                                (folder / "vt-refused-control").string() + " --setup '" + setup + "' 2>&1";
    ServerRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    const int status = ::pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(DeviceServer, RefusesASetUpWhoseDumpCannotBeWritten) {
    const std::string dump = "/nonexistent-vt-folder/memory.bin";
    const auto run = RunServer("device=1,dump=" + dump);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.output, ::testing::HasSubstr("cannot write the dump to " + dump + ": No such file or directory"));
}

}  // namespace
