/*
 * Splits a stream into lines for a SummaryBuilder, reading 64 KiB blocks straight from the stream
 * buffer. A line that lies wholly inside one block goes to the builder as a view into that block.
 * A line that spans blocks is gathered in `pending`. Once a line passes kLongestLine, its bytes
 * are dropped and it is reported as overlong when its line end arrives.
 */
#include "report/LogLines.h"

#include <string>
#include <string_view>
#include <vector>

namespace vt::report {

bool ReadLogLines(std::istream& in, SummaryBuilder& builder) {
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<char> block(kBlock);
    std::string pending;       // the start of a line that goes on in the next block
    bool overlong = false;     // the line being read is past kLongestLine: dropped
    auto finish = [&](std::string_view line) {
        if (overlong || line.size() > kLongestLine) builder.AddOverlongLine();
        else builder.AddLine(line);
        overlong = false;
    };
    for (;;) {
        const std::streamsize got = in.rdbuf()->sgetn(block.data(), static_cast<std::streamsize>(block.size()));
        if (got <= 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        // A '\r' before the '\n' stays in the line; the JSON reader skips it as whitespace.
        for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
            if (pending.empty()) {
                finish(rest.substr(0, end));
            } else {
                pending.append(rest.substr(0, end));
                finish(pending);
                pending.clear();
            }
            rest.remove_prefix(end + 1);
        }
        // Checked per block, so `pending` never holds much more than kLongestLine. Once `overlong`
        // is set, later blocks append nothing until a '\n' reaches finish, which reports the line
        // and resets the flag.
        if (!overlong && pending.size() + rest.size() > kLongestLine) {
            overlong = true;
            pending.clear();
            pending.shrink_to_fit();
        }
        if (!overlong) pending.append(rest);
    }
    // A last piece without '\n' counts as a line, but nothing after a final '\n' does.
    if (!pending.empty() || overlong) finish(pending);
    return !in.bad();
}

}  // namespace vt::report
