#pragma once
// The images the updater carries, described from the store and the catalogue.

#include <optional>
#include <string>
#include <vector>

#include "core/ResourceStore.h"

namespace vt::cli {

struct ImageInfo {
    int id = 0;
    std::vector<int> catalogueKeys;  // rows that name the image; none for a loader
    std::vector<std::string> deviceNames;  // those rows' devices, each name once
    bool carried = false;            // the store holds it
    std::size_t storedBytes = 0;
    std::optional<std::size_t> decodedBytes;  // firmware only: what decoding yields
    std::size_t expectedBytes = 0;            // firmware only: 2 x the device's words
    std::optional<int> versionByte;           // the offered version a device would see
};

// Every image the store holds and every image a catalogue row names, by id.
std::vector<ImageInfo> DescribeImages(const ResourceStore& store);

}  // namespace vt::cli
