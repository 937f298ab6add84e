/*
 * Serves the asset tables compiled into the program through the ResourceStore interface. Each
 * lookup searches the id-sorted tables directly, and a single instance is shared by every caller.
 */
#include "images/BuiltInResources.h"

#include <algorithm>

#include "images/EmbeddedAssets.h"

namespace vt {
namespace {

std::optional<Bytes> Find(std::span<const embedded::Asset> assets, int id) {
    // The binary search depends on the tables being sorted by id. An id that is absent gives
    // nullopt.
    const auto it = std::lower_bound(assets.begin(), assets.end(), id,
                                     [](const embedded::Asset& a, int wanted) { return a.id < wanted; });
    if (it == assets.end() || it->id != id) return std::nullopt;
    return it->bytes;
}

std::vector<int> Ids(std::span<const embedded::Asset> assets) {
    std::vector<int> ids;
    for (const auto& a : assets) ids.push_back(a.id);
    return ids;
}

class BuiltInStore final : public ResourceStore {
public:
    std::optional<Bytes> FindImage(int id) const override { return Find(embedded::Images(), id); }
    std::optional<Bytes> FindPicture(int id) const override { return Find(embedded::Pictures(), id); }
    std::vector<int> ImageIds() const override { return Ids(embedded::Images()); }
    std::vector<int> PictureIds() const override { return Ids(embedded::Pictures()); }
};

}  // namespace

const ResourceStore& BuiltInResources() {
    // Built on the first call; every later call returns the same object.
    static const BuiltInStore store;
    return store;
}

}  // namespace vt
