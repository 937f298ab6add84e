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
    WindowsRunLog(std::string path, HANDLE file, bool mayTakeBack)
        : RunLog(std::move(path)), file_(file), mayTakeBack_(mayTakeBack) {}
    ~WindowsRunLog() override { CloseHandle(file_); }
    WindowsRunLog(const WindowsRunLog&) = delete;
    WindowsRunLog& operator=(const WindowsRunLog&) = delete;

private:
    bool AppendLine(const std::string& line, std::string& error) override {
        // The lock covers the whole file, so one line is written at a time, and the
        // file's end cannot move while this line goes there.
        OVERLAPPED whole{};
        if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
            return Fail("cannot lock", Reason(GetLastError()), error);
        const bool written = WriteWholeLine(line, error);
        UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
        return written;
    }

    // Under the lock: the file ends where this line will start.
    bool WriteWholeLine(const std::string& line, std::string& error) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size)) return Fail("cannot write to", Reason(GetLastError()), error);
        // A line cut short by an earlier writer (a crash, an older program) is ended
        // first, so that this record stands on a line of its own.
        const std::string text = EndsCut(size) ? '\n' + line : line;
        OVERLAPPED at{};
        at.Offset = size.LowPart;
        at.OffsetHigh = static_cast<DWORD>(size.HighPart);
        // A handle that may only append ignores the offset and writes at the end.
        DWORD written = 0;
        const BOOL ok = WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, &at);
        if (ok && written == text.size()) return true;
        // A disk that filled up leaves part of the line: it is taken back, so that
        // every line in the file stays a whole record.
        const DWORD writeError = ok ? ERROR_DISK_FULL : GetLastError();
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile = size;
        const bool takenBack =
            written == 0 || (mayTakeBack_ && SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end));
        if (!ok && written == 0) return Fail("cannot write to", Reason(writeError), error);
        return Fail(takenBack ? "no room for the line in" : "incomplete line left in", Reason(writeError), error);
    }

    bool EndsCut(LARGE_INTEGER size) const {
        if (size.QuadPart == 0 || !mayTakeBack_) return false;
        LARGE_INTEGER lastAt{};
        lastAt.QuadPart = size.QuadPart - 1;
        OVERLAPPED at{};
        at.Offset = lastAt.LowPart;
        at.OffsetHigh = static_cast<DWORD>(lastAt.HighPart);
        char last = '\n';
        DWORD read = 0;
        return ReadFile(file_, &last, 1, &read, &at) && read == 1 && last != '\n';
    }

    HANDLE file_;
    bool mayTakeBack_;  // opened to read and write, not only to append
};

HANDLE OpenLog(const std::string& path, DWORD access) {
    return CreateFileW(std::filesystem::path(std::u8string(path.begin(), path.end())).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::unique_ptr<RunLog> RunLog::Open(const std::string& path, std::string& error) {
    // Read and write: a line cut short is looked at and taken back. Where only
    // appending is allowed, the log is appended to without that.
    bool mayTakeBack = true;
    HANDLE file = OpenLog(path, FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | SYNCHRONIZE);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        mayTakeBack = false;
        file = OpenLog(path, FILE_APPEND_DATA | SYNCHRONIZE);
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = "run log: cannot open '" + path + "' for appending: " + Reason(GetLastError());
        return nullptr;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        error = "run log: '" + path + "' is not a regular file; name a file to append the records to";
        return nullptr;
    }
    return std::make_unique<WindowsRunLog>(path, file, mayTakeBack);
}

}  // namespace vt::cli
