/*
 * Turns one log line into a RunLine, or into the reason it is not a run record.
 * RunLineReader::Read walks the line with a JsonCursor: it checks for an object and reads each
 * member's key into key_. TakeField then stores the fields the report uses, marks in a Seen which
 * of them held a value of their kind, and validates and skips the rest. A grammar failure becomes
 * a reason through Broken, and a complete object is judged by MissingField. The cursor holds only
 * pointers into the caller's text, which must outlive it.
 */
#include "report/RunLine.h"

#include <cstring>

#include "report/RecordFields.h"
#include "report/Times.h"

namespace vt::report {
namespace line_reading {

// When the grammar fails, Broken picks between these by whether the cursor stopped at the line's
// end.
constexpr std::string_view kCutShort = "cut short";
constexpr std::string_view kNotJson = "not JSON";
// A run record nests two deep; anything far deeper is refused before it can exhaust
// the stack.
constexpr int kMaxDepth = 64;

// A strict reader of one JSON text (RFC 8259, UTF-8) held in memory. Each Take...
// consumes one item and returns false at the first byte that breaks the grammar;
// `CutShort()` then tells whether the line simply ended.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // After a failed Take..., true only when the failure was running out of input, not a wrong
    // byte.
    bool CutShort() const { return p_ == end_; }
    // Trailing whitespace is allowed after a value.
    bool AtEnd() {
        SkipSpace();
        return p_ == end_;
    }
    bool Peek(char c) {
        SkipSpace();
        return p_ != end_ && *p_ == c;
    }
    // Consumes only on a match, so a caller can try a closer and then a separator.
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++p_;
        return true;
    }

    // A string; its decoded text into `out` when given.
    bool TakeString(std::string* out) {
        // Runs of printable ASCII are copied in one append each. A run stops at a quote,
        // backslash, control byte or non-ASCII byte, and control bytes below 0x20 are refused. An
        // unclosed string fails with the cursor at the end, which reads as cut short.
        if (!Take('"')) return false;
        if (out) out->clear();
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80) {
                ++p_;
            }
            if (out) out->append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!TakeEscape(out)) return false;
            } else if (!TakeUtf8(out)) {
                return false;
            }
        }
    }

    // A number; its value into `out` when it is a whole number that fits.
    bool TakeNumber(std::int64_t* out, bool& whole) {
        // Grammar: optional minus, then a lone 0 or digits. For "01" it stops after the 0, and the
        // caller then fails at the 1.
        SkipSpace();
        const char* start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (!TakeDigits()) {
            return false;
        }
        whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            whole = false;
            if (!TakeDigits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            whole = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!TakeDigits()) return false;
        }
        // With `out` null, `whole` keeps the grammar's verdict. Otherwise ToInteger can clear it
        // when the value does not fit.
        if (whole && out) whole = ToInteger(start, p_, *out);
        return true;
    }

    bool PeekNumber() {
        SkipSpace();
        return p_ != end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'));
    }

    // Only the bytes that remain are compared. "tr" at the line's end moves to the end and reads
    // as cut short, while "tx" fails in place.
    bool TakeLiteral(std::string_view word) {
        SkipSpace();
        const auto left = static_cast<std::size_t>(end_ - p_);
        const std::size_t n = std::min(left, word.size());
        if (std::memcmp(p_, word.data(), n) != 0) return false;
        p_ += n;
        return n == word.size();
    }

    // Any value, checked and dropped.
    bool SkipValue(int depth) {
        if (depth > kMaxDepth) return false;
        SkipSpace();
        if (p_ == end_) return false;
        bool whole = false;
        // Any byte that starts no other value goes to TakeNumber, which refuses it.
        switch (*p_) {
        case '"': return TakeString(nullptr);
        case '{': return SkipContainer('}', depth, true);
        case '[': return SkipContainer(']', depth, false);
        case 't': return TakeLiteral("true");
        case 'f': return TakeLiteral("false");
        case 'n': return TakeLiteral("null");
        default: return TakeNumber(nullptr, whole);
        }
    }

    bool TooDeep() const { return tooDeep_; }

private:
    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    bool TakeDigits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != start;
    }

    // Only reached for plain digits with an optional minus. It refuses once the value before the
    // next digit exceeds 2^62/10, so every accepted result stays below 2^63 and fits int64.
    static bool ToInteger(const char* from, const char* to, std::int64_t& out) {
        const bool negative = *from == '-';
        if (negative) ++from;
        std::uint64_t value = 0;
        for (; from != to; ++from) {
            const auto digit = static_cast<std::uint64_t>(*from - '0');
            if (value > (UINT64_C(1) << 62) / 10) return false;
            value = value * 10 + digit;
        }
        out = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
        return true;
    }

    // ++p_ passes the opener SkipValue saw. Top-level members are skipped at depth 1, so nested
    // containers count up from there, and one more opener at depth 64 sets tooDeep_. An empty
    // container is accepted at once. A trailing comma fails because the next value parser meets
    // the closer.
    bool SkipContainer(char close, int depth, bool object) {
        ++p_;
        if (depth + 1 > kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        if (Take(close)) return true;
        do {
            if (object && (!TakeString(nullptr) || !Take(':'))) return false;
            if (!SkipValue(depth + 1)) return false;
        } while (Take(','));
        return Take(close);
    }

    // With fewer than four bytes left the cursor moves to the end, so a line ending inside the
    // escape reads as cut short. Each hex digit shifts in four bits: "00e9" gives 0xE9.
    bool TakeHex4(unsigned& value) {
        if (end_ - p_ < 4) {
            p_ = end_;
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    bool TakeEscape(std::string* out) {
        // Passes the backslash. A backslash as the last byte reads as cut short.
        if (++p_ == end_) return false;
        const char c = *p_++;
        char plain = 0;
        switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': return TakeUnicodeEscape(out);
        default: return false;
        }
        if (out) out->push_back(plain);
        return true;
    }

    // \uXXXX, a surrogate pair as two of them.
    bool TakeUnicodeEscape(std::string* out) {
        unsigned code = 0;
        if (!TakeHex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (end_ - p_ < 2) {
                p_ = end_;
                return false;
            }
            if (p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            unsigned low = 0;
            if (!TakeHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) AppendUtf8(code, *out);
        return true;
    }

    // Standard UTF-8 encoding: 0xE9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
    static void AppendUtf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // One multi-byte UTF-8 character: no overlong form, no surrogate, nothing past U+10FFFF.
    bool TakeUtf8(std::string* out) {
        // Only reached at a byte of 0x80 or above. Leads C0, C1 and F5 and up are refused, as is a
        // stray continuation byte. The second byte's range is narrowed after E0 (overlong forms),
        // ED (surrogates), F0 (overlong forms) and F4 (above U+10FFFF). Valid bytes are copied
        // unchanged.
        const auto lead = static_cast<unsigned char>(*p_);
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        const char* start = p_++;
        for (int i = 0; i < extra; ++i, ++p_) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c < (i == 0 ? low : 0x80) || c > (i == 0 ? high : 0xBF)) return false;
        }
        if (out) out->append(start, p_);
        return true;
    }

    const char* p_;
    const char* end_;
    bool tooDeep_ = false;
};

// Which of the record's fields have been seen with a value of their kind.
struct Seen {
    // Each flag is rewritten every time its key appears, so a later duplicate decides.
    bool event = false, time = false, operation = false, success = false, state = false, duration = false;
};

// A string field's value into `out`; false when the line breaks there. A value of
// another kind is skipped and leaves `out` empty.
bool TakeStringField(JsonCursor& in, std::string& out) {
    // Skipped at depth 1 because the value is a member of the top-level object. A non-string such
    // as "operation": 5 leaves the string empty.
    out.clear();
    if (!in.Peek('"')) return in.SkipValue(1);
    return in.TakeString(&out);
}

// Returns null for an unknown name and leaves `outcome` as it was. The pointer only signals
// recognition.
DeviceOutcome* OutcomeNamed(std::string_view name, DeviceOutcome& outcome) {
    if (name == field::kWritten) outcome = DeviceOutcome::Written;
    else if (name == field::kPartial) outcome = DeviceOutcome::Partial;
    else if (name == field::kUnchanged) outcome = DeviceOutcome::Unchanged;
    else return nullptr;
    return &outcome;
}

std::string_view Broken(const JsonCursor& in) {
    // Checked first, because a depth failure is not a cut-short line even though the cursor
    // stopped early.
    if (in.TooDeep()) return "not a run record: nested too deep";
    return in.CutShort() ? kCutShort : kNotJson;
}

// Names the first missing field in this fixed order. An empty view means the line is a run record.
std::string_view MissingField(const Seen& seen) {
    if (!seen.event) return "not a run record: no event \"result\"";
    if (!seen.time) return "not a run record: no time";
    if (!seen.operation) return "not a run record: no operation";
    if (!seen.state) return "not a run record: no deviceState";
    if (!seen.success) return "not a run record: no success";
    if (!seen.duration) return "not a run record: no durationMs";
    return {};
}

}  // namespace line_reading

using namespace line_reading;

// One member of the top-level object: the value of a field the report reads, or the
// value skipped. False when the line breaks there.
bool RunLineReader::TakeField(JsonCursor& in, RunLine& line, Seen& seen) {
    if (key_ == field::kEvent) {
        if (!TakeStringField(in, scratch_)) return false;
        // An event other than these two clears the flag, so "result" followed by a second "event"
        // of another value fails.
        seen.event = scratch_ == field::kResultEvent || scratch_ == field::kUnitEvent;
    } else if (key_ == field::kTime) {
        if (!TakeStringField(in, scratch_)) return false;
        const auto when = ParseRecordTime(scratch_);
        seen.time = when.has_value();
        // An unparsable time leaves timeMs as it was, but seen.time is false, so the line is not
        // counted.
        if (when) line.timeMs = *when;
    } else if (key_ == field::kOperation) {
        if (!TakeStringField(in, line.operation)) return false;
        seen.operation = !line.operation.empty();
    } else if (key_ == field::kDeviceState) {
        if (!TakeStringField(in, scratch_)) return false;
        seen.state = OutcomeNamed(scratch_, line.outcome) != nullptr;
    } else if (key_ == field::kText) {
        // Optional fields return directly. When absent they stay empty because Read cleared them.
        return TakeStringField(in, line.text);
    } else if (key_ == field::kAdapterSerial) {
        return TakeStringField(in, line.adapterSerial);
    } else if (key_ == field::kDeviceName) {
        return TakeStringField(in, line.deviceName);
    } else if (key_ == field::kHost) {
        return TakeStringField(in, line.host);
    } else if (key_ == field::kSuccess && (in.Peek('t') || in.Peek('f'))) {
        line.success = in.Peek('t');
        seen.success = true;
        return in.TakeLiteral(line.success ? "true" : "false");
    } else if (key_ == field::kDurationMs && in.PeekNumber()) {
        bool whole = false;
        if (!in.TakeNumber(&line.durationMs, whole)) return false;
        // A fractional, exponent or negative duration, or one too large for ToInteger, is read but
        // not counted as seen.
        seen.duration = whole && line.durationMs >= 0;
    } else {
        return in.SkipValue(1);
    }
    return true;
}

std::string_view RunLineReader::Read(std::string_view text, RunLine& line) {
    JsonCursor in(text);
    // A line of only whitespace is "empty", checked before anything is cleared.
    if (in.AtEnd()) return "empty";
    // Clears only the optional strings, so one line's values do not carry into the next. The other
    // fields are set again before Seen can mark them, so a run record never uses a stale value.
    line.text.clear();
    line.adapterSerial.clear();
    line.deviceName.clear();
    line.host.clear();
    if (!in.Peek('{')) {
        // A valid non-object alone on the line is "not an object". Anything after it makes the
        // line not JSON.
        if (!in.SkipValue(0)) return Broken(in);
        return in.AtEnd() ? "not a run record: not an object" : kNotJson;
    }
    // Cannot fail after the Peek above; it only consumes the brace.
    in.Take('{');
    Seen seen;
    // An empty object skips the loop and MissingField reports no event.
    if (!in.Take('}')) {
        do {
            if (!in.TakeString(&key_) || !in.Take(':')) return Broken(in);
            if (!TakeField(in, line, seen)) return Broken(in);
        } while (in.Take(','));
        if (!in.Take('}')) return Broken(in);
    }
    // Bytes after the closing brace make the line not JSON, even when the object itself was
    // complete.
    if (!in.AtEnd()) return kNotJson;
    return MissingField(seen);
}

}  // namespace vt::report
