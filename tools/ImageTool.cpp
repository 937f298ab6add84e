// vantorelle-imagetool: converts firmware images between their decoded form (device
// memory in address order) and the stored form the program carries, and writes the
// sample images of assets/images.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SampleImages.h"
#include "core/FormatConstants.h"
#include "core/OptionReader.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"

namespace {

namespace fs = std::filesystem;
using vt::Bytes;

// Runs one subcommand per invocation: `main` parses everything after the command word once into
// `Arguments`, then hands that struct to `Encode`, `Decode`, `Info` or `Samples`. Usage errors
// exit with 2, and failures inside a subcommand go through `Fail` and exit with 1. Each subcommand
// checks its own positional count, because the shared parser accepts both options for every
// command. `kDefaultSeed` is the filler seed `encode` uses when `--seed` is absent.
constexpr std::uint64_t kDefaultSeed = 1;

// Writes to stderr when a command is wrong or missing, and to stdout when help is asked for.
void PrintUsage(std::ostream& out) {
    out << "usage:\n"
           "  vantorelle-imagetool encode [--seed N] DECODED STORED\n"
           "      store a decoded image (device memory, 2 bytes per word) in the stored form\n"
           "  vantorelle-imagetool decode [--words N] STORED DECODED\n"
           "      decode a stored image; N words (default: all whole groups / 2)\n"
           "  vantorelle-imagetool info --words N STORED\n"
           "      show the version and identity bytes a decoded image carries\n"
           "  vantorelle-imagetool samples DIR\n"
           "      write the sample loader and firmware images as DIR/<id>.img\n";
}

// Reads the whole file. The result is empty only when opening fails, so an empty file yields an
// empty vector, not `nullopt`.
std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file, and returns the stream state after the write, so a failure to open
// and a failed write both give false.
bool WriteFile(const fs::path& path, Bytes bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Base 0 accepts decimal, `0x` hex and leading-zero octal, so "0x10" gives 16. Trailing junk such
// as "12abc" is rejected because `end` stops short of the terminator. The empty check is needed
// because `strtoull` on "" leaves `end` at the terminator and would return 0.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const std::string s(text);
    const auto value = std::strtoull(s.c_str(), &end, 0);
    if (*end != '\0') return std::nullopt;
    return value;
}

// Splits the --seed and --words options from positional arguments.
struct Arguments {
    // Non-option words in command-line order.
    std::vector<std::string> positional;
    // Stays unset when the option is absent. If the option appears more than once, the last
    // occurrence wins, since each one overwrites the field.
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> words;
    // Turns false when `ReadOptions` reports an error; `main` then exits with 2.
    bool ok = true;
};

// `first` is the index where options begin; `main` passes 2 to skip the program name and the
// command word.
Arguments ParseArguments(int argc, char** argv, int first) {
    static const vt::OptionSpec kSpecs[] = {{"--seed", '\0', vt::OptionValue::Required, "a number", true},
                                            {"--words", '\0', vt::OptionValue::Required, "a number", true}};
    Arguments a;
    const std::vector<std::string_view> words(argv + first, argv + argc);
    const vt::OptionTaker takeOption = [&](const vt::OptionSpec& spec, const std::optional<std::string>& value,
                                           std::string& error) {
        const auto number = ParseNumber(*value);
        if (!number) error = std::string(spec.name) + " needs a number";
        (spec.name == "--seed" ? a.seed : a.words) = number;
        return number.has_value();
    };
    const vt::WordTaker takeWord = [&](std::string_view word, std::string&) {
        a.positional.emplace_back(word);
        return true;
    };
    std::string error;
    if (!vt::ReadOptions(words, kSpecs, takeOption, takeWord, error)) {
        std::cerr << "vantorelle-imagetool: " << error << "\n";
        a.ok = false;
    }
    return a;
}

int Fail(const std::string& message) {
    std::cerr << "vantorelle-imagetool: " << message << "\n";
    return 1;
}

int Encode(const Arguments& a) {
    if (a.positional.size() != 2) return Fail("encode needs DECODED and STORED");
    const auto decoded = ReadFile(a.positional[0]);
    if (!decoded) return Fail("cannot read " + a.positional[0]);
    // Only `--seed` affects encoding, so a `--words` given here is ignored.
    const auto stored = vt::EncodeStoredImage(*decoded, a.seed.value_or(kDefaultSeed));
    if (!WriteFile(a.positional[1], stored)) return Fail("cannot write " + a.positional[1]);
    return 0;
}

int Decode(const Arguments& a) {
    if (a.positional.size() != 2) return Fail("decode needs STORED and DECODED");
    const auto stored = ReadFile(a.positional[0]);
    if (!stored) return Fail("cannot read " + a.positional[0]);
    const std::size_t wholeGroups = stored->size() / vt::kStoredGroupSize;
    // Without `--words`, the buffer holds one byte per whole stored group. With `--words 4096`, it
    // holds 8192 bytes.
    const std::size_t size = a.words ? 2 * *a.words : wholeGroups;
    std::vector<std::uint8_t> decoded(size, 0);
    // The buffer starts zeroed, so any bytes the stored image cannot supply stay 0.
    const std::size_t count = vt::DecodeStoredImage(*stored, decoded);
    if (!WriteFile(a.positional[1], decoded)) return Fail("cannot write " + a.positional[1]);
    // The short output is still written before this check, so the file exists even though the exit
    // code is 1.
    if (count < size) return Fail("stored image holds only " + std::to_string(count) + " of " + std::to_string(size) + " bytes");
    return 0;
}

// High nibble is the major version and low nibble the minor, so 0x2A prints "2.10 (byte 42)".
std::string VersionText(std::uint8_t v) {
    return std::to_string(v >> 4) + "." + std::to_string(v & 0x0F) + " (byte " + std::to_string(v) + ")";
}

int Info(const Arguments& a) {
    if (a.positional.size() != 1 || !a.words) return Fail("info needs --words N and STORED");
    const auto stored = ReadFile(a.positional[0]);
    if (!stored) return Fail("cannot read " + a.positional[0]);
    const std::size_t words = *a.words;
    std::vector<std::uint8_t> d(2 * words, 0);
    // Needs at least 24 words, and the decode must fill all 2N bytes before any identity index is
    // read.
    if (words < 24 || vt::DecodeStoredImage(*stored, d) < d.size()) return Fail("image too short for " + std::to_string(words) + " words");
    namespace l = vt::layout;
    const auto plain = [&](std::size_t index) { return vt::IdentityDescramble(d[index]); };
    // Prints both layout readings unconditionally; the caller judges which applies to the image.
    std::cout << "word-addressed reading (word 16): type " << int(plain(l::kIdentityTypeIndex)) << ", version "
              << VersionText(plain(l::kIdentityVersionIndex)) << ", CPU " << int(plain(l::kIdentityCpuIndex)) << "\n"
              << "byte-addressed reading (end of image): version " << VersionText(plain(l::EndVersionIndex(words)))
              << ", marker " << int(plain(l::EndMarkerIndex(words))) << "\n";
    return 0;
}

int Samples(const Arguments& a) {
    if (a.positional.size() != 1) return Fail("samples needs DIR");
    const fs::path dir = a.positional[0];
    std::error_code error;
    // The error is ignored here; a directory that cannot be made shows up as a failed write below.
    fs::create_directories(dir, error);
    for (const auto& loader : vt::samples::LoaderSamples()) {
        const auto image = vt::samples::MakeLoaderImage(loader);
        // Stops at the first failed write, and files already written stay on disk.
        if (!WriteFile(dir / (std::to_string(loader.imageId) + ".img"), image)) return Fail("cannot write to " + dir.string());
    }
    for (const auto& sample : vt::samples::FirmwareSamples()) {
        const auto decoded = vt::samples::MakeFirmwareImage(sample);
        // Firmware samples are stored encoded with their per-id filler seed, while loaders above
        // are written exactly as generated.
        const auto stored = vt::EncodeStoredImage(decoded, vt::samples::FillerSeed(sample.imageId));
        if (!WriteFile(dir / (std::to_string(sample.imageId) + ".img"), stored)) return Fail("cannot write to " + dir.string());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Fewer than two arguments means there is no command word at all.
    if (argc < 2) {
        PrintUsage(std::cerr);
        return 2;
    }
    const std::string_view command = argv[1];
    // Options are parsed before the command is checked, so bad options exit with 2 without
    // printing usage, even for an unknown command.
    const Arguments a = ParseArguments(argc, argv, 2);
    if (!a.ok) return 2;
    if (command == "encode") return Encode(a);
    if (command == "decode") return Decode(a);
    if (command == "info") return Info(a);
    if (command == "samples") return Samples(a);
    if (command == "help" || command == "--help") {
        PrintUsage(std::cout);
        return 0;
    }
    PrintUsage(std::cerr);
    return 2;
}
