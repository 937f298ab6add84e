// The file writer on Windows, seen through the Win32 calls it makes on the new file:
// the bytes reach the disk before the move makes them the file at the path, and a
// failing call leaves the old file as it was and nothing beside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "files/WholeFile.h"
#include "files/WholeFileScene.h"
#include "files/WholeFileWindowsCalls.h"

namespace vt::test {
namespace {

using ::testing::ElementsAre;

// Each call by name with whether it was made on the new file's handle, in order.
struct Call {
    std::string name;
    bool onNewFile;
    bool operator==(const Call&) const = default;
};
void PrintTo(const Call& c, std::ostream* os) { *os << c.name << (c.onNewFile ? "(new file)" : "()"); }

std::vector<Call> calls;
files::WindowsFileCalls systemCalls;
HANDLE newFile = INVALID_HANDLE_VALUE;
std::string failing;  // the call that fails, with `failure`
DWORD failure = 0;

// Records the call; true when it is to fail (the error is then set).
bool Fails(const char* name, HANDLE h) {
    calls.push_back({name, h != INVALID_HANDLE_VALUE && h == newFile});
    if (failing != name) return false;
    SetLastError(failure);
    return true;
}

// Puts a recording table in place of the system's for the life of the object.
class RecordedCalls {
public:
    explicit RecordedCalls(std::string failingCall = {}, DWORD error = 0) {
        calls.clear();
        newFile = INVALID_HANDLE_VALUE;
        failing = std::move(failingCall);
        failure = error;
        systemCalls = files::WindowsFileCallTable();
        auto& table = files::WindowsFileCallTable();
        table.createFile = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                              DWORD attributes, HANDLE from) {
            newFile = systemCalls.createFile(name, access, share, security, how, attributes, from);
            calls.push_back({"CreateFileW", true});
            return newFile;
        };
        table.writeFile = [](HANDLE h, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
            return Fails("WriteFile", h) ? FALSE : systemCalls.writeFile(h, data, size, written, overlapped);
        };
        table.flush = [](HANDLE h) { return Fails("FlushFileBuffers", h) ? FALSE : systemCalls.flush(h); };
        table.closeHandle = [](HANDLE h) {
            // A failed close has closed the handle all the same.
            const BOOL closed = systemCalls.closeHandle(h);
            return Fails("CloseHandle", h) ? FALSE : closed;
        };
        table.moveFile = [](LPCWSTR from, LPCWSTR to, DWORD flags) {
            return Fails("MoveFileExW", INVALID_HANDLE_VALUE) ? FALSE : systemCalls.moveFile(from, to, flags);
        };
        table.deleteFile = [](LPCWSTR name) {
            return Fails("DeleteFileW", INVALID_HANDLE_VALUE) ? FALSE : systemCalls.deleteFile(name);
        };
    }
    ~RecordedCalls() { files::WindowsFileCallTable() = systemCalls; }
    RecordedCalls(const RecordedCalls&) = delete;
    RecordedCalls& operator=(const RecordedCalls&) = delete;
};

TEST(WholeFileWindows, TheBytesReachTheDiskBeforeTheMoveMakesThemTheFile) {
    ReplaceRecorded<RecordedCalls>();
    const std::vector<Call> made = calls;
    EXPECT_THAT(made, ElementsAre(Call{"CreateFileW", true}, Call{"WriteFile", true}, Call{"FlushFileBuffers", true},
                                  Call{"CloseHandle", true}, Call{"MoveFileExW", false}));
}

// Whichever call fails, the writer says why, the old file stays as it was and no new
// file is left beside it.
TEST(WholeFileWindows, AFailingCallLeavesTheOldFileAndNothingBesideIt) {
    const struct {
        const char* call;
        DWORD error;
        int errnoValue;  // the C library's counterpart the writer names
    } cases[] = {{"WriteFile", ERROR_DISK_FULL, ENOSPC},
                 {"FlushFileBuffers", ERROR_WRITE_PROTECT, EROFS},
                 {"CloseHandle", ERROR_DISK_FULL, ENOSPC},
                 {"MoveFileExW", ERROR_ACCESS_DENIED, EACCES}};
    for (const auto& c : cases) {
        ExpectAFailingCallToChangeNothing<RecordedCalls>(c.call, c.error, std::generic_category().message(c.errnoValue));
    }
}

}  // namespace
}  // namespace vt::test
