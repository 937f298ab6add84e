#pragma once
#include <cstdint>
#include <optional>

#include "core/Context.h"

namespace vt {

// Identifies the device behind the open adapter and sets up the ready screen, or
// reports why not in one message box. OperationResult -1 after a reported failure;
// 0 after success, after the USB failure (the window has been unloaded) and after
// the CPU refusal (the checking screen stays).
void CheckDevice(Context& c);

// The version the decoded ImageBuffer offers the identified device: its scrambled
// version byte (byte 34 on word-addressed devices, 2 x words - 2 on byte-addressed
// ones). Only a decoded image of the full size has one; otherwise 0 ("?.?").
int OfferedImageVersion(const SharedState& s);

// What a unit says it is and holds, read as identification reads it: the type byte
// and the installed version (from the end of memory on byte-addressed families).
struct UnitIdentity {
    std::uint8_t typeCode = 0;
    std::uint8_t version = 0;
    bool operator==(const UnitIdentity&) const = default;
};

// Reads the identity of the unit behind the open adapter without a hello and without
// touching the screen; nullopt when the unit did not answer whole. Leaves the
// identity fields of the shared state as identification would.
std::optional<UnitIdentity> ReadUnitIdentity(Context& c);

}  // namespace vt
