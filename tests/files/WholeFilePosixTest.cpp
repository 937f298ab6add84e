// The file writer on POSIX systems, seen through the system calls it makes on the new
// file: the bytes reach the disk before the rename makes them the file at the path, and
// a failing call leaves the old file as it was and nothing beside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/WholeFile.h"
#include "files/WholeFileScene.h"
#include "files/WholeFilePosixCalls.h"

namespace vt::test {
namespace {

using ::testing::ElementsAre;

// Each call by name with the descriptor it was made on (-1 for a path call), in order.
struct Call {
    std::string name;
    int fd;
    bool operator==(const Call&) const = default;
};
void PrintTo(const Call& c, std::ostream* os) { *os << c.name << "(" << c.fd << ")"; }

std::vector<Call> calls;
files::PosixFileCalls systemCalls;
std::string failing;  // the call that fails, with `failure`
int failure = 0;

// Records the call, then fails it or passes it on.
template <typename Result>
bool Fails(const char* name, int fd, Result& result) {
    calls.push_back({name, fd});
    if (failing != name) return false;
    errno = failure;
    result = -1;
    return true;
}

// Puts a recording table in place of the system's for the life of the object.
class RecordedCalls {
public:
    explicit RecordedCalls(std::string failingCall = {}, int error = 0) {
        calls.clear();
        failing = std::move(failingCall);
        failure = error;
        systemCalls = files::PosixFileCallTable();
        auto& table = files::PosixFileCallTable();
        table.makeTemporary = [](char* pattern, int flags) {
            int fd = systemCalls.makeTemporary(pattern, flags);
            calls.push_back({"mkostemp", fd});
            return fd;
        };
        table.changeMode = [](int fd, mode_t mode) {
            int result = 0;
            return Fails("fchmod", fd, result) ? result : systemCalls.changeMode(fd, mode);
        };
        table.write = [](int fd, const void* data, std::size_t size) {
            ssize_t result = 0;
            return Fails("write", fd, result) ? result : systemCalls.write(fd, data, size);
        };
        table.sync = [](int fd) {
            int result = 0;
            return Fails("fsync", fd, result) ? result : systemCalls.sync(fd);
        };
        table.close = [](int fd) {
            int result = 0;
            // A failed close has closed the descriptor all the same.
            return Fails("close", fd, result) ? (systemCalls.close(fd), result) : systemCalls.close(fd);
        };
        table.rename = [](const char* from, const char* to) {
            int result = 0;
            return Fails("rename", -1, result) ? result : systemCalls.rename(from, to);
        };
        table.unlink = [](const char* path) {
            int result = 0;
            return Fails("unlink", -1, result) ? result : systemCalls.unlink(path);
        };
    }
    ~RecordedCalls() { files::PosixFileCallTable() = systemCalls; }
    RecordedCalls(const RecordedCalls&) = delete;
    RecordedCalls& operator=(const RecordedCalls&) = delete;
};

TEST(WholeFilePosix, TheBytesReachTheDiskBeforeTheRenameMakesThemTheFile) {
    ReplaceRecorded<RecordedCalls>();
    const std::vector<Call> made = calls;
    ASSERT_FALSE(made.empty());
    const int fd = made.front().fd;
    ASSERT_GE(fd, 0);
    EXPECT_THAT(made, ElementsAre(Call{"mkostemp", fd}, Call{"fchmod", fd}, Call{"write", fd}, Call{"fsync", fd},
                                  Call{"close", fd}, Call{"rename", -1}));
}

// Whichever call fails, the writer says why, the old file stays as it was and no new
// file is left beside it.
TEST(WholeFilePosix, AFailingCallLeavesTheOldFileAndNothingBesideIt) {
    const struct {
        const char* call;
        int error;
    } cases[] = {{"write", ENOSPC}, {"fsync", EIO}, {"close", EIO}, {"rename", EXDEV}};
    for (const auto& c : cases) {
        ExpectAFailingCallToChangeNothing<RecordedCalls>(c.call, c.error, std::generic_category().message(c.error));
    }
}

}  // namespace
}  // namespace vt::test
