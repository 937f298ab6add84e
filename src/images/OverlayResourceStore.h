#pragma once
// A resource store that answers one firmware image id with bytes of its own and
// everything else from another store: a firmware file given by the user flashes
// through the same decoder and flash plans as a carried image.

#include <utility>

#include "core/ResourceStore.h"

namespace vt {

class OverlayResourceStore final : public ResourceStore {
public:
    explicit OverlayResourceStore(const ResourceStore& base) : base_(base) {}

    // From now on image `id` is `stored` (the stored form the decoder reads).
    void ReplaceImage(int id, std::vector<std::uint8_t> stored) {
        id_ = id;
        stored_ = std::move(stored);
    }

    std::optional<Bytes> FindImage(int id) const override {
        if (id_ && *id_ == id) return Bytes(stored_);
        return base_.FindImage(id);
    }
    std::optional<Bytes> FindPicture(int id) const override { return base_.FindPicture(id); }
    std::vector<int> ImageIds() const override { return base_.ImageIds(); }
    std::vector<int> PictureIds() const override { return base_.PictureIds(); }

private:
    const ResourceStore& base_;
    std::optional<int> id_;
    std::vector<std::uint8_t> stored_;
};

}  // namespace vt
