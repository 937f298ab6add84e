#pragma once
// Everything a core procedure reaches: the shared state and the three outside
// interfaces. Procedures take the context and nothing else, and report through
// LinkStatus and OperationResult.

#include "core/Screen.h"
#include "core/SharedState.h"
#include "core/ResourceStore.h"
#include "core/AdapterDriver.h"

namespace vt {

struct Context {
    Context(AdapterDriver& d, Screen& s, const ResourceStore& r) : driver(d), screen(s), resources(r) {}

    SharedState state;
    AdapterDriver& driver;
    Screen& screen;
    const ResourceStore& resources;
};

}  // namespace vt
