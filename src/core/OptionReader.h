#pragma once
// The one reader of command-line options every program of the project uses (the
// command line, both windows, the device server, the image tool): `--name VALUE`,
// `--name=VALUE`, flags, bundled short letters (-yq), `--` ending the options. Which
// options a program has is its own table; how they are spelled and refused is here.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {

enum class OptionValue {
    None,         // a flag: --yes, -y
    Required,     // --name VALUE or --name=VALUE; a missing or empty value is refused
    AfterEquals,  // --name alone, or --name=VALUE (an optional set-up)
};

struct OptionSpec {
    std::string_view name;  // "--adapter"
    char letter = '\0';     // 'y' for -y; only flags have one
    OptionValue value = OptionValue::None;
    std::string needs;      // what a missing value is: "--adapter needs <needs>"
    bool once = false;      // a second one is refused
};

// An option read: its spec and its value (none for a flag; "" for --emulate alone).
using OptionTaker = std::function<bool(const OptionSpec&, const std::optional<std::string>& value, std::string& error)>;
// A word that is no option: every word after `--`, and "-" (standard input or output).
using WordTaker = std::function<bool(std::string_view word, std::string& error)>;

// Reads `arguments` in order and hands each option and word to the takers. False with
// a one-line `error` at the first refusal: an unknown option, a missing or empty value,
// an option given twice that is to be given once, or a taker's own refusal. What the
// user typed comes back escaped (ShownText).
bool ReadOptions(std::span<const std::string_view> arguments, std::span<const OptionSpec> specs,
                 const OptionTaker& takeOption, const WordTaker& takeWord, std::string& error);

// "--adapter is given twice; give it once".
std::string GivenTwice(std::string_view name);

}  // namespace vt
