#include "cli/OutputFile.h"

#include "emulator/WholeFile.h"

namespace vt::cli {

bool OutputFile::Prepare(std::string& error) const {
    const std::string why = emu::CheckFileTarget(path_);
    if (!why.empty()) error = "cannot write " + path_ + ": " + why;
    return why.empty();
}

bool OutputFile::Commit(std::span<const std::uint8_t> bytes, std::string& error) const {
    const std::string why = emu::ReplaceFileWhole(path_, bytes);
    if (!why.empty()) error = "cannot write " + path_ + ": " + why;
    return why.empty();
}

}  // namespace vt::cli
