// The updater's options answer where there is no display: the program runs with no
// DISPLAY, WAYLAND_DISPLAY or Qt platform in its environment.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// status stays -1 when the pipes or the spawn fail; otherwise it holds the exit code, or 128 plus
// the signal number for a killed child.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Appends chunks until read returns end of file (0) or an error (-1), so a failed read ends with
// the text gathered so far.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

Outcome RunWithoutDisplay(const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    // rfind with position 0 is a prefix test, so only entries starting with these three names are
    // dropped and the rest pass through unchanged.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    std::vector<char*> env;
    // These pointers point into the strings held by `environment` and `args`, which must stay
    // alive and unchanged until posix_spawn has copied them.
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<std::string> args{VT_UPDATER_PATH};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t child = 0;
    // argv[0] is the full path VT_UPDATER_PATH, which posix_spawn uses as given, without searching
    // PATH.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so that ReadAll sees end of file once the child exits;
    // otherwise the reads would block forever.
    close(out[1]);
    close(err[1]);
    Outcome run;
    if (spawned == 0) {
        run.out = ReadAll(out[0]);
        run.err = ReadAll(err[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // For example, a child killed by SIGSEGV (11) reports 139.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(out[0]);
    close(err[0]);
    return run;
}

struct OptionCase {
    std::vector<std::string> arguments;
    int status;
    const char* stdoutStart;
    const char* stderrHas;
    bool usage = false;  // the usage line follows the error
};

// Names each case in gtest output by its arguments, such as "--driver bogus ".
void PrintTo(const OptionCase& c, std::ostream* os) {
    for (const auto& a : c.arguments) *os << a << ' ';
}

class NoDisplay : public ::testing::TestWithParam<OptionCase> {};

TEST_P(NoDisplay, AnswersWithoutTheToolkit) {
    const OptionCase& c = GetParam();
    const Outcome run = RunWithoutDisplay(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // rfind at position 0 returns 0 only when the output starts with stdoutStart; an empty
    // stdoutStart or stderrHas matches any output.
    EXPECT_EQ(run.out.rfind(c.stdoutStart, 0), 0u) << run.out;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    if (c.usage) {
        EXPECT_NE(run.err.find("Usage: vantorelle-updater [options]\n"), std::string::npos) << run.err;
    }
}

// Option errors exit with 2 and write to stderr; --help and --version exit with 0 and write their
// text to stdout.
INSTANTIATE_TEST_SUITE_P(
    Options, NoDisplay,
    ::testing::Values(OptionCase{{"--bogus"}, 2, "", "vantorelle-updater: unknown option '--bogus'", true},
                      OptionCase{{"--driver"}, 2, "", "--driver needs a name", true},
                      OptionCase{{"--driver", "bogus"}, 2, "", "vantorelle-updater: unknown driver 'bogus'"},
                      OptionCase{{"--help"}, 0, "Usage: vantorelle-updater [options]\n", ""},
                      OptionCase{{"--version"}, 0, "vantorelle-updater 4.2\n", ""}));

}  // namespace
