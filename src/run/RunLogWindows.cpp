#include "run/RunLog.h"

#include <windows.h>

#include <filesystem>

#include "platform/SystemErrorText.h"

namespace vt::cli {
namespace {

std::string Reason(DWORD code) {
    std::string reason = platform::SystemErrorText(code);
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason;
}

class WindowsRunLog final : public RunLog {
public:
    WindowsRunLog(std::string path, HANDLE file) : RunLog(std::move(path)), file_(file) {}
    ~WindowsRunLog() override { CloseHandle(file_); }
    WindowsRunLog(const WindowsRunLog&) = delete;
    WindowsRunLog& operator=(const WindowsRunLog&) = delete;

private:
    bool AppendLine(const std::string& line, std::string& error) override {
        // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end. The
        // lock covers the whole file, so one line is written at a time.
        OVERLAPPED whole{};
        if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
            return Fail("cannot lock", Reason(GetLastError()), error);
        DWORD written = 0;
        const BOOL ok = WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        const DWORD writeError = GetLastError();
        UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
        if (!ok) return Fail("cannot write to", Reason(writeError), error);
        if (written != line.size()) return Fail("incomplete line written to", Reason(ERROR_DISK_FULL), error);
        return true;
    }

    HANDLE file_;
};

}  // namespace

std::unique_ptr<RunLog> RunLog::Open(const std::string& path, std::string& error) {
    const HANDLE file = CreateFileW(std::filesystem::path(std::u8string(path.begin(), path.end())).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "run log: cannot open '" + path + "' for appending: " + Reason(GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsRunLog>(path, file);
}

}  // namespace vt::cli
