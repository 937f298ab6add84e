#pragma once
// Reads a fuzz input front to back. Past its end every read gives zeros, so a target
// can always take what it needs and ask Empty() where the end means something.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::size_t Remaining() const { return size_ - std::min(at_, size_); }

    std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
    std::uint16_t Word() {
        const std::uint8_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    // Up to `count` bytes, fewer when the input ends first.
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        const std::size_t n = std::min(count, Remaining());
        std::vector<std::uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }
    // Everything that is left.
    std::vector<std::uint8_t> Rest() { return Bytes(Remaining()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace vt::fuzz
