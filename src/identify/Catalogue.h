#pragma once
// The device catalogue: what each device type is, keyed by the type byte with bit 6
// cleared. Built in; nothing changes it at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vt {

struct CatalogueRow {
    std::uint8_t key;
    std::string_view displayName;
    std::int16_t pictureId;
    std::int16_t imageId;         // also selects the flash plan; 0 = not supported
    std::int32_t wordCount;       // device memory in 16-bit words
    bool versionAtEndOfMemory;    // installed version re-read from 2 x wordCount - 16
};

constexpr std::uint8_t CatalogueKeyOf(std::uint8_t typeCode) { return typeCode & 0xBF; }
// Expanders answer no interface query and have a family label of their own.
constexpr bool IsExpander(std::uint8_t typeCode) { return typeCode >= 32 && typeCode <= 34; }

std::optional<CatalogueRow> FindCatalogueRow(std::uint8_t key);
// The byte-addressed families are the rows that keep their version at the end of memory.
bool IsByteAddressed(std::uint8_t key);
std::span<const CatalogueRow> CatalogueRows();

}  // namespace vt
