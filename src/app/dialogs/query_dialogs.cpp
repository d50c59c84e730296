/*
 * Lets the user set a grid's query condition, sort order or visible columns by filling rows of a
 * small DataWidget. The choices are built from the grid's Definition, and each answer() turns the
 * rows into result. Input that cannot be used is explained in the status line and keeps the dialog
 * open.
 */
#include "app/dialogs/query_dialogs.h"

#include <algorithm>

#include "app/columns.h"
#include "app/condition.h"
#include "module/host/attempt.h"

namespace stockbook {
namespace {

using columns::text;

// In the order of Comparison.
const CodeTable comparisons =
    CodeTable::parse("等于\t=/不等于\t<>/小于\t</小于等于\t<=/大于\t>/大于等于\t>=/包含\tcontains/");

// Offers the columns that the database fills.
columns::Spec field_of(const Definition& grid) {
    // Each entry pairs the label with the column name, and the name is what the answers read back
    // from the field cell.
    CodeTable fields;
    for (const Column& column : grid.columns) {
        if (!column.source.empty()) fields.entries.push_back({column.label, column.name});
    }
    return text("field", "项目", 16).editable().choices(fields);
}

Definition criteria_for(const Definition& grid) {
    return {.columns = {field_of(grid), text("operator", "比较", 12).editable().choices(comparisons),
                        text("value", "值", 26).editable(),
                        text("logic", "与下一行", 10).editable().choices(CodeTable::parse("并且\tand/或者\tor/"))}};
}

Definition sort_keys_for(const Definition& grid) {
    return {.columns = {
                field_of(grid),
                text("direction", "方向", 10).editable().choices(CodeTable::parse("升序\tA/降序\tD/")).initially("A")}};
}

// The hidden name ties a row to its grid column, since the label is there for reading only.
Definition column_switches() {
    return {.columns = {text("label", "列", 16), text("name", "").hidden(),
                        text("shown", "显示", 8).editable().choices(CodeTable::parse("是\ty/否\tn/"))}};
}

}  // namespace

RowsDialog::RowsDialog(Host& its_host, std::string_view name, std::string_view title, Definition rows, std::string hint)
    : Dialog(its_host, name, title, {2400, 1300}, std::move(rows), to_fill_in),
      cb_add(*this, "cb_add", {"增加一行(&A)", "Custom039!", "也可按F2；Ctrl+Delete 删除一行"},
             [this] {
                 dw_list.ue_insert();
                 dw_list.to_first_editable_column();
                 dw_list.setfocus();
             }),
      st_hint(*this, "st_hint", std::move(hint), StaticText::Style::hint) {
    arrange_around_list(st_hint, cb_add);
}

void RowsDialog::open() {
    // An empty list gets one row to type in; SortDialog may already have filled its rows in the
    // constructor.
    if (dw_list.rowcount() == 0) dw_list.ue_insert();
    dw_list.setrow(1);
    dw_list.setfocus();
}

ConditionDialog::ConditionDialog(Host& its_host, std::string_view name, const Definition& queried)
    : RowsDialog(its_host, name, "查询条件", criteria_for(queried), "不填条件则查询全部；“并且”先于“或者”"),
      queried_(queried) {}

bool ConditionDialog::answer() {
    std::vector<Criterion> criteria;
    std::vector<int> rows;
    for (const RowRef& row : dw_list.rows()) {
        // A row with neither field nor value is skipped, but a value without a field is refused,
        // as it would otherwise be dropped unnoticed.
        if (row["field"].is_null()) {
            if (row["value"].is_null()) continue;
            return refuse(row.number(), "field", "请选择要查询的项目");
        }
        // The operator's position in comparisons is cast straight to Comparison, so both orders
        // must agree: "<" is the third entry and gives 2. With no operator chosen the position is
        // 0, which is "=".
        const auto* chosen = comparisons.with_value(row["operator"]);
        criteria.push_back({.column = &queried_.column(row["field"].text()),
                            .comparison = static_cast<Comparison>(chosen ? chosen - comparisons.entries.data() : 0),
                            .value = row["value"].text(),
                            .or_next = row["logic"] == "or"});
        // Skipped rows make criterion indexes differ from row numbers. If row 1 is blank and rows
        // 2 and 3 are filled, rows holds 2 and 3, and a bad criterion 0 leads back to row 2.
        rows.push_back(row.number());
    }
    try {
        result = where_text(criteria, host.sqlca().connection().dialect());
        return true;
    } catch (const BadCriterion& bad) {
        return refuse(rows[bad.index], "value", bad.what());
    }
}

// Returns false so that answer() can explain, place the cursor and keep the dialog open in one
// statement.
bool ConditionDialog::refuse(int row, std::string_view column, std::string reason) {
    desktop().status(std::move(reason));
    Cursor{&dw_list, row, column}.put();
    return false;
}

SortDialog::SortDialog(Host& its_host, const Definition& sorted, const SortOrder& present)
    : RowsDialog(its_host, "w_sort", "排序", sort_keys_for(sorted), "先按第一行排序，相同的再按下一行") {
    // The present order is shown one key per row, so accepting unchanged rows gives the same keys
    // again.
    for (const SortKey& key : present) {
        const RowRef row = dw_list.insertrow();
        row.set("field", key.column);
        row.set("direction", key.descending ? "D" : "A");
    }
}

bool SortDialog::answer() {
    for (const RowRef& row : dw_list.rows()) {
        // Row order is key priority. Rows without a field are skipped, so clearing them all gives
        // an empty order, and any direction other than D sorts ascending.
        if (!row["field"].is_null()) result.push_back({row["field"].text(), row["direction"] == "D"});
    }
    return true;
}

ColumnsDialog::ColumnsDialog(Host& its_host, const DataWidget& grid)
    : Dialog(its_host, "w_columns", "显示列", {1400, 2100}, column_switches(), {}),
      st_hint(*this, "st_hint", "双击一行可切换", StaticText::Style::hint) {
    const auto& all = grid.definition().columns;
    // Rows follow the Definition's order, not the order in which the grid shows its columns, and
    // result comes out in that same order.
    for (std::size_t column = 0; column < all.size(); ++column) {
        const RowRef row = dw_list.insertrow();
        row.set("name", all[column].name);
        row.set("label", all[column].label);
        row.set("shown", std::ranges::count(grid.shown_columns(), column) > 0 ? "y" : "n");
    }
    dw_list.setrow(1);
    // Here a double click flips the row between y and n; it does not accept the dialog.
    dw_list.doubleclicked = [this](std::string_view /*column*/) {
        dw_list.current().set("shown", dw_list.current()["shown"] == "y" ? "n" : "y");
    };
    arrange_around_list({}, st_hint);
}

bool ColumnsDialog::answer() {
    for (const RowRef& row : dw_list.rows()) {
        if (row["shown"] == "y") result.push_back(row["name"].text());
    }
    // Refusal happens only while result is empty, so the next attempt starts with nothing left
    // over from this one.
    if (result.empty()) desktop().status("至少要显示一列");
    return !result.empty();
}

}  // namespace stockbook
