#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/file_in_place.h"
#include "platform/workbook.h"

namespace stockbook {
namespace {

// Only closing a workbook frees all of it.
struct Close {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// The library's own texts are English; the clerk is told the few that a clerk can do something about.
std::string reason_for(lxw_error error) {
    switch (error) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE: return "无法写入文件，请检查文件夹是否存在、是否可写，以及磁盘空间";
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return "内存不足";
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return "有文字超过了单元格的上限 (32767 个字符)";
        default: return std::string("写入工作簿时出错：") + lxw_strerror(error);
    }
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw WorkbookError(reason_for(error));
}

double to_double(Decimal number) {
    const std::string text = number.text();
    double nearest = 0;
    std::from_chars(text.data(), text.data() + text.size(), nearest);
    return nearest;
}

lxw_datetime to_cell(DateTime moment) {
    const auto day = moment.date.calendar();
    const std::chrono::hh_mm_ss clock(moment.time);
    return {.year = static_cast<int>(day.year()),
            .month = static_cast<int>(static_cast<unsigned>(day.month())),
            .day = static_cast<int>(static_cast<unsigned>(day.day())),
            .hour = static_cast<int>(clock.hours().count()),
            .min = static_cast<int>(clock.minutes().count()),
            .sec = static_cast<double>(clock.seconds().count())};
}

// A well-formed UTF-8 sequence, or the longest start of one that breaks off (at least a byte), as Unicode counts
// the parts to replace.
struct Sequence {
    std::size_t length;
    std::optional<char32_t> character;
};

Sequence first_sequence(std::string_view text) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    char32_t character = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        character = lead & 0x1fU;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        character = lead & 0x0fU;
        if (lead == 0xe0) low = 0xa0;   // no overlong form
        if (lead == 0xed) high = 0x9f;  // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        character = lead & 0x07U;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing beyond U+10FFFF
    } else {
        return {1, std::nullopt};
    }
    for (std::size_t at = 1; at < length; ++at) {
        if (at >= text.size() || byte(at) < low || byte(at) > high) return {at, std::nullopt};
        character = (character << 6U) | (byte(at) & 0x3fU);
        low = 0x80;
        high = 0xbf;
    }
    return {length, character};
}

// A reader takes "_x0041_" for the character U+0041.
bool looks_escaped(std::string_view text) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    return text.size() >= 7 && text.starts_with("_x") && std::all_of(text.begin() + 2, text.begin() + 6, hex) &&
           text[6] == '_';
}

// A text as a reader will show it again. What XML cannot hold (bytes that are no UTF-8, U+0000, U+FFFE and U+FFFF)
// becomes U+FFFD; an underscore that would start an escape is itself escaped. The library escapes the control
// characters, and keeps the blanks at either end.
std::string cell_text(std::string_view text) {
    std::string held;
    held.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [length, character] = first_sequence(text.substr(at));
        if (!character || *character == 0 || *character == 0xfffe || *character == 0xffff) {
            held += "\uFFFD";
        } else if (looks_escaped(text.substr(at))) {
            held += "_x005F_";
        } else {
            held.append(text.substr(at, length));
        }
        at += length;
    }
    return held;
}

class SheetWriter {
public:
    explicit SheetWriter(lxw_workbook* workbook)
        : sheet_(workbook_add_worksheet(workbook, nullptr)),
          heading_(workbook_add_format(workbook)),
          date_(workbook_add_format(workbook)),
          datetime_(workbook_add_format(workbook)) {
        if (!sheet_) throw WorkbookError("无法创建临时文件");
        format_set_bold(heading_);
        format_set_num_format(date_, "yyyy-mm-dd");
        format_set_num_format(datetime_, "yyyy-mm-dd hh:mm:ss");
        worksheet_freeze_panes(sheet_, 1, 0);
    }

    void write_heading(lxw_col_t column, const std::string& heading) {
        constexpr double wide_enough_for_a_moment = 19;
        check(worksheet_set_column(sheet_, column, column, wide_enough_for_a_moment, nullptr));
        check(worksheet_write_string(sheet_, 0, column, cell_text(heading).c_str(), heading_));
    }

    void write(lxw_row_t row, lxw_col_t column, const Value& value) {
        if (const auto number = value.decimal()) {
            check(worksheet_write_number(sheet_, row, column, to_double(*number), nullptr));
        } else if (const auto date = value.date()) {
            const auto moment = value.as<DateTime>();
            lxw_datetime cell = to_cell(moment ? *moment : DateTime{*date});
            check(worksheet_write_datetime(sheet_, row, column, &cell, moment ? datetime_ : date_));
        } else if (!value.empty()) {
            check(worksheet_write_string(sheet_, row, column, cell_text(value.text()).c_str(), nullptr));
        }
    }

private:
    lxw_worksheet* sheet_;
    lxw_format* heading_;
    lxw_format* date_;
    lxw_format* datetime_;
};

// A workbook that fails is closed all the same, since only closing frees it, and it is written then: in the file
// beside the target, which goes.
void write_sheet(const std::string& path, const std::vector<std::string>& headings, std::size_t rows,
                 const std::function<Value(std::size_t row, std::size_t column)>& cell) {
    lxw_workbook_options options{.constant_memory = LXW_TRUE};
    std::unique_ptr<lxw_workbook, Close> workbook(workbook_new_opt(path.c_str(), &options));
    if (!workbook) throw WorkbookError("无法创建工作簿");

    SheetWriter sheet(workbook.get());
    const auto columns = static_cast<lxw_col_t>(headings.size());
    for (lxw_col_t column = 0; column < columns; ++column) sheet.write_heading(column, headings[column]);
    for (lxw_row_t row = 0; row < rows; ++row) {
        for (lxw_col_t column = 0; column < columns; ++column) sheet.write(row + 1, column, cell(row, column));
    }
    check(workbook_close(workbook.release()));
}

// The library says in English on standard error what went wrong. While it works, what it says is kept instead, to
// follow the clerk's reason in brackets.
class ErrorsCaught {
public:
    ErrorsCaught() : kept_(std::tmpfile()), standard_error_(kept_ ? dup(STDERR_FILENO) : -1) {
        if (standard_error_ >= 0) dup2(fileno(kept_), STDERR_FILENO);
    }
    ErrorsCaught(const ErrorsCaught&) = delete;
    ErrorsCaught& operator=(const ErrorsCaught&) = delete;
    ~ErrorsCaught() {
        if (standard_error_ >= 0) {
            dup2(standard_error_, STDERR_FILENO);
            close(standard_error_);
        }
        if (kept_) std::fclose(kept_);
    }

    // The library names the file that it wrote as `written`, which the clerk knows as `chosen`.
    std::string told(const std::string& reason, const std::string& written = {}, const std::string& chosen = {}) const {
        std::string words;
        if (kept_) {
            std::rewind(kept_);
            for (int c = 0; (c = std::fgetc(kept_)) != EOF;) words += static_cast<char>(c);
        }
        while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back()))) words.pop_back();
        std::ranges::replace(words, '\n', ' ');
        for (auto at = words.find(written); !written.empty() && at != std::string::npos; at = words.find(written, at)) {
            words.replace(at, written.size(), chosen);
            at += chosen.size();
        }
        return words.empty() ? reason : reason + "（" + words + "）";
    }

private:
    std::FILE* kept_;
    int standard_error_;
};

}  // namespace

void write_workbook(const std::string& path, const std::vector<std::string>& headings, std::size_t rows,
                    const std::function<Value(std::size_t row, std::size_t column)>& cell) {
    if (rows >= LXW_ROW_MAX) throw WorkbookError("行数超过了工作表的上限");
    const ErrorsCaught errors;
    const auto written = [&](const std::string& beside) {
        try {
            write_sheet(beside, headings, rows, cell);
            return true;
        } catch (const WorkbookError& error) {
            throw WorkbookError(errors.told(error.what(), beside, path));
        }
    };
    if (!write_in_place(path, written)) throw WorkbookError(errors.told(reason_for(LXW_ERROR_CREATING_XLSX_FILE)));
}

}  // namespace stockbook
