#include <xlsxwriter.h>

#include <charconv>
#include <memory>

#include "platform/workbook.h"

namespace stockbook {
namespace {

// Only closing a workbook frees all of it.
struct Close {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw WorkbookError(lxw_strerror(error));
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
        check(worksheet_write_string(sheet_, 0, column, heading.c_str(), heading_));
    }

    void write(lxw_row_t row, lxw_col_t column, const Value& value) {
        if (const auto number = value.decimal()) {
            check(worksheet_write_number(sheet_, row, column, to_double(*number), nullptr));
        } else if (const auto date = value.date()) {
            const auto* moment = value.get_if<DateTime>();
            lxw_datetime cell = to_cell(moment ? *moment : DateTime{*date});
            check(worksheet_write_datetime(sheet_, row, column, &cell, moment ? datetime_ : date_));
        } else if (!value.empty()) {
            write_text(row, column, value.text());
        }
    }

private:
    // The library takes a text of the form "<r>…</r>" for its own markup and would write it unescaped.
    void write_text(lxw_row_t row, lxw_col_t column, const std::string& text) {
        const bool like_markup = text.starts_with("<r>") && text.ends_with("</r>");
        check(worksheet_write_string(sheet_, row, column, (like_markup ? text + " " : text).c_str(), nullptr));
    }

    lxw_worksheet* sheet_;
    lxw_format* heading_;
    lxw_format* date_;
    lxw_format* datetime_;
};

}  // namespace

void write_workbook(const std::string& path, const std::vector<std::string>& headings, std::size_t rows,
                    const std::function<Value(std::size_t row, std::size_t column)>& cell) {
    if (rows >= LXW_ROW_MAX) throw WorkbookError("行数超过了工作表的上限");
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

}  // namespace stockbook
