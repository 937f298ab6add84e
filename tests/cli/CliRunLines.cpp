/*
 * Splits a finished run's captured stdout and stderr into lines for the tests' matchers. Each
 * newline ends a line, so "a\nb\n" gives {"a","b"}, "a\n\nb" keeps its empty middle line, and
 * empty text gives no lines.
 */
#include "cli/CliProcess.h"

namespace vt::test {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> CliRun::OutLines() const { return SplitLines(out); }
std::vector<std::string> CliRun::ErrLines() const { return SplitLines(err); }

}  // namespace vt::test
