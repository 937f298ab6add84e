#pragma once
// A resource store that holds its own copies of the bytes it is given: for tests and
// for emulated set-ups that need images or pictures other than the built-in ones.

#include <map>

#include "core/ResourceStore.h"

namespace vt {

class MemoryResourceStore final : public ResourceStore {
public:
    MemoryResourceStore& SetImage(int id, std::vector<std::uint8_t> bytes) {
        images_[id] = std::move(bytes);
        return *this;
    }
    MemoryResourceStore& SetPicture(int id, std::vector<std::uint8_t> bytes) {
        pictures_[id] = std::move(bytes);
        return *this;
    }

    std::optional<Bytes> FindImage(int id) const override { return Find(images_, id); }
    std::optional<Bytes> FindPicture(int id) const override { return Find(pictures_, id); }
    std::vector<int> ImageIds() const override { return Ids(images_); }
    std::vector<int> PictureIds() const override { return Ids(pictures_); }

private:
    using Table = std::map<int, std::vector<std::uint8_t>>;

    static std::optional<Bytes> Find(const Table& t, int id) {
        const auto it = t.find(id);
        if (it == t.end()) return std::nullopt;
        return Bytes(it->second);
    }
    static std::vector<int> Ids(const Table& t) {
        std::vector<int> ids;
        for (const auto& [id, bytes] : t) ids.push_back(id);
        return ids;
    }

    Table images_;
    Table pictures_;
};

}  // namespace vt
