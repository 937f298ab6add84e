// The run log's line reader: its verdict on every kind of line, held to the JSON
// library's on what is JSON, and the fields it takes from a record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/RunLine.h"

namespace vt::report {
namespace {

// A record as the run log writes it, shortened to the fields around those read.
const std::string kRecord =
    R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":"flash","success":false,"exitStatus":4,)"
    R"("deviceState":"partial","text":"Write Failure!: \"block\" 12 \u00e9\ud83d\ude00","durationMs":31520,)"
    R"("version":"1.0","adapterSerial":"EMU1","deviceName":"Receiver RX-6","host":"bench-3",)"
    R"("image":{"id":101,"file":null,"sha256":null},"installedVersion":{"byte":36,"text":"2.4"},)"
    R"("adapter":{"kind":"device programmer","serial":"EMU1","emulated":true,"extra":[1,-2.5e3,[{}]]}})";

// A fresh reader and RunLine for each call, so nothing from an earlier line can affect the
// verdict; an empty verdict means the line was read as a run record.
std::string Verdict(const std::string& text) {
    RunLineReader reader;
    RunLine line;
    return std::string(reader.Read(text, line));
}

TEST(RunLine, TakesTheFieldsOfARecordAndIgnoresTheRest) {
    RunLineReader reader;
    RunLine line;
    // The record also holds fields, nested objects and arrays that RunLine has no place for; they
    // are skipped without changing the verdict.
    ASSERT_EQ(reader.Read(kRecord, line), "");
    // Milliseconds since the Unix epoch, the trailing Z read as UTC and the fraction kept to the
    // millisecond.
    EXPECT_EQ(line.timeMs, 1'797'154'867'123);  // 2026-12-13T09:41:07.123Z
    EXPECT_EQ(line.operation, "flash");
    EXPECT_FALSE(line.success);
    EXPECT_EQ(line.outcome, DeviceOutcome::Partial);
    EXPECT_EQ(line.text, "Write Failure!: \"block\" 12 \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(line.durationMs, 31520);
    EXPECT_EQ(line.adapterSerial, "EMU1");
    EXPECT_EQ(line.deviceName, "Receiver RX-6");
    EXPECT_EQ(line.host, "bench-3");
    // The next record without the optional names does not keep the last one's.
    ASSERT_EQ(reader.Read(R"({"event":"result","time":"2026-12-13T10:00:00.000Z","operation":"flash",)"
                          R"("success":true,"deviceState":"written","durationMs":0})",
                          line),
              "");
    EXPECT_EQ(line.deviceName, "");
    EXPECT_EQ(line.adapterSerial, "");
    EXPECT_EQ(line.host, "");
    EXPECT_EQ(line.text, "");
    // The deviceState text picks the outcome: "partial" in the first record, "written" here.
    EXPECT_EQ(line.outcome, DeviceOutcome::Written);
}

// Each proper prefix, from one byte to all but the last, gets "cut short", never "not JSON" or a
// record complaint, so a truncated line is reported as such.
TEST(RunLine, EveryPrefixOfARecordIsCutShort) {
    for (std::size_t length = 1; length < kRecord.size(); ++length) {
        ASSERT_EQ(Verdict(kRecord.substr(0, length)), "cut short") << kRecord.substr(0, length);
    }
}

// The texts cover number forms, string escapes, lone and paired surrogates, raw byte sequences,
// trailing text, duplicate and empty keys, and top-level values that are not objects.
TEST(RunLine, AgreesWithTheJsonLibraryOnWhatIsJson) {
    const std::vector<std::string> texts = {
        "{}", "[]", "  {\"a\" : [1, 2.5, -0, 1e5, 1E+2, 0.5e-3, true, false, null]}\r",
        "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{\"a\":01}", "{\"a\":1.}", "{\"a\":.5}", "{\"a\":-}", "{\"a\":1e}",
        "{\"a\":+1}", "{\"a\":tru}", "{\"a\":nul}", "{\"a\":truex}", "{\"a\":\"\\x\"}", "{\"a\":\"\\u12G4\"}",
        "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00\"}", "{\"a\":\"\\ud800\\u0041\"}", "{\"a\":\"tab\there\"}",
        "{\"a\":\"\xC0\xAF\"}", "{\"a\":\"\xE0\x80\xAF\"}", "{\"a\":\"\xED\xA0\x80\"}", "{\"a\":\"\xF4\x90\x80\x80\"}",
        "{\"a\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}", "{\"a\":\"\xFF\"}", "{\"a\":\"\x80\"}",
        "{\"a\":1} {}", "{\"a\":1}x", "{\"a\":[1,]}", "{\"a\":[,1]}", "{\"a\":{\"b\":}}", "{\"a\":\"\\/\\b\\f\\n\\r\\t\"}",
        "\"text\"", "42", "{\"a\":1}}", "{\"a\":[[[[[[1]]]]]]}", "{\"a\":1,\"a\":2}", "{\"\":0}",
    };
    for (const auto& text : texts) {
        const std::string verdict = Verdict(text);
        // Any other verdict, including the empty one and every "not a run record" complaint, means
        // the text got past the JSON syntax check, so those texts must be ones the library accepts
        // too.
        const bool readAsJson = verdict != "not JSON" && verdict != "cut short";
        EXPECT_EQ(readAsJson, nlohmann::json::accept(text)) << text << " -> " << verdict;
    }
}

// base has every required field except event, and each case adds or spoils one field: event "unit"
// is accepted as well as "result", a time on an impossible calendar day counts as no time, and
// durationMs must be a whole number not below zero.
TEST(RunLine, NamesWhatMakesALineNoRunRecord) {
    const std::string base = R"("time":"2026-12-13T09:41:07.123Z","operation":"flash","success":true,)"
                             R"("deviceState":"written","durationMs":5)";
    const struct {
        std::string text;
        std::string verdict;
    } cases[] = {
        {"{\"event\":\"result\"," + base + "}", ""},
        {"{\"event\":\"unit\"," + base + "}", ""},
        {"{" + base + "}", "not a run record: no event \"result\""},
        {"{\"event\":\"progress\"," + base + "}", "not a run record: no event \"result\""},
        {R"({"event":"result","time":"yesterday","operation":"flash","success":true,"deviceState":"written","durationMs":5})",
         "not a run record: no time"},
        {R"({"event":"result","time":"2026-02-30T00:00:00Z","operation":"flash","success":true,"deviceState":"written","durationMs":5})",
         "not a run record: no time"},
        {R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":7,"success":true,"deviceState":"written","durationMs":5})",
         "not a run record: no operation"},
        {R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":"flash","success":true,"deviceState":"half","durationMs":5})",
         "not a run record: no deviceState"},
        {R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":"flash","success":"yes","deviceState":"written","durationMs":5})",
         "not a run record: no success"},
        {R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":"flash","success":true,"deviceState":"written","durationMs":1.5})",
         "not a run record: no durationMs"},
        {R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":"flash","success":true,"deviceState":"written","durationMs":-1})",
         "not a run record: no durationMs"},
        {R"({"event":"result","time":"2026-12-13T09:41:07.123Z","operation":"flash","success":true,"deviceState":"written"})",
         "not a run record: no durationMs"},
        {"[1,2]", "not a run record: not an object"},
        {"", "empty"},
        {"   \r", "empty"},
        {"Dec 13 09:41 flashed ok", "not JSON"},
        {std::string(100, '[') + std::string(100, ']'), "not a run record: nested too deep"},
        {"{\"event\":\"result\",\"x\":" + std::string(100, '[') + std::string(100, ']') + "}",
         "not a run record: nested too deep"},
    };
    // Verdicts are compared as whole strings, so each message's wording is tested; deep nesting is
    // refused even inside a field that is otherwise ignored.
    for (const auto& c : cases) EXPECT_EQ(Verdict(c.text), c.verdict) << c.text;
}

}  // namespace
}  // namespace vt::report
