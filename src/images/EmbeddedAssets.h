#pragma once
// The asset files compiled into the program: tables generated at build time from
// assets/images/<id>.img and assets/pictures/<id>.bmp, sorted by id.

#include <span>

#include "core/ResourceStore.h"

namespace vt::embedded {

struct Asset {
    int id;
    Bytes bytes;
};

std::span<const Asset> Images();
std::span<const Asset> Pictures();

}  // namespace vt::embedded
