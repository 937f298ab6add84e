#pragma once
// Words as a message lists them: "identify, flash or read".

#include <span>
#include <string>
#include <string_view>

namespace vt {

inline std::string ListedWithOr(std::span<const std::string_view> words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

}  // namespace vt
