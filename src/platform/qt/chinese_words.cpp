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

// The type column of the file dialog, and a heading that reads as "volume".
constexpr std::array<Word, 7> words{{
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "File Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
    {"QAbstractFileIconProvider", "Alias", "替身"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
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
