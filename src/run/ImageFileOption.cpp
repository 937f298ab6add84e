/*
 * Loads an image file from a path or from standard input, picks its format from the byte count or
 * from the --format choice, and hashes the bytes with SHA-256. ApplyImageFile then checks the
 * loaded memory against the identified device. It puts the memory into the resource store in
 * stored form, in place of the carried firmware image, and decodes it the way the flash plans
 * expect. After a successful decode it records the offered image version.
 */
#include "run/ImageFileOption.h"

#include "platform/Sha256.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/Terminal.h"
#include "core/ShownText.h"
#include "identify/CheckDevice.h"
#include "identify/ImageFile.h"
#include "images/Decoder.h"
#include "images/ImageCodec.h"

namespace vt::cli {
namespace {

// The same seed is passed to EncodeStoredImage on every apply.
constexpr std::uint64_t kFillerSeed = 1;

// `choice`: the format asked for (--format), or nullopt for the one the size gives.
std::optional<ImageFileFormat> ChosenFormat(std::size_t size, std::optional<ImageFileFormat> choice) {
    if (!choice) return ImageFileFormatOfSize(size);
    // A chosen format must fit the size; a mismatch gives no format rather than falling back to
    // the one the size suggests.
    return ImageFileSizeFits(size, *choice) ? choice : std::nullopt;
}

std::string SizeError(const std::string& path, std::uintmax_t size, std::optional<ImageFileFormat> choice) {
    std::string expected = "a stored image of 32768 or 65536 bytes or a memory dump of 8192 or 16384 bytes";
    // The expected sizes are narrowed to the chosen format, so --format dump on 32768 bytes names
    // only the dump sizes.
    if (choice == ImageFileFormat::Stored) expected = "a stored image of 32768 or 65536 bytes";
    if (choice == ImageFileFormat::Dump) expected = "a memory dump of 8192 or 16384 bytes";
    return "the image file " + path + " holds " + std::to_string(size) + " bytes; expected " + expected +
           "; nothing was written";
}

// What arrives on standard input, whole (`--image -`).
std::optional<ImageFile> LoadStandardInput(std::optional<ImageFileFormat> choice, std::string& error) {
    // Refused before reading, since reading from a terminal would wait for typed input until end
    // of file.
    if (platform::StdinIsTerminal()) {
        error = "--image - reads the file from standard input, which is a terminal; redirect a file or a pipe to it";
        return std::nullopt;
    }
    platform::ReadStdinAsBytes();
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto format = ChosenFormat(bytes.size(), choice);
    if (!format) {
        error = SizeError("on standard input", bytes.size(), choice);
        return std::nullopt;
    }
    // The format decision and the hash both use all the bytes read, and the name shown is
    // "standard input".
    return ImageFile{"standard input", ImageFileMemory(bytes, *format), *format, platform::Sha256Hex(bytes)};
}

}  // namespace

std::optional<ImageFile> LoadImageFile(const std::string& path, std::optional<ImageFileFormat> choice, std::string& error) {
    if (path == "-") return LoadStandardInput(choice, error);
    const std::string shown = ShownText(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // status() follows links; directories, devices and missing paths are refused before any open.
    if (ec || !std::filesystem::is_regular_file(status)) {
        error = "cannot read the image file " + shown + ": " + (ec ? ec.message() : "not a regular file") +
                "; nothing was written";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the image file " + shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The size is checked before the bytes are read, so an oversized file is refused without
    // loading it; a failing size query is reported as 0 bytes.
    const auto size = std::filesystem::file_size(path, ec);
    const auto format = ec ? std::nullopt : ChosenFormat(static_cast<std::size_t>(size), choice);
    if (!format) {
        error = SizeError(shown, ec ? 0 : size, choice);
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Comparing the bytes read with the size queried earlier catches a file that grew or shrank in
    // between.
    if (bytes.size() != size) {
        error = "cannot read the image file " + shown + ": it changed while it was read";
        return std::nullopt;
    }
    return ImageFile{shown, ImageFileMemory(bytes, *format), *format, platform::Sha256Hex(bytes)};
}

Outcome ApplyImageFile(Context& c, OverlayResourceStore& store, const ImageFile& file, bool force) {
    auto& s = c.state;
    // With force, only the size is checked against the device; otherwise the refusal also weighs
    // the format and the store's contents.
    const std::string refusal =
        force ? ImageFileSizeRefusal(s, file.memory) : ImageFileRefusal(s, file.memory, file.format, store);
    if (!refusal.empty()) {
        return {kExitFailure, "the image file " + file.path + " is refused: " + refusal + "; nothing was written",
                Hint::RefusedImage};
    }
    // The flash plans decode their image from the store; the file takes the carried
    // image's place there, in the stored form the decoder reads.
    store.ReplaceImage(s.FirmwareImageId, EncodeStoredImage(file.memory, kFillerSeed));
    // Decoding leaves its result in OperationResult; any non-zero value means the file's image
    // could not be used.
    DecodeFirmwareImage(c);
    if (s.OperationResult != 0) {
        return {kExitFailure, "the image file " + file.path + " could not be decoded; nothing was written",
                Hint::RefusedImage};
    }
    // The version is taken only after a successful decode, from the state that decode left.
    s.ImageVersion = OfferedImageVersion(s);
    return {};
}

}  // namespace vt::cli
