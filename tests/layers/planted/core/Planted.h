#pragma once
// A file of the bottom room that reaches up: the layer check must refuse it.
#include "flash/Plan.h"
#include "core/Below.h"
