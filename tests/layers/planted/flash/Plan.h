#pragma once
// Includes from below are fine.
#include "core/Below.h"
