#pragma once
// The resources compiled into the executables from assets/.

#include "core/ResourceStore.h"

namespace vt {

const ResourceStore& BuiltInResources();

}  // namespace vt
