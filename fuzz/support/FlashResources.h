#pragma once
// The built-in resources, and stand-ins for the two byte-addressed images the updater
// does not carry (301 and 302: image 300's stored bytes), so that every flash plan the
// catalogue names can run to its end.

#include "core/ResourceStore.h"

namespace vt::fuzz {

const ResourceStore& FlashResources();

}  // namespace vt::fuzz
