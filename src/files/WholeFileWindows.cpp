#include "files/WholeFile.h"
#include "files/WholeFileWindowsCalls.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

// The same promise as on Linux, the Win32 way: a new file beside the target, flushed to
// the disk, then moved over the target in one step. Error texts are the C library's
// where Windows' error has a counterpart, so both builds say the same thing.

namespace vt::files {
namespace {

WindowsFileCalls& Sys() { return WindowsFileCallTable(); }

std::string ErrnoText(int number) { return std::generic_category().message(number); }

std::string LastError() {
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ErrnoText(ENOENT);
    case ERROR_ACCESS_DENIED:
        return ErrnoText(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ErrnoText(ENOSPC);
    case ERROR_WRITE_PROTECT:
        return ErrnoText(EROFS);
    default:
        return "Windows error " + std::to_string(error);
    }
}

// What is at the path now, without following a link: no handle when nothing is.
struct Existing {
    bool present = false;
    bool folder = false;
    bool regular = false;
};

Existing Inspect(const std::filesystem::path& path) {
    const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    const bool folder = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {true, folder, disk && !folder};
}

// A device (NUL, COM1, a console) must never be replaced by the file; a folder there
// makes the move fail.
std::string RefuseSpecialFile(const std::string& path) {
    if (path.empty()) return "no file named";
    const std::filesystem::path target(path);
    if (target.filename().empty()) return "it names a folder, not a file";
    const auto existing = Inspect(target);
    if (!existing.present || existing.regular || existing.folder) return "";
    return "it is not a regular file";
}

// A new, empty file next to `path`, hidden by its leading dot and its attribute;
// INVALID_HANDLE_VALUE (last error set) when the folder is missing or takes no file.
HANDLE CreateNeighbour(const std::string& path, std::filesystem::path& neighbour) {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path target(path);
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring unique = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) +
                                    L"-" + std::to_wstring(serial++);
        neighbour = folder / (L"." + target.filename().wstring() + L"." + unique);
        const HANDLE h = Sys().createFile(neighbour.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

std::string WriteAll(HANDLE h, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!Sys().writeFile(h, bytes.data(), chunk, &written, nullptr)) return LastError();
        if (written == 0) return "nothing could be written";
        bytes = bytes.subspan(written);
    }
    return {};
}

}  // namespace

WindowsFileCalls& WindowsFileCallTable() {
    static WindowsFileCalls calls{CreateFileW, WriteFile, FlushFileBuffers, CloseHandle, MoveFileExW, DeleteFileW};
    return calls;
}

std::string CheckFileTarget(const std::string& path) {
    if (Inspect(std::filesystem::path(path)).folder) return "it is a folder";
    if (auto why = RefuseSpecialFile(path); !why.empty()) return why;
    std::filesystem::path neighbour;
    const HANDLE h = CreateNeighbour(path, neighbour);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    Sys().closeHandle(h);
    Sys().deleteFile(neighbour.c_str());
    return {};
}

std::string ReplaceFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (auto why = RefuseSpecialFile(path); !why.empty()) return why;
    std::filesystem::path neighbour;
    const HANDLE h = CreateNeighbour(path, neighbour);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    std::string why = WriteAll(h, bytes);
    // On the disk before the move makes it the file at the path.
    if (why.empty() && !Sys().flush(h)) why = LastError();
    if (!Sys().closeHandle(h) && why.empty()) why = LastError();
    if (why.empty()) {
        // A folder that took the path meanwhile: the move would only say "access denied".
        if (Inspect(std::filesystem::path(path)).folder) {
            why = ErrnoText(EISDIR);
        } else if (!Sys().moveFile(neighbour.c_str(), std::filesystem::path(path).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            why = LastError();
        } else {
            // The dump is an ordinary file once it has its name.
            SetFileAttributesW(std::filesystem::path(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    if (!why.empty()) Sys().deleteFile(neighbour.c_str());
    return why;
}

}  // namespace vt::files
