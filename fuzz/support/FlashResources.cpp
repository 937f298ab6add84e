/*
 * Wraps the built-in resource store so that image ids 301 and 302 return image 300's stored bytes
 * and are listed among the image ids; other images and all pictures pass straight through.
 */
#include "support/FlashResources.h"

#include "images/BuiltInResources.h"

namespace vt::fuzz {
namespace {

class WithStandIns final : public ResourceStore {
public:
    std::optional<Bytes> FindImage(int id) const override {
        return BuiltInResources().FindImage(id == 301 || id == 302 ? 300 : id);
    }
    std::optional<Bytes> FindPicture(int id) const override { return BuiltInResources().FindPicture(id); }
    std::vector<int> ImageIds() const override {
        auto ids = BuiltInResources().ImageIds();
        ids.push_back(301);
        ids.push_back(302);
        return ids;
    }
    std::vector<int> PictureIds() const override { return BuiltInResources().PictureIds(); }
};

}  // namespace

const ResourceStore& FlashResources() {
    // Built once on the first call; every later call returns a reference to this same object.
    static const WithStandIns store;
    return store;
}

}  // namespace vt::fuzz
