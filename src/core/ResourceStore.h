#pragma once
// The program's resources, looked up by integer id: the stored firmware and loader
// images (type "JPG") and the device pictures (24-bit uncompressed BMP). The core
// reads them through this interface; images/ holds the built-in store.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt {

using Bytes = std::span<const std::uint8_t>;

class ResourceStore {
public:
    virtual ~ResourceStore() = default;
    virtual std::optional<Bytes> FindImage(int id) const = 0;
    virtual std::optional<Bytes> FindPicture(int id) const = 0;
    virtual std::vector<int> ImageIds() const = 0;
    virtual std::vector<int> PictureIds() const = 0;
};

}  // namespace vt
