/*
 * Holds the fixed table of device types and answers lookups by catalogue key. FindCatalogueRow
 * scans the rows in order and returns a copy of the row with that key, or nothing. IsByteAddressed
 * builds on it, and CatalogueRows exposes the whole table read-only.
 */
#include "identify/Catalogue.h"

#include <algorithm>
#include <array>

namespace vt {
namespace {

// clang-format off
constexpr std::array<CatalogueRow, 31> DeviceCatalogue{{
//   key  name        picture image words  end-of-memory version
    {  0, "Unit A01", 101,    102,  4096, false},
    {  1, "Unit A02", 102,    100,  4096, false},
    {  2, "Unit A03", 103,    101,  4096, false},
    {  3, "Unit A04", 100,      0,  4096, false},
    {  4, "Unit A05", 100,      0,  4096, false},
    {  5, "Unit A06", 104,    103,  4096, false},
    {  6, "Unit A07", 101,    102,  4096, false},
    {  7, "Unit A08", 102,    100,  4096, false},
    {  8, "Unit A09", 103,    101,  4096, false},
    {  9, "Unit B01", 100,    105,  4096, false},
    { 10, "Unit B02", 100,    105,  4096, false},
    { 11, "Unit B03", 100,    105,  4096, false},
    { 12, "Unit C01", 100,    106,  4096, true },
    { 13, "Unit C02", 100,    106,  4096, true },
    { 14, "Unit C03", 100,    106,  4096, true },
    { 16, "Unit D01", 105,    104,  4096, false},
    { 17, "Unit E01", 100,    107,  8192, true },
    { 32, "Unit F01", 300,    300,  8192, true },
    { 33, "Unit F02", 301,    301,  8192, true },
    { 34, "Unit F03", 302,    302,  8192, true },
    {128, "Unit G01", 201,    200,  4096, false},
    {129, "Unit G02", 202,    201,  4096, false},
    {130, "Unit G03", 203,    202,  4096, false},
    {131, "Unit G04", 204,    203,  4096, false},
    {132, "Unit G05", 205,    204,  4096, false},
    {133, "Unit G06", 206,    205,  4096, false},
    {134, "Unit G07", 207,    206,  4096, false},
    {135, "Unit G08", 208,    207,  4096, false},
    {136, "Unit G09", 209,    208,  4096, false},
    {137, "Unit G10", 210,    209,  4096, false},
    {139, "Unit G11", 212,    212,  4096, false},
}};
// clang-format on

}  // namespace

// Keys are sparse: 15, 18 to 31, 35 to 127, 138 and anything above 139 have no row, so the answer
// is empty; each key appears once, so the first match is the only one.
std::optional<CatalogueRow> FindCatalogueRow(std::uint8_t key) {
    const auto* row = std::find_if(DeviceCatalogue.begin(), DeviceCatalogue.end(), [key](const CatalogueRow& r) { return r.key == key; });
    if (row == DeviceCatalogue.end()) return std::nullopt;
    return *row;
}

// A key with no row counts as not byte-addressed: 17 and 32 give true, while 16, 128 and 15 give
// false.
bool IsByteAddressed(std::uint8_t key) {
    const auto row = FindCatalogueRow(key);
    return row && row->versionAtEndOfMemory;
}

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const CatalogueRow> CatalogueRows() { return DeviceCatalogue; }

}  // namespace vt
