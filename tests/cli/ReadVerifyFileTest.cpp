// read, verify and flash --image, run as the built program on emulated devices: a
// backup equals the device, a restore puts it back, and a file that does not fit the
// device is refused before anything is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "core/FormatConstants.h"
#include "identify/ImageFile.h"
#include "images/ImageCodec.h"

namespace vt::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Hex(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04zx", value);
    return text;
}

// A write request in a -v trace: "FT_Write 57 4d ..." ("WM").
bool TraceHasWrite(const CliRun& run) { return run.err.find("FT_Write 57 4d") != std::string::npos; }

struct ReadCase {
    const char* name;
    std::string setup;  // without dump=
    int exitStatus;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CliRead : public ::testing::TestWithParam<ReadCase> {};

// The backup equals the emulated memory (written at close to dump=) byte for byte;
// replies garbled within the budget change nothing; past it the read fails with the
// read error and leaves no file. No write request ever goes out.
TEST_P(CliRead, BackupEqualsTheDeviceMemory) {
    const auto& c = GetParam();
    const auto backup = ScratchFile(std::string("read-") + c.name + ".bin");
    const auto memory = ScratchFile(std::string("read-memory-") + c.name + ".bin");
    const auto run = RunCli({"read", backup.string(), "-v", "--emulate=" + c.setup + ",dump=" + memory.string()});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_FALSE(TraceHasWrite(run));
    ASSERT_TRUE(std::filesystem::exists(memory));
    if (c.exitStatus != 0) {
        EXPECT_THAT(run.ErrLines(), Contains("Read Error: Error reading device!"));
        // The advice of a device that stops answering, never that it cannot be flashed.
        const auto silent = RunCli({"identify", "--emulate=device=12,faults=noreply@1"});
        ASSERT_FALSE(silent.ErrLines().empty());
        ASSERT_FALSE(run.ErrLines().empty());
        EXPECT_EQ(run.ErrLines().back(), silent.ErrLines().back());
        EXPECT_FALSE(std::filesystem::exists(backup));
        // Appended, not "." + name: GCC 12 mistakes that concatenation for an overlapping copy.
        std::string temporary(1, '.');
        temporary += backup.filename().string();
        for (const auto& entry : std::filesystem::directory_iterator(backup.parent_path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(temporary)) << "left behind: " << entry.path();
        }
        return;
    }
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_THAT(run.OutLines().back(), HasSubstr("bytes of"));
    const auto saved = ReadFile(backup);
    EXPECT_EQ(saved.size(), ReadFile(memory).size());
    EXPECT_TRUE(saved == ReadFile(memory));
}

// Exchange 10 and on belong to the read on every device here (identification takes 3 or 4).
INSTANTIATE_TEST_SUITE_P(
    Families, CliRead,
    ::testing::Values(ReadCase{"WordPlan", "device=139", 0}, ReadCase{"Plan105", "device=10,adapter=serial", 0},
                      ReadCase{"Plan106", "device=13", 0}, ReadCase{"Plan107", "device=17,adapter=telemetry", 0},
                      ReadCase{"Plan300", "device=32", 0},
                      // Devices whose image the updater does not carry can be backed up all the same.
                      ReadCase{"Plan301", "device=33", 0}, ReadCase{"Plan302", "device=34", 0},
                      ReadCase{"Corrupt", "device=1,faults=corrupt@10;corrupt@300", 0},
                      ReadCase{"Checksum", "device=17,faults=checksum@10-20", 0},
                      ReadCase{"Short", "device=32,faults=short@10;short@12", 0},
                      ReadCase{"NoReply", "device=12,faults=noreply@10-58", 0},
                      ReadCase{"PastTheBudget", "device=12,faults=noreply@10-59", 1}),
    [](const auto& info) { return info.param.name; });

TEST(CliRead, AFolderThatCannotBeWrittenStopsItBeforeTheAdapterOpens) {
    const auto memory = ScratchFile("read-unopened.bin");
    const auto run = RunCli({"read", "/nonexistent-folder/backup.bin", "--emulate=dump=" + memory.string()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.err, HasSubstr("/nonexistent-folder/backup.bin"));
    EXPECT_FALSE(std::filesystem::exists(memory)) << "the adapter was opened";
}

// Only a regular file is ever replaced: a folder, a device or a symbolic link at FILE
// (/dev/stdout is one, and root may replace it) is refused before the adapter opens,
// and stays as it was.
TEST(CliRead, AnythingButARegularFileAtTheTargetIsRefusedBeforeTheAdapterOpens) {
#if defined(_WIN32)
    GTEST_SKIP() << "making a symlink needs a privilege on Windows, and it has no /dev/null";
#endif
    const auto folder = ScratchFolder("read-targets");
    std::filesystem::create_directories(folder / "a-folder");
    const auto target = folder / "precious.txt";
    std::ofstream(target) << "not a backup";
    const auto link = folder / "backup.bin";
    std::filesystem::create_symlink(target, link);
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* why;
    } refused[] = {{"a folder", folder / "a-folder", "it is a folder"},
                   {"a device", "/dev/null", "it is not a regular file"},
                   {"a symlink", link, "it is a symbolic link"},
                   {"the standard output's link", "/dev/stdout", "it is a symbolic link"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto calls = folder / "calls.txt";
        const auto run = RunCli({"read", c.path.string(), "--emulate=device=1,calls=" + calls.string()});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_THAT(run.ErrLines(), ElementsAre("vantorelle-cli: cannot write " + c.path.string() + ": " + c.why,
                                                AllOf(StartsWith("vantorelle-cli: try next: "),
                                                      HasSubstr("give read a FILE in a folder that exists"))));
        EXPECT_FALSE(std::filesystem::exists(calls)) << "the adapter was opened";
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const auto kept = ReadFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a backup");
}

// read - puts the same bytes on standard output that read FILE puts in FILE, and its
// messages on stderr; a dump that would land on a terminal is refused.
TEST(CliRead, DashWritesTheDumpToStandardOutput) {
    const auto file = ScratchFile("read-dash.bin");
    ASSERT_EQ(RunCli({"read", file.string(), "--emulate=device=32"}).exitStatus, 0);
    const auto run = RunCli({"read", "-", "--emulate=device=32"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto written = ReadFile(file);
    EXPECT_EQ(std::vector<std::uint8_t>(run.out.begin(), run.out.end()), written);
    EXPECT_EQ(written.size(), 16384u);
    EXPECT_THAT(run.err, HasSubstr("into standard output"));
    if (TerminalRunsSupported()) {
        CliRunOptions terminal;
        terminal.terminal = true;
        const auto refused = RunCli({"read", "-", "--emulate=device=32"}, terminal);
        EXPECT_EQ(refused.exitStatus, 2);
        EXPECT_THAT(refused.err, HasSubstr("standard output, which is a terminal"));
    }
}

// A dump that cannot reach standard output (a full disk behind it) fails the run and
// claims nothing: the backup is not there.
TEST(CliRead, ADumpThatStandardOutputCannotTakeFailsTheRun) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no /dev/full";
#else
    CliRunOptions full;
    full.outputPath = "/dev/full";
    const auto run = RunCli({"read", "-", "--emulate=device=1"}, full);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot write the dump to standard output"));
    EXPECT_THAT(run.err, Not(HasSubstr("Read ")));
#endif
}

// `--` ends the options, so a FILE may start with a dash; -yq and -qy bundle two flags.
TEST(CliRead, DoubleDashLetsAFileStartWithADash) {
    // The child runs in the test's working folder: one of this run's own, so that
    // another run of the tests beside this one never meets the same file.
    const auto builds = std::filesystem::current_path();
    std::filesystem::current_path(ScratchFolder("dash-folder"));
    const auto run = RunCli({"read", "-q", "--emulate=device=1", "--", "-backup.bin"}, {});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadFile("-backup.bin").size(), 8192u);
    std::filesystem::current_path(builds);
    for (const char* bundle : {"-yq", "-qy"}) {
        SCOPED_TRACE(bundle);
        const auto flash = RunCli({"flash", bundle, "--emulate=device=12"});
        EXPECT_EQ(flash.exitStatus, 0) << flash.err;
        EXPECT_EQ(flash.out, "Flash Complete!\n");
    }
}

// The emulator's own files may not take the place of the file the command reads or
// writes.
TEST(CliRead, AnEmulatorFileOnTheCommandsFileIsRefused) {
    const auto file = ScratchFile("clash.bin");
    const auto read = RunCli({"read", file.string(), "--emulate=device=1,dump=" + file.string()});
    EXPECT_EQ(read.exitStatus, 2);
    EXPECT_THAT(read.err, HasSubstr("the emulator's dump= file is read's FILE"));
    ASSERT_EQ(RunCli({"read", file.string(), "--emulate=device=1"}).exitStatus, 0);
    const auto before = ReadFile(file);
    const auto verify = RunCli({"verify", "--image", file.string(), "--emulate=device=1,calls=" + file.string()});
    EXPECT_EQ(verify.exitStatus, 2);
    EXPECT_THAT(verify.err, HasSubstr("the emulator's calls= file is the --image file"));
    EXPECT_EQ(ReadFile(file), before);
}

// Ctrl-C stops a read at the next block: the adapter is closed, no file appears.
TEST(CliRead, CtrlCStopsItAndLeavesNoFile) {
#if defined(_WIN32)
    // Under Wine only the first console Ctrl-C a test program sends reaches a child;
    // that one goes to the flash's Ctrl-C test, which covers the Windows handler.
    GTEST_SKIP() << "one console Ctrl-C per test program under Wine, and the flash's test takes it";
#endif
    const auto backup = ScratchFile("read-interrupted.bin");
    const auto memory = ScratchFile("read-interrupted-memory.bin");
    CliRunOptions options;
    bool sent = false;
    options.onOutput = [&](pid_t pid, const std::string& out) {
        if (!sent && out.find("Reading:   5%") != std::string::npos) {
            InterruptCli(pid);
            sent = true;
        }
    };
    const auto run = RunCli({"read", backup.string(), "--emulate=device=1,speed=real,dump=" + memory.string()}, options);
    ASSERT_TRUE(sent) << run.out << run.err;
    EXPECT_EQ(run.exitStatus, 130);
    EXPECT_THAT(run.err, HasSubstr("interrupted by Ctrl-C"));
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_TRUE(std::filesystem::exists(memory)) << "the adapter was closed";
}

// A backup is an ordinary new file: the mode the umask leaves, never writable by
// others whose umask forbids it, since it may be flashed back.
TEST(CliRead, TheBackupGetsTheModeTheUmaskLeaves) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows files have no POSIX mode";
#else
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        const auto backup = ScratchFile("read-mode.bin");
        const mode_t before = ::umask(mask);  // inherited by the program
        const auto run = RunCli({"read", backup.string(), "--emulate=device=1"});
        ::umask(before);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        struct stat status {};
        ASSERT_EQ(::stat(backup.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    }
#endif
}

// The folder goes, or a folder takes the file's place, while the device is read (the
// emulator stops the run at exchange 500 for the change): the read fails with why, and
// claims no file.
TEST(CliRead, AFileThatCannotBeWrittenAfterTheReadFailsTheRun) {
#if defined(_WIN32)
    GTEST_SKIP() << "the run is held for the change by a signal@N:STOP, and Windows has no signals to raise";
#else
    const auto folder = ScratchFolder("read-at-end");
    const struct {
        const char* name;
        std::filesystem::path path;
        std::function<void()> change;
        const char* why;
    } cases[] = {
        {"folder removed", folder / "gone" / "backup.bin", [&] { std::filesystem::remove_all(folder / "gone"); },
         "No such file or directory"},
        {"folder in the way", folder / "kept" / "backup.bin",
         [&] { std::filesystem::create_directory(folder / "kept" / "backup.bin"); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(c.path.parent_path());
        CliRunOptions options;
        options.whileStopped = c.change;
        const auto run = RunCli({"read", c.path.string(), "--emulate=device=1,faults=signal@500:STOP"}, options);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_THAT(run.ErrLines(), ElementsAre("vantorelle-cli: cannot write " + c.path.string() + ": " + c.why,
                                                AllOf(StartsWith("vantorelle-cli: try next: "),
                                                      HasSubstr("give read a FILE in a folder that exists"))));
        EXPECT_THAT(run.out, Not(HasSubstr("Read ")));
    }
    // Nothing but what the cases made: no half-written or temporary file.
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) left.push_back(entry.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::filesystem::path>{folder / "kept", folder / "kept" / "backup.bin"}));
#endif
}

// A backup of a device: its memory, and the version its image carries.
std::vector<std::uint8_t> Backup(const std::string& setup, const std::filesystem::path& path) {
    const auto run = RunCli({"read", path.string(), "--emulate=" + setup});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return ReadFile(path);
}

TEST(CliVerify, MatchesItsOwnBackupAndNamesTheFirstChangedByte) {
    const auto backup = ScratchFile("verify-backup.bin");
    const auto bytes = Backup("device=16", backup);
    ASSERT_EQ(bytes.size(), 8192u);
    const auto matches = RunCli({"verify", "--image", backup.string(), "-v", "--emulate=device=16"});
    EXPECT_EQ(matches.exitStatus, 0) << matches.err;
    EXPECT_THAT(matches.OutLines().back(), AllOf(HasSubstr("Unit D01 matches"), HasSubstr(backup.string())));
    EXPECT_FALSE(TraceHasWrite(matches));

    auto changed = bytes;
    changed[0x1234] ^= 0x01;
    const auto other = ScratchFile("verify-changed.bin");
    WriteFile(other, changed);
    const auto differs = RunCli({"verify", "--image", other.string(), "--json", "--emulate=device=16"});
    EXPECT_EQ(differs.exitStatus, 1);
    EXPECT_THAT(differs.err, AllOf(HasSubstr("first difference at byte 0x1234 (word 0x091a)"),
                                   HasSubstr("1 byte differs"), HasSubstr("try next")));
    EXPECT_THAT(differs.out, HasSubstr(R"("event":"verify","time":)"));
    EXPECT_THAT(differs.out, HasSubstr(R"("matches":false)"));
    EXPECT_THAT(differs.out, HasSubstr(R"("firstAddress":4660,"ranges":[[4660,4660]])"));
}

TEST(CliVerify, TheCarriedImageDiffersFromAnOlderFirmware) {
    // The emulated device holds its image one version older: the version byte differs.
    const auto run = RunCli({"verify", "--emulate=device=32"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(run.err, AllOf(HasSubstr("Unit F01 does not match image 300"), HasSubstr("first difference at byte 0x3ffe")));
}

struct SpanCase {
    const char* name;
    std::string setup;
    std::size_t writtenByte;    // a byte every flash of the device writes
    std::size_t unwrittenByte;  // one it leaves to the device (no such byte: the same)
};
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class CliVerifySpans : public ::testing::TestWithParam<SpanCase> {};

// verify compares what a flash writes and nothing else: a backup changed in a byte the
// flash leaves to the device still matches, one changed in a written byte does not.
// Devices whose image is not carried are verified against the file all the same.
TEST_P(CliVerifySpans, ComparesWhatAFlashWritesAndNothingElse) {
    const auto& c = GetParam();
    const auto backup = ScratchFile(std::string("spans-") + c.name + ".bin");
    const auto bytes = Backup(c.setup, backup);
    ASSERT_FALSE(bytes.empty());
    const struct {
        std::size_t byte;
        int exitStatus;
    } changes[] = {{c.unwrittenByte, c.unwrittenByte == c.writtenByte ? 1 : 0}, {c.writtenByte, 1}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.byte);
        auto changed = bytes;
        changed.at(change.byte) ^= 0x01;
        const auto file = ScratchFile(std::string("spans-changed-") + c.name + ".bin");
        WriteFile(file, changed);
        const auto run = RunCli({"verify", "--image", file.string(), "--emulate=" + c.setup});
        EXPECT_EQ(run.exitStatus, change.exitStatus) << run.err;
        if (change.exitStatus == 0) {
            ASSERT_FALSE(run.OutLines().empty());
            EXPECT_THAT(run.OutLines().back(), HasSubstr("matches " + file.string()));
        } else {
            EXPECT_THAT(run.err, HasSubstr("first difference at byte " + Hex(change.byte)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, CliVerifySpans,
    ::testing::Values(SpanCase{"WordPlan", "device=1", 0x100, 0x100}, SpanCase{"Plan105", "device=10,adapter=serial", 40, 50},
                      SpanCase{"Plan106", "device=13", 0x1000, 0x100}, SpanCase{"Plan107", "device=17", 0x1000, 0x100},
                      SpanCase{"Plan300", "device=32", 0x1000, 0x100}, SpanCase{"Plan301", "device=33", 0x1000, 0x100},
                      SpanCase{"Plan302", "device=34", 0x1000, 0x100}),
    [](const auto& info) { return info.param.name; });

struct ImageFileCase {
    const char* name;
    std::string setup;
    std::function<std::vector<std::uint8_t>()> file;
    int exitStatus;
    std::string errPart;
    bool adapterOpened;  // refused after identification, not before
    std::vector<std::string> formatArgs = {};
};
void PrintTo(const ImageFileCase& c, std::ostream* os) { *os << c.name; }

class CliFlashFile : public ::testing::TestWithParam<ImageFileCase> {};

// A file that fits is written and verified (the device then holds it over everything the
// plan writes); one that does not fit is refused with what differs, and no write
// request goes out; a file of no catalogued size is refused before the adapter opens.
TEST_P(CliFlashFile, FlashesWhatFitsAndRefusesTheRest) {
    const auto& c = GetParam();
    const auto file = ScratchFile(std::string("image-") + c.name + ".bin");
    const auto bytes = c.file();
    WriteFile(file, bytes);
    const auto memory = ScratchFile(std::string("image-memory-") + c.name + ".bin");
    std::vector<std::string> args{"flash", "--yes", "-v", "--image", file.string(), "--emulate=" + c.setup + ",dump=" + memory.string()};
    args.insert(args.end(), c.formatArgs.begin(), c.formatArgs.end());
    const auto run = RunCli(args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_EQ(std::filesystem::exists(memory), c.adapterOpened);
    if (c.exitStatus != 0) {
        EXPECT_THAT(run.err, AllOf(HasSubstr(c.errPart), HasSubstr("nothing was written")));
        EXPECT_FALSE(TraceHasWrite(run));
        return;
    }
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), "Flash Complete!");
    const auto image = bytes.size() == 8192 ? bytes : ImageFileMemory(bytes, ImageFileFormat::Stored);
    EXPECT_TRUE(ReadFile(memory) == image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliFlashFile,
    ::testing::Values(
        ImageFileCase{"Stored", "device=1,cpu=12", [] { return EncodeStoredImage(DecodedImage(100, 4096), 3); }, 0, "", true},
        ImageFileCase{"SharedImage", "device=7,cpu=12", [] { return EncodeStoredImage(DecodedImage(100, 4096), 3); }, 0, "", true},
        ImageFileCase{"OtherRow", "device=1,cpu=12", [] { return EncodeStoredImage(DecodedImage(101, 4096), 3); }, 1,
                      "the file is image 101, the firmware for Unit A03 and Unit A09, not for Unit A02 (image 100)", true},
        // Not the carried image byte for byte (that is taken as it is): its identity decides.
        ImageFileCase{"OtherCpu", "device=1",
                      [] {
                          auto changed = DecodedImage(100, 4096);
                          changed[100] ^= 1;
                          return changed;
                      },
                      1, "CPU code 12 (descrambled)", true},
        ImageFileCase{"OtherSize", "device=17", [] { return DecodedImage(106, 4096); }, 1, "Unit E01 has 16384", true},
        // The end marker that both byte-addressed products share proves nothing.
        ImageFileCase{"OtherProductsImage", "device=32",
                      [] { return EncodeStoredImage(DecodedImage(107, 8192), 3); }, 1,
                      "the file is image 107, the firmware for Unit E01, not for Unit F01 (image 300)", true},
        ImageFileCase{"ErasedButTheMarker", "device=12",
                      [] {
                          std::vector<std::uint8_t> erased(8192, 0xFF);
                          erased.back() = IdentityScramble(14);
                          return erased;
                      },
                      1, "no identity: erased memory", true},
        ImageFileCase{"Short", "device=1", [] { return std::vector<std::uint8_t>(8000, 0); }, 1, "holds 8000 bytes", false},
        // --format holds the file to that form's sizes.
        ImageFileCase{"DumpChosen", "device=1,cpu=12", [] { return DecodedImage(100, 4096); }, 0, "", true,
                      {"--format", "dump"}},
        ImageFileCase{"StoredChosen", "device=1,cpu=12", [] { return EncodeStoredImage(DecodedImage(100, 4096), 3); },
                      0, "", true, {"--format", "stored"}},
        ImageFileCase{"DumpChosenForAStoredFile", "device=1,cpu=12",
                      [] { return EncodeStoredImage(DecodedImage(100, 4096), 3); }, 1,
                      "expected a memory dump of 8192 or 16384 bytes", false, {"--format", "dump"}},
        ImageFileCase{"StoredChosenForADump", "device=1,cpu=12", [] { return DecodedImage(100, 4096); }, 1,
                      "expected a stored image of 32768 or 65536 bytes", false, {"--format", "stored"}}),
    [](const auto& info) { return info.param.name; });

// An --image that names no regular file is refused at once, before the adapter opens:
// a FIFO would otherwise keep the program waiting for a writer that never comes.
TEST(CliFlashFile, ANameOfNoRegularFileIsRefusedAtOnce) {
#if defined(_WIN32)
    GTEST_SKIP() << "no FIFOs on Windows";
#else
    const auto folder = ScratchFolder("image-not-a-file");
    std::filesystem::create_directory(folder / "a-folder");
    ASSERT_EQ(::mkfifo((folder / "a-fifo").c_str(), 0600), 0);
    for (const auto& path : {folder / "a-fifo", folder / "a-folder", std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path);
        const auto calls = folder / "calls.txt";
        CliRunOptions options;
        options.deadline = std::chrono::seconds(30);
        const auto run = RunCli({"verify", "--image", path.string(), "--emulate=device=1,calls=" + calls.string()}, options);
        EXPECT_FALSE(run.killedAtDeadline) << "still waiting on the file";
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_THAT(run.err, AllOf(HasSubstr("cannot read the image file " + path.string()), HasSubstr("not a regular file")));
        EXPECT_FALSE(std::filesystem::exists(calls)) << "the adapter was opened";
    }
#endif
}

// A backup made by read and flashed back: the device holds it again, and the version
// line offers the backup's version.
TEST(CliFlashFile, RestoresABackup) {
    const auto backup = ScratchFile("restore-backup.bin");
    const auto saved = Backup("device=139,installed=0x37", backup);
    const auto memory = ScratchFile("restore-memory.bin");
    const auto run = RunCli({"flash", "--yes", "--image", backup.string(), "--emulate=device=139,dump=" + memory.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Upgrading to: v3.7"));
    EXPECT_TRUE(ReadFile(memory) == saved);

    // A byte-addressed backup goes back onto its own product, never onto the other.
    const auto f01 = ScratchFile("restore-f01.bin");
    const auto savedF01 = Backup("device=32", f01);
    const auto restored = RunCli({"flash", "--yes", "--image", f01.string(), "--emulate=device=32,dump=" + memory.string()});
    ASSERT_EQ(restored.exitStatus, 0) << restored.err;
    EXPECT_TRUE(ReadFile(memory) == savedF01);
    const auto refused = RunCli({"flash", "--yes", "--image", f01.string(), "--emulate=device=17"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_THAT(refused.err, HasSubstr("the file is firmware for Unit F01 (image 300), not for Unit E01 (image 107)"));

    // The same backup on standard input (--image -).
    CliRunOptions piped;
    piped.input.assign(saved.begin(), saved.end());
    const auto fromInput = RunCli({"flash", "--yes", "--image", "-", "--emulate=device=139,installed=0x12,dump=" + memory.string()}, piped);
    ASSERT_EQ(fromInput.exitStatus, 0) << fromInput.err;
    EXPECT_THAT(fromInput.out, HasSubstr("Upgrading to: v3.7"));
    EXPECT_TRUE(ReadFile(memory) == saved);
}

// --force takes a file whose family is not checked, and says so: in the question, in
// the text output and in the JSON; --yes alone never skips the check.
TEST(CliFlashFile, ForceSkipsTheFamilyCheckAndSaysSo) {
    const auto file = ScratchFile("force-107.bin");
    WriteFile(file, EncodeStoredImage(DecodedImage(107, 8192), 3));
    const auto memory = ScratchFile("force-memory.bin");
    EXPECT_EQ(RunCli({"flash", "--yes", "--image", file.string(), "--emulate=device=32"}).exitStatus, 1);
    const auto run = RunCli({"flash", "--yes", "--force", "--json", "--image", file.string(),
                             "--emulate=device=32,dump=" + memory.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto identified = nlohmann::json::parse(run.OutLines().front());
    EXPECT_EQ(identified["familyChecked"], false);
    // The plan writes the upper part of memory; the device keeps the rest.
    const auto written = ReadFile(memory);
    const auto image = DecodedImage(107, 8192);
    ASSERT_EQ(written.size(), image.size());
    EXPECT_TRUE(std::equal(written.begin() + 8192, written.end(), image.begin() + 8192));
    const auto checked = RunCli({"identify", "--json", "--emulate=device=32"});
    EXPECT_EQ(nlohmann::json::parse(checked.OutLines().front())["familyChecked"], true);
    if (TerminalRunsSupported()) {
        CliRunOptions terminal;
        terminal.terminal = true;
        terminal.input = "n\n";
        const auto asked = RunCli({"flash", "--force", "--image", file.string(), "--emulate=device=32"}, terminal);
        EXPECT_THAT(asked.err, HasSubstr("(--force: nobody checked that the file belongs to this device)? "));
    }
}

}  // namespace
}  // namespace vt::test
