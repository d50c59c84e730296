#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// All text is UTF-8.
namespace stockbook {

inline std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The length in half-width characters: a Chinese character counts two.
inline int text_width(std::string_view text) {
    int width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        width += byte < 0x80 ? 1 : byte >= 0xc0 ? 2 : 0;
    }
    return width;
}

inline std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

template <class Items, class Projection = std::identity>
std::string joined(const Items& items, std::string_view separator, Projection text_of = {}) {
    std::string text;
    bool first = true;
    for (const auto& item : items) {
        if (!first) text += separator;
        text += std::invoke(text_of, item);
        first = false;
    }
    return text;
}

struct TextHash : std::hash<std::string_view> {
    using is_transparent = void;
};

// A map that can be searched with a string_view.
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

}  // namespace stockbook
