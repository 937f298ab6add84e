// read, verify and flash --image, run as the built program on emulated devices: a
// backup equals the device, a restore puts it back, and a file that does not fit the
// device is refused before anything is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "identify/ImageFile.h"
#include "images/ImageCodec.h"

namespace vt::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
        EXPECT_FALSE(std::filesystem::exists(backup));
        // Appended, not "." + name: GCC 12 mistakes that concatenation for an overlapping copy.
        std::string temporary(1, '.');
        temporary += backup.filename().string();
        for (const auto& entry : std::filesystem::directory_iterator(backup.parent_path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(temporary)) << "left behind: " << entry.path();
        }
        return;
    }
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
                      ReadCase{"Corrupt", "device=1,faults=corrupt@10;corrupt@300", 0},
                      ReadCase{"Checksum", "device=17,faults=checksum@10-20", 0},
                      ReadCase{"Short", "device=32,faults=short@10;short@12", 0},
                      ReadCase{"NoReply", "device=12,faults=noreply@10-58", 0},
                      ReadCase{"PastTheBudget", "device=12,faults=noreply@10-59", 1}),
    [](const auto& info) { return info.param.name; });

TEST(CliRead, AFolderThatCannotBeWrittenStopsItBeforeTheAdapterOpens) {
    const auto memory = ScratchFile("read-unopened.bin");
    const auto run = RunCli({"read", "/nonexistent-folder/backup.bin", "--emulate=dump=" + memory.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(run.err, HasSubstr("/nonexistent-folder/backup.bin"));
    EXPECT_FALSE(std::filesystem::exists(memory)) << "the adapter was opened";
}

// A FILE that read could only write by replacing something that is no file (a folder,
// a device) is refused before the adapter opens; a symlink is replaced, its target kept.
TEST(CliRead, TheFileIsCheckedBeforeTheAdapterOpensAndASymlinkIsReplacedNotFollowed) {
#if defined(_WIN32)
    GTEST_SKIP() << "making a symlink needs a privilege on Windows, and it has no /dev/null";
#endif
    const auto folder = std::filesystem::temp_directory_path() / "vantorelle-cli-tests" / "read-targets";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "a-folder");
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* why;
    } refused[] = {{"a folder", folder / "a-folder", "it is a folder"}, {"a device", "/dev/null", "it is not a regular file"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto calls = folder / "calls.txt";
        const auto run = RunCli({"read", c.path.string(), "--emulate=device=1,calls=" + calls.string()});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_THAT(run.ErrLines(), ElementsAre("vantorelle-cli: cannot write " + c.path.string() + ": " + c.why));
        EXPECT_FALSE(std::filesystem::exists(calls)) << "the adapter was opened";
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const auto target = folder / "precious.txt";
    std::ofstream(target) << "not a backup";
    const auto link = folder / "backup.bin";
    std::filesystem::create_symlink(target, link);
    const auto run = RunCli({"read", link.string(), "--emulate=device=1"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(link).size(), 8192u);
    const auto kept = ReadFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a backup");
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

struct ImageFileCase {
    const char* name;
    std::string setup;
    std::function<std::vector<std::uint8_t>()> file;
    int exitStatus;
    std::string errPart;
    bool adapterOpened;  // refused after identification, not before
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
    const auto run = RunCli({"flash", "--yes", "-v", "--image", file.string(), "--emulate=" + c.setup + ",dump=" + memory.string()});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_EQ(std::filesystem::exists(memory), c.adapterOpened);
    if (c.exitStatus != 0) {
        EXPECT_THAT(run.err, AllOf(HasSubstr(c.errPart), HasSubstr("nothing was written")));
        EXPECT_FALSE(TraceHasWrite(run));
        return;
    }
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
                      "firmware for Unit A03 (image 101), not for Unit A02 (image 100)", true},
        ImageFileCase{"OtherCpu", "device=1", [] { return DecodedImage(100, 4096); }, 1, "CPU code 12", true},
        ImageFileCase{"OtherSize", "device=17", [] { return DecodedImage(106, 4096); }, 1, "Unit E01 has 16384", true},
        ImageFileCase{"Short", "device=1", [] { return std::vector<std::uint8_t>(8000, 0); }, 1, "holds 8000 bytes", false}),
    [](const auto& info) { return info.param.name; });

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
}

}  // namespace
}  // namespace vt::test
