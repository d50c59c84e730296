#include "platform/qt/chinese_words.h"

#include <array>
#include <string_view>

namespace stockbook::qt {
namespace {

struct Word {
    std::string_view context;
    std::string_view source;
    const char* chinese;
};

// The file dialog's heading, which the translation gives as "volume". Its type names are our own.
constexpr std::array<Word, 1> words{{
    {"QFileSystemModel", "Size", "大小"},
}};

}  // namespace

QString ChineseWords::translate(const char* context, const char* source, const char* /*disambiguation*/,
                                int /*n*/) const {
    if (!context || !source) return {};
    for (const Word& word : words) {
        if (word.context == context && word.source == source) return QString::fromUtf8(word.chinese);
    }
    return {};
}

}  // namespace stockbook::qt
