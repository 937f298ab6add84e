/*
 * Carries out OutputFile's check-then-commit for read's dump: "-" goes to standard output, and any
 * other path is a file replaced whole through the files helpers.
 */
#include "run/OutputFile.h"

#include <iostream>

#include "platform/Terminal.h"
#include "core/ShownText.h"
#include "files/WholeFile.h"

namespace vt::cli {

bool OutputFile::Prepare(std::string& error) const {
    if (ToStandardOutput()) {
        // A terminal would show the dump as noise, and the messages share it.
        if (platform::StdoutIsTerminal()) error = "read - writes the dump to standard output, which is a terminal; "
                                        "redirect it to a file or a pipe";
        return error.empty();
    }
    // An empty reason means the path may be written.
    const std::string why = files::CheckFileTarget(path_);
    if (!why.empty()) error = "cannot write " + ShownText(path_) + ": " + why;
    return why.empty();
}

bool OutputFile::Commit(std::span<const std::uint8_t> bytes, std::string& error) const {
    if (ToStandardOutput()) {
        std::cout.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The flush makes a failed write show up here rather than at exit.
        if (!std::cout.flush()) error = "cannot write the dump to standard output";
        return error.empty();
    }
    const std::string why = files::ReplaceFileWhole(path_, bytes);
    if (!why.empty()) error = "cannot write " + ShownText(path_) + ": " + why;
    return why.empty();
}

std::string OutputFile::Shown() const { return ToStandardOutput() ? "standard output" : ShownText(path_); }

}  // namespace vt::cli
