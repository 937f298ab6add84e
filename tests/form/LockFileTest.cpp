// Where the single-instance lock lives and what is found there. Each claim runs in a
// child process that must answer within a second, so a lock that hangs fails the
// case instead of the test run.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "form/FailingFlock.h"
#include "form/LockFile.h"
#include "support/Scratch.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using Outcome = form::InstanceClaim::Outcome;
using Environment = std::map<std::string, std::string>;

// The child's answer as the parent read it; answered stays false when the pipe could not be made,
// nothing arrived within the second, or the reply lacked its outcome or path line, and the other
// fields then keep their defaults.
struct ChildClaim {
    bool answered = false;  // within the second
    Outcome outcome = Outcome::Ours;
    std::string lockPath;
    std::string problem;
};

// Chooses the folder from `environment` and claims the lock there, in a child process.
ChildClaim ClaimInChild(const Environment& environment) {
    // The child writes its answer into out[1] and the parent reads out[0]; a failed pipe returns a
    // ChildClaim with answered false, which the table test reports as no answer.
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // Turns the test's map into a getenv-style lookup: a name missing from the map reads as
        // null, like an unset variable, so ChooseLockFolder sees only the scene's environment.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        };
        const form::LockFolder folder = form::ChooseLockFolder(lookup);
        form::LockFile lock = form::LockFile::InFolder(folder);
        const form::InstanceClaim claim = lock.Claim();
        // Three lines in this order: the outcome as an integer, the lock path (empty when no
        // folder was chosen), then the problem text.
        const std::string answer = std::to_string(static_cast<int>(claim.outcome)) + "\n" +
                                   (folder.path.empty() ? "" : lock.Path()) + "\n" + claim.problem;
        [[maybe_unused]] const auto written = write(out[1], answer.data(), answer.size());
        // _exit leaves at once, without running the destructors and exit handlers the fork copied
        // from the test process.
        _exit(0);
    }
    // Closing the parent's copy of the write end lets the read loop reach end of file once the
    // child exits; otherwise the read would block.
    close(out[1]);
    ChildClaim result;
    pollfd waiting{out[0], POLLIN, 0};
    // Waits at most 1000 ms; a child that dies without writing also wakes poll, but then read
    // returns nothing and answered stays false.
    if (poll(&waiting, 1, 1000) == 1) {
        std::string answer;
        char buffer[512];
        // Reads until end of file, so an answer longer than 512 bytes arrives in several pieces.
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
        std::istringstream lines(answer);
        std::string outcome;
        result.answered = std::getline(lines, outcome) && std::getline(lines, result.lockPath) &&
                          (std::getline(lines, result.problem), true);
        if (result.answered) result.outcome = static_cast<Outcome>(std::stoi(outcome));
    }
    // The child is killed whether or not it answered, so a claim hung past the second cannot
    // outlive the case; waitpid then reaps it.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(out[0]);
    return result;
}

// A scratch folder of the test's own (mode 0700) with a runtime and a state folder in it.
struct Scene {
    fs::path root;
    fs::path runtime;
    fs::path state;
    Environment environment;
    // Kept alive while the child claims: a copy that runs.
    std::optional<form::LockFile> runningCopy;
    // Every lock the child asks the kernel for fails.
    std::optional<FailingFlock> failingLocks;

    // The state-folder lock sits in a subfolder of the state folder, while the runtime lock sits
    // directly in the runtime folder.
    fs::path StateLock() const { return state / "vantorelle-updater" / form::LockFile::kFileName; }
    fs::path RuntimeLock() const { return runtime / form::LockFile::kFileName; }
};

// A folder of the test's own, mode 0700, in the run's scratch folder.
fs::path ScratchFolder() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700; on
    // failure an empty path is returned, which callers stop on.
    std::string pattern = (vt::test::ScratchRoot() / "vt-lock-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

uid_t OtherUser() {
    // The "nobody" account's uid, or a fixed uid when that account is absent, serves as a user
    // other than the test's for chown.
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

// Creates the state lock's folder ahead of the claim, so a case can set its mode before the child
// looks at it.
void MakeStateFolder(const Scene& s) { fs::create_directories(s.StateLock().parent_path()); }

// One row of the table: how to arrange the scene, and which outcome, lock folder or problem text
// the child's claim must give.
struct LockCase {
    const char* name;
    bool needsRoot;  // gives a file or folder to another user
    std::function<void(Scene&)> arrange;
    Outcome outcome;
    bool inRuntime;           // else in the state folder
    const char* problemHas;   // for Unusable: a part of the one line
    std::function<void(const Scene&)> check = nullptr;  // what else must hold afterwards
};

// Lets gtest print a case by its name in failure reports instead of a byte dump of the struct and
// its std::function members.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LockTable : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockTable, EndsWithinASecondWithItsOutcome) {
    const LockCase& c = GetParam();
    // Handing a file to another user needs root, so those cases skip rather than fail for an
    // ordinary user.
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";

    Scene s;
    s.root = ScratchFolder();
    ASSERT_FALSE(s.root.empty());
    s.runtime = s.root / "runtime";
    s.state = s.root / "state";
    fs::create_directory(s.runtime);
    // Replaces the umask-derived mode with exactly 0700, the runtime folder the runtime_folder
    // case expects to be used; other cases loosen it from here.
    fs::permissions(s.runtime, fs::perms::owner_all, fs::perm_options::replace);
    // HOME points inside root, so with XDG_STATE_HOME unset the lock lands under
    // root/home/.local/state and never in the real home.
    s.environment = {{"XDG_RUNTIME_DIR", s.runtime}, {"XDG_STATE_HOME", s.state}, {"HOME", s.root / "home"}};
    // A failing ASSERT inside arrange only leaves the lambda: the case is marked failed but the
    // claim below still runs.
    c.arrange(s);

    const ChildClaim claim = ClaimInChild(s.environment);
    ASSERT_TRUE(claim.answered) << "no answer within a second";
    EXPECT_EQ(claim.outcome, c.outcome) << claim.problem;
    if (c.outcome == Outcome::Unusable) {
        EXPECT_NE(claim.problem.find(c.problemHas), std::string::npos) << claim.problem;
        EXPECT_EQ(claim.problem.find('\n'), std::string::npos);
    } else {
        // Built from s.state as arrange left it, so a case that moves the state folder also moves
        // where the lock is expected.
        EXPECT_EQ(claim.lockPath, (c.inRuntime ? s.RuntimeLock() : s.StateLock()).string());
        EXPECT_TRUE(claim.problem.empty()) << claim.problem;
    }
    // Whatever folder was made for the lock is the user's alone.
    if (!c.inRuntime && c.outcome == Outcome::Ours) {
        // Masking with perms::all drops the sticky and set-id bits, leaving the permission bits
        // that must be exactly 0700.
        EXPECT_EQ(fs::status(s.StateLock().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    if (c.check) c.check(s);
    // Releases the held copy before the scratch folder is removed.
    s.runningCopy.reset();
    fs::remove_all(s.root);
}

// Erasing the name makes the child's lookup return null for it, as if the variable were never set.
void Unset(Scene& s, const char* name) { s.environment.erase(name); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LockTable,
    ::testing::Values(
        LockCase{"runtime_folder", false, [](Scene&) {}, Outcome::Ours, true, ""},
        LockCase{"runtime_unset", false, [](Scene& s) { Unset(s, "XDG_RUNTIME_DIR"); }, Outcome::Ours, false, ""},
        LockCase{"runtime_relative", false, [](Scene& s) { s.environment["XDG_RUNTIME_DIR"] = "runtime"; },
                 Outcome::Ours, false, ""},
        LockCase{"runtime_not_a_directory", false,
                 [](Scene& s) {
                     // A one-byte regular file replaces the runtime folder at the same path; the
                     // claim must then fall back to the state folder.
                     fs::remove(s.runtime);
                     std::ofstream(s.runtime) << "x";
                 },
                 Outcome::Ours, false, ""},
        LockCase{"runtime_mode_0755", false,
                 [](Scene& s) { fs::permissions(s.runtime, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add); },
                 Outcome::Ours, false, ""},
        LockCase{"runtime_world_writable", false,
                 [](Scene& s) { fs::permissions(s.runtime, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace); },
                 Outcome::Ours, false, ""},
        LockCase{"runtime_of_another_user", true,
                 [](Scene& s) { ASSERT_EQ(chown(s.runtime.c_str(), OtherUser(), OtherUser()), 0); },
                 Outcome::Ours, false, ""},
        LockCase{"state_unset_uses_home", false,
                 [](Scene& s) {
                     // With both variables unset the state folder comes from HOME; s.state is
                     // moved to match so StateLock names where the lock should appear.
                     Unset(s, "XDG_RUNTIME_DIR");
                     Unset(s, "XDG_STATE_HOME");
                     s.state = s.root / "home" / ".local" / "state";
                 },
                 Outcome::Ours, false, ""},
        LockCase{"state_folder_writable_by_others", false,
                 [](Scene& s) {
                     // Runtime unset sends the claim to the state folder, whose lock folder is
                     // made mode 0777 beforehand.
                     Unset(s, "XDG_RUNTIME_DIR");
                     MakeStateFolder(s);
                     fs::permissions(s.StateLock().parent_path(), fs::perms::all, fs::perm_options::replace);
                 },
                 Outcome::Unusable, false, "writable by others"},
        LockCase{"state_folder_writable_by_group", false,
                 [](Scene& s) {
                     // Group write alone, mode 0770, must be refused with the same wording as
                     // write by others.
                     Unset(s, "XDG_RUNTIME_DIR");
                     MakeStateFolder(s);
                     fs::permissions(s.StateLock().parent_path(), fs::perms::owner_all | fs::perms::group_all,
                                     fs::perm_options::replace);
                 },
                 Outcome::Unusable, false, "writable by others"},
        LockCase{"fifo", false, [](Scene& s) { ASSERT_EQ(mkfifo(s.RuntimeLock().c_str(), 0600), 0); },
                 Outcome::Unusable, true, "it is a FIFO"},
        LockCase{"file_of_another_user", true,
                 [](Scene& s) {
                     // An empty lock file that the chown below hands to another user.
                     std::ofstream(s.RuntimeLock()) << "";
                     ASSERT_EQ(chown(s.RuntimeLock().c_str(), OtherUser(), OtherUser()), 0);
                 },
                 Outcome::Unusable, true, "belongs to another user"},
        LockCase{"symlink", false,
                 [](Scene& s) {
                     // The lock path is a link to a file holding "keep"; the check afterwards
                     // reads the target to show the claim did not write through the link.
                     std::ofstream(s.root / "target") << "keep";
                     fs::create_symlink(s.root / "target", s.RuntimeLock());
                 },
                 Outcome::Unusable, true, "symbolic link",
                 [](const Scene& s) {
                     std::ifstream target(s.root / "target");
                     std::string content;
                     target >> content;
                     // Still "keep" means the target was neither truncated nor given a process id.
                     EXPECT_EQ(content, "keep");
                 }},
        LockCase{"directory", false, [](Scene& s) { fs::create_directory(s.RuntimeLock()); }, Outcome::Unusable,
                 true, "a directory"},
        LockCase{"empty_file", false, [](Scene& s) { std::ofstream(s.RuntimeLock()) << ""; }, Outcome::Ours, true, ""},
        LockCase{"stale_lock", false,
                 [](Scene& s) {
                     // A copy that took the lock and died without letting go of it.
                     const pid_t copy = fork();
                     // The forked copy claims the runtime lock and exits without releasing it,
                     // leaving the file behind; exit status 0 means its claim was Ours.
                     if (copy == 0) {
                         form::LockFile lock(s.runtime.string());
                         _exit(lock.Claim().outcome == Outcome::Ours ? 0 : 1);
                     }
                     int status = 0;
                     waitpid(copy, &status, 0);
                     // The set-up stops unless the copy claimed and the file remains, so the case
                     // tests a leftover file rather than a missing one.
                     ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                     ASSERT_TRUE(fs::exists(s.RuntimeLock()));
                 },
                 Outcome::Ours, true, ""},
        LockCase{"held_by_a_running_copy", false,
                 [](Scene& s) {
                     // The parent holds the lock through the scene for the whole case; the child,
                     // a separate process, must find it taken.
                     s.runningCopy.emplace(s.runtime.string());
                     ASSERT_EQ(s.runningCopy->Claim().outcome, Outcome::Ours);
                 },
                 Outcome::AnotherCopyRuns, true, ""},
        // A lock the kernel refuses for another reason than a holder (no locks left,
        // a file system without them) is no copy that runs: the updater starts.
        LockCase{"lock_error", false, [](Scene& s) { s.failingLocks.emplace(ENOLCK); }, Outcome::Unusable, true,
                 "cannot lock it"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LockFile, HolderWritesItsProcessIdAndTheNextCopyIsRefusedUntilItLetsGo) {
    const fs::path root = ScratchFolder();
    ASSERT_FALSE(root.empty());
    {
        form::LockFile first(root.string());
        ASSERT_EQ(first.Claim().outcome, Outcome::Ours);
        // A second Claim on the same object returns Ours again rather than refusing itself.
        EXPECT_EQ(first.Claim().outcome, Outcome::Ours);  // asking again keeps it
        std::ifstream holder(first.Path());
        pid_t pid = 0;
        // The lock file holds the holder's process id as text, read here as a number.
        holder >> pid;
        EXPECT_EQ(pid, getpid());
        // A second LockFile on the same folder is refused while first is still alive, even inside
        // the same process.
        form::LockFile second(root.string());
        EXPECT_EQ(second.Claim().outcome, Outcome::AnotherCopyRuns);
    }
    // first went out of scope at the closing brace above, so a new claim on the same folder
    // succeeds.
    form::LockFile third(root.string());
    EXPECT_EQ(third.Claim().outcome, Outcome::Ours);
    fs::remove_all(root);
}

// A lock named by its path, as a view may name it, is held to the same folder rule.
TEST(LockFile, FolderOthersCanWriteIsNotUsed) {
    const fs::path root = ScratchFolder();
    ASSERT_FALSE(root.empty());
    // Mode 0777 makes the folder writable by everyone before the lock is named by its path.
    fs::permissions(root, fs::perms::all, fs::perm_options::replace);
    form::LockFile lock(root.string());
    const form::InstanceClaim claim = lock.Claim();
    EXPECT_EQ(claim.outcome, Outcome::Unusable);
    EXPECT_NE(claim.problem.find("writable by others"), std::string::npos) << claim.problem;
    // The refusal comes before any lock file is created in that folder.
    EXPECT_FALSE(fs::exists(root / form::LockFile::kFileName));
    fs::remove_all(root);
}

}  // namespace
}  // namespace vt::test
