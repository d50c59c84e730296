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

// A Chinese input method in full-width mode types "２０", "３．５", "－２" and "Ａ１" for what the keys mean: the
// full-width forms of the ASCII characters, and the ideographic space. This gives the ASCII characters.
inline std::string half_width(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[at + offset]); };
        if (at + 2 < text.size() && byte(0) == 0xe3 && byte(1) == 0x80 && byte(2) == 0x80) {
            plain += ' ';
            at += 2;
            continue;
        }
        // U+FF01 to U+FF5E, each 0xfee0 above its ASCII character: EF BC 81 to EF BC BF, and EF BD 80 to EF BD 9E.
        if (at + 2 < text.size() && byte(0) == 0xef && (byte(1) == 0xbc || byte(1) == 0xbd) &&
            (byte(2) & 0xc0) == 0x80) {
            const unsigned code = ((byte(1) & 0x3fu) << 6 | (byte(2) & 0x3fu)) + 0xf000u;
            if (code >= 0xff01 && code <= 0xff5e) {
                plain += static_cast<char>(code - 0xfee0);
                at += 2;
                continue;
            }
        }
        plain += text[at];
    }
    return plain;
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
