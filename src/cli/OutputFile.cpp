/*
 * Turns each file helper's reason into a one-line error that names the path. An empty reason means
 * success, and `error` is then left as it was.
 */
#include "cli/OutputFile.h"

#include "files/WholeFile.h"

namespace vt::cli {

bool OutputFile::Prepare(std::string& error) const {
    const std::string why = files::CheckFileTarget(path_);
    if (!why.empty()) error = "cannot write " + path_ + ": " + why;
    return why.empty();
}

bool OutputFile::Commit(std::span<const std::uint8_t> bytes, std::string& error) const {
    const std::string why = files::ReplaceFileWhole(path_, bytes);
    if (!why.empty()) error = "cannot write " + path_ + ": " + why;
    return why.empty();
}

}  // namespace vt::cli
