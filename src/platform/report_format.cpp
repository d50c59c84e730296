/*
 * Turns the text form of a report layout into a ReportFormat and back, and applies such a format
 * to a DataWidget. Parsing finds each attribute by its marker rather than its position and checks
 * every column name against the definition, so that a wrong name in the text throws before a row
 * is touched. Applying sorts first and then walks the rows once, which works only because the sort
 * puts rows of one group next to each other.
 */
#include "platform/report_format.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/text.h"

namespace stockbook {
namespace {

// The text in double quotes that follows `marker`.
std::string_view attribute(std::string_view syntax, const std::string& marker) {
    const auto found = syntax.find(marker + '"');
    const auto start = found + marker.size() + 1;
    // Without the marker, `start` has wrapped round and must not be used; `end` is then npos too,
    // so one check covers a missing marker and a missing closing quote.
    const auto end = found == std::string_view::npos ? found : syntax.find('"', start);
    if (end == std::string_view::npos) throw SyntaxError("报表定义中缺少 " + marker);
    return syntax.substr(start, end - start);
}

std::vector<std::string> words(std::string_view text) {
    std::istringstream stream{std::string(text)};
    return {std::istream_iterator<std::string>(stream), {}};
}

std::string known_column(std::string_view name, const Definition& definition) {
    if (!definition.find_column(name)) throw SyntaxError("报表中没有这一列：" + std::string(name));
    return std::string(name);
}

std::vector<std::string> known_columns(std::string_view names, const Definition& definition) {
    std::vector<std::string> columns = words(names);
    // Called for its check alone; the copy that it returns is dropped.
    for (const std::string& name : columns) known_column(name, definition);
    return columns;
}

SortOrder sort_order(std::string_view text, const Definition& definition) {
    SortOrder order;
    std::istringstream stream{std::string(text)};
    // Reads pairs, so "sname A qty D" gives sname ascending, then qty descending. A last column
    // without a direction throws, and an empty text gives an empty order.
    for (std::string column, direction; stream >> column;) {
        if (!(stream >> direction) || (direction != "A" && direction != "D")) {
            throw SyntaxError("排序方向应为 A 或 D：" + std::string(text));
        }
        order.push_back({known_column(column, definition), direction == "D"});
    }
    return order;
}

// The group's column comes first, in the direction that the order gives it, or the groups would fall apart.
SortOrder within_groups(SortOrder order, const std::string& group) {
    const auto own = std::ranges::find(order, group, &SortKey::column);
    if (own == order.end()) {
        order.insert(order.begin(), {group});
    } else {
        // Moves the group's key to the front and keeps the others in their order: qty, sname, code
        // becomes sname, qty, code.
        std::rotate(order.begin(), own, own + 1);
    }
    return order;
}

}  // namespace

ReportFormat::Label ReportFormat::Label::parse(std::string_view expression, const Definition& definition) {
    constexpr std::string_view opening = "string(";
    constexpr std::string_view middle = ")+'";
    const auto split = expression.find(middle);
    // The closing quote is looked for after `middle`, so that the opening quote cannot pass for
    // it: "string(sname)+'" is refused.
    if (!expression.starts_with(opening) || split == std::string_view::npos ||
        !expression.substr(split + middle.size()).ends_with('\'')) {
        throw SyntaxError("无法计算的表达式：" + std::string(expression));
    }
    expression.remove_suffix(1);
    return {known_column(expression.substr(opening.size(), split - opening.size()), definition),
            std::string(expression.substr(split + middle.size()))};
}

ReportFormat ReportFormat::parse(std::string_view syntax, const Definition& definition) {
    // A marker must run right up to the quote, hence the bracket in "by=(".
    ReportFormat format{
        .title = std::string(attribute(syntax, "title=")),
        .head = known_columns(attribute(syntax, "head="), definition),
        .columns = known_columns(attribute(syntax, "columns="), definition),
        .sums = known_columns(attribute(syntax, "sums="), definition),
        .sort = sort_order(attribute(syntax, "sort="), definition),
        .group = known_column(attribute(syntax, "by=("), definition),
        .compute_group = Label::parse(attribute(syntax, "compute_group="), definition),
    };
    if (format.columns.empty()) throw SyntaxError("报表至少要显示一列");
    return format;
}

std::string ReportFormat::syntax() const {
    // Ascending is written out as well, since `sort_order` demands a letter after each column.
    const auto key_text = [](const SortKey& key) { return key.column + (key.descending ? " D" : " A"); };
    std::ostringstream text;
    text << "report(title=\"" << title << "\" head=\"" << joined(head, " ") << "\")\n"
         << "table(columns=\"" << joined(columns, " ") << "\" sums=\"" << joined(sums, " ") << "\" sort=\""
         << joined(sort, " ", key_text) << "\")\n"
         << "group(by=(\"" << group << "\") compute_group=\"string(" << compute_group.column << ")+'"
         << compute_group.suffix << "'\")\n";
    return text.str();
}

void ReportFormat::apply_to(DataWidget& report) const {
    report.show_columns(columns);
    report.sort(within_groups(sort, group));
    // Applying a format again replaces the earlier subtotals instead of adding to them.
    report.subtotals.clear();

    const std::size_t by = report.definition().column_index(group);
    Subtotal subtotal;
    Subtotal total{.after_row = report.rowcount(), .label = "合计"};
    for (int row = 1; row <= report.rowcount(); ++row) {
        for (const std::string& name : sums) {
            const std::size_t column = report.definition().column_index(name);
            // A cell without a figure counts as 0.
            const Decimal figure = report.get(row, column).decimal().value_or(0);
            subtotal.sums[column] = subtotal.sums[column] + figure;
            total.sums[column] = total.sums[column] + figure;
        }
        // A group ends at the last row or where the next row's text differs; the row count is
        // tested first, so no row past the end is read. With groups A, A, B, subtotals follow rows
        // 2 and 3.
        if (row < report.rowcount() && report.get(row, by).text() == report.get(row + 1, by).text()) continue;
        subtotal.after_row = row;
        subtotal.label = report.get(row, compute_group.column).text() + compute_group.suffix;
        // Leaves an empty subtotal behind, so that the next group starts from nothing.
        report.subtotals.push_back(std::exchange(subtotal, {}));
    }
    // Added last, as it shares its `after_row` with the last group's subtotal; a report without
    // rows gets neither.
    if (report.rowcount() > 0) report.subtotals.push_back(total);
}

}  // namespace stockbook
