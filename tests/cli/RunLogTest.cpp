// The run log's record and appender, called directly.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "run/RunLog.h"
#include "run/RunRecord.h"
#include "platform/Sha256.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;
using namespace vt::cli;

// Reads the file back as text lines with the newlines dropped, so a log is compared line by line;
// a last line with no newline still comes back as a line.
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RunRecord, CarriesTheResultAndWhatWasFlashedOntoWhat) {
    // Exit status 4 with a partly written device gives a record with success false, and 1234 ms
    // comes out as durationMs.
    RunResult result{"flash", 4, DeviceState::Partial, "Write Failure!: Device write error!  Data is corrupted!",
                     std::chrono::milliseconds(1234), "EMU1", "Receiver RX-6"};
    // The empty file name comes out as a null image file, not an empty string; the version bytes
    // are written as text, so 0x24 becomes "2.4" and 0x31 becomes "3.1".
    RunDetails details{"bench-3", 101, "", platform::Sha256Hex({}), 0x24, 0x31, "device programmer",
                       "Vantorelle Device Programmer", "emulator", true};
    const auto record = nlohmann::json::parse(RunRecordLine(result, details));
    EXPECT_EQ(record["event"], "result");
    EXPECT_EQ(record["operation"], "flash");
    EXPECT_EQ(record["success"], false);
    EXPECT_EQ(record["exitStatus"], 4);
    EXPECT_EQ(record["deviceState"], "partial");
    EXPECT_EQ(record["durationMs"], 1234);
    EXPECT_EQ(record["adapterSerial"], "EMU1");
    EXPECT_EQ(record["deviceName"], "Receiver RX-6");
    EXPECT_EQ(record["host"], "bench-3");
    EXPECT_EQ(record["image"]["id"], 101);
    EXPECT_TRUE(record["image"]["file"].is_null());
    // SHA-256 of no bytes, as sha256sum prints it.
    EXPECT_EQ(record["image"]["sha256"], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(record["installedVersion"]["text"], "2.4");
    EXPECT_EQ(record["offeredVersion"]["text"], "3.1");
    EXPECT_EQ(record["adapter"]["serial"], "EMU1");
    // The time is taken when the line is built, so only its shape is checked: UTC with exactly
    // three digits of milliseconds.
    EXPECT_TRUE(std::regex_match(record["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
}

TEST(RunRecord, TimeIsUtcWithMilliseconds) {
    using namespace std::chrono;
    const sys_days day = year{2026} / December / 13;
    // Milliseconds are padded to three digits, so 5 ms is written ".005".
    EXPECT_EQ(UtcTimestamp(day + hours(9) + minutes(41) + seconds(7) + milliseconds(5)), "2026-12-13T09:41:07.005Z");
    // One millisecond before midnight rolls back into the previous day, so the borrow goes through
    // the date as well as the clock.
    EXPECT_EQ(UtcTimestamp(day - milliseconds(1)), "2026-12-12T23:59:59.999Z");
}

TEST(RunLog, AppendsWholeLinesAndNeverTruncates) {
    const auto path = ScratchFile("run-log-append.jsonl");
    // Existing content must survive both the one-shot AppendRunRecord and the appender object,
    // each adding exactly one line.
    std::ofstream(path) << "{\"kept\":true}\n";
    std::string error;
    ASSERT_TRUE(AppendRunRecord(path.string(), R"({"n":1})", error)) << error;
    const auto log = RunLog::Open(path.string(), error);
    ASSERT_TRUE(log) << error;
    ASSERT_TRUE(log->Append(R"({"n":2})", error)) << error;
    EXPECT_EQ(Lines(path), (std::vector<std::string>{R"({"kept":true})", R"({"n":1})", R"({"n":2})"}));
}

#ifndef _WIN32
TEST(RunLog, CreatesAMissingFileReadableByAll) {
    const auto path = ScratchFile("run-log-new.jsonl");
    // The umask is pinned so the expected mode, 0644, does not depend on the environment running
    // the tests; the old mask is put back right after.
    const mode_t before = ::umask(022);
    std::string error;
    EXPECT_TRUE(AppendRunRecord(path.string(), "{}", error)) << error;
    ::umask(before);
    using std::filesystem::perms;
    // Masking with perms::all drops the set-id and sticky bits, so only the nine read, write and
    // execute bits are compared.
    EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all,
              perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}
#endif

// Every line of a log is a whole record: a line an earlier writer left cut short is
// ended before the next record.
TEST(RunLog, EndsALineLeftCutBeforeTheNextRecord) {
    const auto path = ScratchFile("run-log-cut.jsonl");
    // The second line is left without its closing quote, brace and newline.
    std::ofstream(path) << "{\"kept\":true}\n{\"cut";
    std::string error;
    ASSERT_TRUE(AppendRunRecord(path.string(), R"({"n":1})", error)) << error;
    ASSERT_TRUE(AppendRunRecord(path.string(), R"({"n":2})", error)) << error;
    // The fragment stays a line of its own, and the second append adds no blank line, so only a
    // missing newline at the end is made up.
    EXPECT_EQ(Lines(path), (std::vector<std::string>{R"({"kept":true})", R"({"cut)", R"({"n":1})", R"({"n":2})"}));
}

#ifndef _WIN32
// A record that does not fit (a full disk, a size limit) is taken back whole and said.
TEST(RunLog, KeepsEveryLineWhole) {
    const auto path = ScratchFile("run-log-whole.jsonl");
    std::ofstream(path) << "{\"kept\":true}\n{\"cut";
    std::string error;
    ASSERT_TRUE(AppendRunRecord(path.string(), R"({"n":1})", error)) << error;
    EXPECT_EQ(Lines(path), (std::vector<std::string>{R"({"kept":true})", R"({"cut)", R"({"n":1})"}));

    const auto before = std::filesystem::file_size(path);
    rlimit saved{};
    // The saved limit is put back after the append, so later tests can write files of any size
    // again.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going over the size limit makes the write fail instead of ending the
    // test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // For example, if the file holds 30 bytes, the limit is 35, so only five bytes of the
    // 35-character record can land.
    small.rlim_cur = before + 5;  // room for five bytes of the next line
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = AppendRunRecord(path.string(), R"({"n":2,"long":"enough to be cut"})", error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(appended);
    EXPECT_THAT(error, HasSubstr("no room for the line in '" + path.string() + "'"));
    // The same size as before means the five bytes that did land were removed.
    EXPECT_EQ(std::filesystem::file_size(path), before);
    // With the old limit back, the log takes a record again, and that record is the last whole
    // line.
    ASSERT_TRUE(AppendRunRecord(path.string(), R"({"n":3})", error)) << error;
    EXPECT_EQ(Lines(path).back(), R"({"n":3})");
}

// A FIFO (or any file that is not a regular one) is refused at once, not waited on.
TEST(RunLog, RefusesWhatIsNotARegularFile) {
    const auto fifo = ScratchFile("run-log.fifo");
    // No process ever opens the FIFO for reading, so an Open that waited on it would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(RunLog::Open(fifo.string(), error));
    EXPECT_THAT(error, HasSubstr("'" + fifo.string() + "' is not a regular file"));
}
#endif

TEST(RunLog, OneThatCannotBeOpenedSaysWhichAndWhy) {
    const auto folder = ScratchFile("run-log-folder");
    std::filesystem::create_directories(folder);
    // A folder and a file under a missing folder fail for different reasons, but each error must
    // name the path it was given.
    for (const auto& path : {folder, folder / "missing" / "log.jsonl"}) {
        std::string error;
        EXPECT_FALSE(RunLog::Open(path.string(), error));
        EXPECT_THAT(error, HasSubstr(path.string()));
    }
}

}  // namespace
}  // namespace vt::test
