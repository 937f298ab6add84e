/*
 * Reads command-line words against a table of `OptionSpec` entries and hands each recognised
 * option and each plain word to callbacks from the caller. It stops at the first failure and
 * leaves a message in `error`. `ReadOptions` walks the words in order and gives each word that
 * starts with '-', other than a lone "-", to a `Reader`. The `Reader` finds long options by name,
 * with a value after '=' or in the next word, and short options by letter, possibly bundled. A
 * "--" word ends option reading. The `Reader` also rejects a second use of an option marked
 * `once`.
 */
#include "core/OptionReader.h"

#include <algorithm>
#include <set>

#include "core/ShownText.h"

namespace vt {
namespace {

// The looked-up name still carries its leading "--", so the names in the table must include it as
// well.
const OptionSpec* Named(std::span<const OptionSpec> specs, std::string_view name) {
    const auto it = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
    return it == specs.end() ? nullptr : &*it;
}

const OptionSpec* Lettered(std::span<const OptionSpec> specs, char letter) {
    const auto it = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.letter == letter; });
    return it == specs.end() ? nullptr : &*it;
}

// A lone "-" is treated as a plain word, not as an option.
bool IsOptionWord(std::string_view word) { return word.starts_with("-") && word != "-"; }

std::string Needs(const OptionSpec& spec) { return std::string(spec.name) + " needs " + spec.needs; }

// Example: letters y, v and q give "-y, -v and -q"; a single letter stays "-y".
std::string UnknownBundle(std::span<const OptionSpec> specs, std::string_view word) {
    std::string letters;
    for (const auto& spec : specs) {
        if (spec.letter == '\0') continue;
        letters += (letters.empty() ? "-" : ", -") + std::string(1, spec.letter);
    }
    const auto last = letters.rfind(", ");
    if (last != std::string::npos) letters.replace(last, 2, " and ");
    return "unknown option '" + ShownText(word) + "' (short options bundle only from " + letters + ")";
}

class Reader {
public:
    Reader(std::span<const std::string_view> arguments, std::span<const OptionSpec> specs, const OptionTaker& takeOption,
           std::string& error)
        : arguments_(arguments), specs_(specs), takeOption_(takeOption), error_(error) {}

    // The option word at arguments[i] (with its value, moving i past a separate one).
    bool Option(std::size_t& i) {
        const std::string_view word = arguments_[i];
        if (!word.starts_with("--")) return Letters(word);
        const auto equals = word.find('=');
        const OptionSpec* spec = Named(specs_, word.substr(0, equals));
        // A "--flag=x" given to an option that takes no value is reported as unknown.
        if (spec == nullptr || (equals != std::string_view::npos && spec->value == OptionValue::None)) {
            error_ = "unknown option '" + ShownText(word) + "'";
            return false;
        }
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            // The value may be empty, as in "--name=", which is checked below for required
            // options.
            value = std::string(word.substr(equals + 1));
        } else if (spec->value == OptionValue::AfterEquals) {
            if (SetupAfterABlank(*spec, i)) return false;
            // Without '=' the value is an empty string, unless the next word looks like a set-up
            // given after a blank.
            value = std::string();
        } else if (spec->value == OptionValue::Required) {
            // A next word of "-" counts as a value, since `IsOptionWord` excludes it.
            if (i + 1 == arguments_.size() || IsOptionWord(arguments_[i + 1])) {
                error_ = Needs(*spec);
                return false;
            }
            value = std::string(arguments_[++i]);
        }
        // Catches an empty value, whether from "--name=" or from an empty next word.
        if (spec->value == OptionValue::Required && value->empty()) {
            error_ = Needs(*spec);
            return false;
        }
        return Take(*spec, value);
    }

private:
    // -y, -v, alone or bundled (-yq).
    bool Letters(std::string_view word) {
        // Letters are taken in order, so those before an unknown letter have already been passed
        // to the caller.
        for (const char letter : word.substr(1)) {
            const OptionSpec* spec = Lettered(specs_, letter);
            if (spec == nullptr) {
                // A single-letter word gets the plain message; only a longer bundle lists the
                // letters that may be bundled.
                error_ = word.size() > 2 ? UnknownBundle(specs_, word) : "unknown option '" + ShownText(word) + "'";
                return false;
            }
            if (!Take(*spec, std::nullopt)) return false;
        }
        return true;
    }

    // `--emulate device=16`: the set-up belongs after '='.
    bool SetupAfterABlank(const OptionSpec& spec, std::size_t i) {
        // Returns false without setting an error when the next word is absent, starts with '-', or
        // has no '='. The next word is never consumed here.
        if (i + 1 == arguments_.size() || arguments_[i + 1].starts_with("-") ||
            arguments_[i + 1].find('=') == std::string_view::npos) {
            return false;
        }
        const std::string name(spec.name);
        // Example: "--emulate device=16" gives "--emulate takes its set-up after '=': write
        // --emulate=device=16 (without the blank)".
        error_ = name + " takes its set-up after '=': write " + name + "=" + ShownText(arguments_[i + 1]) +
                 " (without the blank)";
        return true;
    }

    bool Take(const OptionSpec& spec, const std::optional<std::string>& value) {
        if (spec.once && !seen_.insert(spec.name).second) {
            error_ = GivenTwice(spec.name);
            return false;
        }
        return takeOption_(spec, value, error_);
    }

    std::span<const std::string_view> arguments_;
    std::span<const OptionSpec> specs_;
    const OptionTaker& takeOption_;
    std::string& error_;
    // Holds views of the names in the spec table, so that table must outlive the reader.
    std::set<std::string_view> seen_;
};

}  // namespace

bool ReadOptions(std::span<const std::string_view> arguments, std::span<const OptionSpec> specs,
                 const OptionTaker& takeOption, const WordTaker& takeWord, std::string& error) {
    Reader reader(arguments, specs, takeOption, error);
    bool optionsEnded = false;  // after `--` every word is an argument
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsOptionWord(word)) {
            // `Option` may move `i` past a separate value word.
            if (!reader.Option(i)) return false;
        } else if (!takeWord(word, error)) {
            return false;
        }
    }
    return true;
}

std::string GivenTwice(std::string_view name) { return std::string(name) + " is given twice; give it once"; }

}  // namespace vt
