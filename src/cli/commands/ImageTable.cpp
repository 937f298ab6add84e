/*
 * Builds one ImageInfo for each image id that the resource store holds or a catalogue row names,
 * in id order through a std::map. NamedImages first groups the catalogue rows by image id,
 * collecting their keys and distinct device names. Firmware that is both named and carried is then
 * decoded to find its decoded length and version byte.
 */
#include "cli/commands/ImageTable.h"

#include <algorithm>
#include <map>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"

namespace vt::cli {
namespace {

struct Named {
    std::vector<int> keys;
    std::vector<std::string> names;
    std::size_t words = 0;
    bool byteAddressed = false;  // the families whose version sits at the end of memory
};

std::map<int, Named> NamedImages() {
    std::map<int, Named> named;
    for (const auto& row : CatalogueRows()) {
        // Rows with image id 0 name no image and are left out.
        if (row.imageId == 0) continue;
        auto& entry = named[row.imageId];
        entry.keys.push_back(row.key);
        if (std::find(entry.names.begin(), entry.names.end(), row.displayName) == entry.names.end()) {
            entry.names.emplace_back(row.displayName);
        }
        // Each row overwrites words and byteAddressed, so the last row for an id decides them.
        entry.words = static_cast<std::size_t>(row.wordCount);
        entry.byteAddressed = row.versionAtEndOfMemory;
    }
    return named;
}

// Decodes as identification does and reads the version byte from the same place.
void DescribeFirmware(ImageInfo& info, Bytes stored, const Named& named) {
    // The buffer holds 2 bytes per word, zero-filled; decodedBytes can come out smaller, and the
    // version byte is read only when the decoded data reaches past its index.
    info.expectedBytes = 2 * named.words;
    std::vector<std::uint8_t> decoded(info.expectedBytes, 0);
    info.decodedBytes = DecodeStoredImage(stored, decoded);
    const std::size_t index =
        named.byteAddressed ? layout::EndVersionIndex(named.words) : layout::kIdentityVersionIndex;
    if (*info.decodedBytes > index) info.versionByte = IdentityDescramble(decoded[index]);
}

}  // namespace

std::vector<ImageInfo> DescribeImages(const ResourceStore& store) {
    const auto named = NamedImages();
    std::map<int, ImageInfo> images;
    for (const int id : store.ImageIds()) images[id].id = id;
    for (const auto& [id, entry] : named) images[id].id = id;

    std::vector<ImageInfo> result;
    for (auto& [id, info] : images) {
        const auto stored = store.FindImage(id);
        const auto entry = named.find(id);
        info.carried = stored.has_value();
        if (stored) info.storedBytes = stored->size();
        if (entry != named.end()) {
            info.catalogueKeys = entry->second.keys;
            info.deviceNames = entry->second.names;
            info.expectedBytes = 2 * entry->second.words;
            if (stored) DescribeFirmware(info, *stored, entry->second);
        }
        result.push_back(info);
    }
    return result;
}

}  // namespace vt::cli
