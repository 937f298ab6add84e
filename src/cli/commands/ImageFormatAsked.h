#pragma once
// --format as the image file's loader takes it: the format asked for, or none when
// the file's size is to tell.

#include <optional>

#include "options/Options.h"
#include "identify/ImageFile.h"

namespace vt::cli {

inline std::optional<ImageFileFormat> ImageFormatAsked(ImageFormatChoice choice) {
    switch (choice) {
    case ImageFormatChoice::Stored:
        return ImageFileFormat::Stored;
    case ImageFormatChoice::Dump:
        return ImageFileFormat::Dump;
    case ImageFormatChoice::BySize:
        break;
    }
    return std::nullopt;
}

}  // namespace vt::cli
