#pragma once
// Turns two input bytes into an emulated set-up: a catalogue row (the byte itself when
// it is a catalogue key, otherwise a row picked by it) and an adapter kind.

#include <array>
#include <cstdint>
#include <string>

#include "identify/Catalogue.h"

namespace vt::fuzz {

inline std::uint8_t CatalogueKeyFrom(std::uint8_t b) {
    if (FindCatalogueRow(b)) return b;
    const auto rows = CatalogueRows();
    return rows[b % rows.size()].key;
}

inline std::string EmulatedSetup(std::uint8_t keyByte, std::uint8_t adapterByte) {
    constexpr std::array<const char*, 3> kAdapters{"programmer", "telemetry", "serial"};
    return "device=" + std::to_string(CatalogueKeyFrom(keyByte)) + ",adapter=" + kAdapters[adapterByte % 3];
}

}  // namespace vt::fuzz
