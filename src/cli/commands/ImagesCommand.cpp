/*
 * Prints the image table from the built-in resources, either as one JSON line per image or as a
 * fixed-width text table under a header. Row and Json render the same ImageInfo, with "-",
 * "loader" or "not carried" filling in what an image lacks. The command always reports success
 * with empty result text.
 */
#include "cli/commands/ImagesCommand.h"

#include <cstdio>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "run/ExitStatus.h"
#include "cli/commands/ImageTable.h"
#include "cli/reporting/JsonReporter.h"
#include "identify/VersionText.h"
#include "images/BuiltInResources.h"

namespace vt::cli {
namespace {

std::string Keys(const std::vector<int>& keys) {
    // Having no catalogue keys marks a loader; otherwise the keys read like "3,7".
    if (keys.empty()) return "loader";
    std::string text;
    for (const int key : keys) {
        if (!text.empty()) text += ',';
        text += std::to_string(key);
    }
    return text;
}

// "Unit D01, Unit D02", or "-" for a loader.
std::string Names(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "-" : text;
}

std::string Row(const ImageInfo& info) {
    const std::string stored = info.carried ? std::to_string(info.storedBytes) : "-";
    std::string decoded = "-";
    if (info.decodedBytes) {
        decoded = std::to_string(*info.decodedBytes);
        // A decode shorter than the device's 2 x words is flagged, e.g. "1000 (short)" when 1024
        // bytes are expected.
        if (*info.decodedBytes < info.expectedBytes) decoded += " (short)";
    }
    std::string version = "-";
    if (!info.carried) {
        version = "not carried";
    } else if (info.versionByte) {
        version = FormatVersion(*info.versionByte) + " (byte " + std::to_string(*info.versionByte) + ")";
    }
    // snprintf cuts the fixed columns at 159 characters; the device names are appended afterwards
    // with no limit.
    char line[160];
    std::snprintf(line, sizeof line, "%5d  %-14s %8s  %-9s  %-18s", info.id, Keys(info.catalogueKeys).c_str(),
                  stored.c_str(), decoded.c_str(), version.c_str());
    return line + Names(info.deviceNames);
}

nlohmann::ordered_json Json(const ImageInfo& info) {
    nlohmann::ordered_json image{{"event", "image"},
                         {"id", info.id},
                         {"kind", info.catalogueKeys.empty() ? "loader" : "firmware"},
                         {"catalogueKeys", info.catalogueKeys},
                         {"deviceNames", info.deviceNames},
                         {"carried", info.carried}};
    // storedBytes appears only for carried images, and decodedBytes and version only when decoding
    // set them.
    if (info.carried) image["storedBytes"] = info.storedBytes;
    if (info.decodedBytes) image["decodedBytes"] = *info.decodedBytes;
    if (info.versionByte) {
        image["version"] = {{"byte", *info.versionByte}, {"text", FormatVersion(*info.versionByte)}};
    }
    return image;
}

}  // namespace

int RunImages(const Options& options, Reporter& reporter, std::ostream& out) {
    const auto images = DescribeImages(BuiltInResources());
    if (options.json) {
        for (const auto& info : images) WriteJsonLine(out, Json(info));
    } else {
        out << "   Id  Catalogue keys   Stored  Decoded    Version             Devices\n";
        for (const auto& info : images) out << Row(info) << '\n';
        out << std::flush;
    }
    // Reports success with empty text once the table has been flushed.
    reporter.Result(kExitSuccess, "");
    return kExitSuccess;
}

}  // namespace vt::cli
