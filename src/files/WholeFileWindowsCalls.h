#pragma once
// The Win32 calls the Windows file writer makes on the new file, as a table of
// functions: the system's own, unless a test puts in its own to see the calls in their
// order or to make one of them fail.

#include <windows.h>

namespace vt::files {

struct WindowsFileCalls {
    HANDLE(WINAPI* createFile)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);  // CreateFileW
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    BOOL(WINAPI* flush)(HANDLE);  // FlushFileBuffers
    BOOL(WINAPI* closeHandle)(HANDLE);
    BOOL(WINAPI* moveFile)(LPCWSTR, LPCWSTR, DWORD);  // MoveFileExW
    BOOL(WINAPI* deleteFile)(LPCWSTR);                // DeleteFileW
};

// The table ReplaceFileWhole and CheckFileTarget use for the new file. A test that
// changes it puts the system's back when it is done; nothing else changes it.
WindowsFileCalls& WindowsFileCallTable();

}  // namespace vt::files
