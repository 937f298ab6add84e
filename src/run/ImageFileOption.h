#pragma once
// --image FILE: a firmware file flashed or verified instead of the carried image.
// Its size is checked before any adapter is opened; whether it fits the device,
// after identification and before anything is written.

#include <optional>
#include <string>
#include <vector>

#include "run/Outcome.h"
#include "core/Context.h"
#include "identify/ImageFile.h"
#include "images/OverlayResourceStore.h"

namespace vt::cli {

struct ImageFile {
    std::string path;                  // as messages name it ("standard input" for -)
    std::vector<std::uint8_t> memory;  // device memory bytes in address order
    ImageFileFormat format = ImageFileFormat::Dump;  // how the file holds them
    std::string sha256;                // of the file as it was read, for the run log
};

// Reads FILE ("-": standard input, which must not be a terminal): it must be a
// readable regular file of a size some catalogue row has (in `format`, or in the
// format its size gives when `format` is nullopt). nullopt and a one-line `error`
// otherwise.
std::optional<ImageFile> LoadImageFile(const std::string& path, std::optional<ImageFileFormat> format,
                                       std::string& error);

// Refuses a file that fails the family check for the identified device (exit 1,
// nothing written; with `force` only one of another size); otherwise makes it the
// device's image in `store`, decodes it into ImageBuffer and sets ImageVersion to
// the version it carries.
Outcome ApplyImageFile(Context& c, OverlayResourceStore& store, const ImageFile& file, bool force);

}  // namespace vt::cli
