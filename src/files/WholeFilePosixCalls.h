#pragma once
// The system calls the POSIX file writer makes on the new file, as a table of
// functions: the system's own, unless a test puts in its own to see the calls in their
// order or to make one of them fail.

#include <sys/types.h>

#include <cstddef>

namespace vt::files {

struct PosixFileCalls {
    int (*makeTemporary)(char* pattern, int flags);  // mkostemp
    int (*changeMode)(int fd, mode_t mode);          // fchmod
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*sync)(int fd);  // fsync
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The table ReplaceFileWhole and CheckFileTarget use. A test that changes it puts the
// system's back when it is done; nothing else changes it.
PosixFileCalls& PosixFileCallTable();

}  // namespace vt::files
