/*
 * Gives the windows what they share: checks of rights and depots, numbers for documents and
 * batches, log entries, dialogs, export and report formats. A check of a right or a depot that
 * refuses tells the clerk why on the status line, so its caller needs only to stop. Numbers, log
 * entries and formats go through the one transaction passed in at construction, and an entry in
 * Toperlog must be written inside a unit of work. Windows are opened by name, and the dialogs that
 * ask for something give back an empty optional when not accepted.
 */
#include "app/app_host.h"

#include <algorithm>
#include <cassert>
#include <iostream>

#include "app/dataobjects.h"
#include "app/dialogs/print_dialogs.h"
#include "app/dialogs/query_dialogs.h"
#include "app/numbering.h"
#include "module/host/attempt.h"
#include "module/host/d_dw_report.h"
#include "module/module.h"
#include "platform/workbook.h"

namespace stockbook {
namespace {

// Pairs of label and code, with a tab between them and a slash after each pair. granted looks a
// code up here to name the right in its message: print is shown as 打印.
const CodeTable right_names = CodeTable::parse(
    "查看\tlook/打印\tprint/审核\tupdate/修改\tmodify/删除\tdelete/反审核\tred/"
    "查看进价\tvendorprice/查看售价\tcustomerprice/查看库存\tshowqty/");

// Reads the answer as soon as open returns, so it depends on open coming back only when the dialog
// is finished. The shared pointer held here keeps the dialog alive to be read, whatever the
// desktop has let go of by then.
template <class Asking, class... Arguments>
std::optional<decltype(Asking::result)> ask(Host& host, const Arguments&... arguments) {
    const auto dialog = std::make_shared<Asking>(host, arguments...);
    host.desktop().open(dialog);
    if (!dialog->accepted()) return {};
    return dialog->result;
}

}  // namespace

AppHost::AppHost(Screen& screen, Transaction& sqlca, Globals globals, Clock clock)
    : desktop_(screen, &sqlca.connection()),
      sqlca_(sqlca),
      globals_(std::move(globals)),
      clock_(std::move(clock)),
      dataobjects_(make_dataobjects(sqlca)) {}

bool AppHost::gf_check_userright(std::string_view module, std::string_view right) {
    const auto row = sqlca_.select_row("select 1 from Tright where userid = ? and module = ? and name = ?",
                                       {globals_.gs_userid, module, right});
    return granted(row.has_value(), right);
}

bool AppHost::gf_check_userspright(std::string_view right) {
    const auto row =
        sqlca_.select_row("select 1 from Tspecial_right where userid = ? and name = ?", {globals_.gs_userid, right});
    return granted(row.has_value(), right);
}

bool AppHost::granted(bool has_row, std::string_view right) {
    const auto* named = right_names.with_value(right);
    if (!has_row) desktop_.status("您没有“" + (named ? named->label : std::string(right)) + "”的权限，操作没有执行");
    return has_row;
}

// Zero means yes: a superuser flag of 1 gives 0 and all else gives 1, so the result must not be
// tested as a plain truth value.
int AppHost::gf_is_superuser() {
    return sqlca_.select_value("select superuser from Tuser where userid = ?", {globals_.gs_userid}) == 1 ? 0 : 1;
}

// True means that the depot cannot be used, either because its check_flag is y or because it has
// no row.
bool AppHost::gf_check_depot(const Value& depot_id) {
    const auto depot = look_up_code(*this, "select check_flag from Tdepot where depot_id = ?", {depot_id});
    if (depot && depot->front() != "y") return false;
    desktop_.status("仓库“" + depot_id.text() + (depot ? "”正在盘点，不能进出货" : "”不存在"));
    return true;
}

std::string AppHost::get_table_id(std::string_view prefix) {
    const auto kinds = document_kinds();
    const auto kind = std::ranges::find(kinds, prefix, &DocumentKind::prefix);
    assert(kind != kinds.end() && "a number is drawn only for the prefix of a document kind");
    // Table and column names cannot be bound as parameters, so they are joined in; they come from
    // the document kinds, not from the caller's text.
    const std::string find =
        "select 1 from " + std::string((*kind)->table) + " where " + std::string((*kind)->key) + " = ?";
    const std::string start(prefix);
    // draw_number works without the prefix, so it is put on again both for the test of a taken
    // number and for the result.
    return start + draw_number(sqlca_, "document " + start, clock_().date, [&](const std::string& number) {
               return sqlca_.select_row(find, {start + number}).has_value();
           });
}

std::string AppHost::getbatchno(const Value& product_id) {
    // Counters are locked in the order of the lines, so audits in two depots could each wait for the other.
    if (sqlca_.in_unit_of_work()) sqlca_.take_turn();
    // Both the counter and the test for a taken number are per product, so two products may have
    // the same batch number.
    return draw_number(sqlca_, "batch " + product_id.text(), clock_().date, [&](const std::string& number) {
        return sqlca_
            .select_row("select 1 from Tbatch_stock where product_id = ? and batchno = ?", {product_id, number})
            .has_value();
    });
}

// No number is refused here, so uniqueness rests on the depot's counter alone.
std::string AppHost::getcheckserial(const Value& depot_id) {
    return draw_number(sqlca_, "stock-take " + depot_id.text(), clock_().date,
                       [](const std::string&) { return false; });
}

void AppHost::gf_write_operlog(std::string_view module, std::string_view action, const Value& key, const Value& amt,
                               std::string_view remark) {
    assert(sqlca_.in_unit_of_work() && "a log entry is written inside the unit of work that it records");
    sqlca_.execute(
        "insert into Toperlog (userid, module, action, ref_id, amt, remark, logdate) values (?, ?, ?, ?, ?, ?, ?)",
        {globals_.gs_userid, module, action, key, amt, remark, clock_()});
}

// An error that the database cannot take goes to standard error.
void AppHost::gf_write_sqlerrlog(const DatabaseError& error) {
    try {
        // The clerk has waited for that database once already.
        if (!dynamic_cast<const DatabaseUnavailable*>(&error)) {
            sqlca_.execute("insert into Tsqlerrlog (userid, message, logdate) values (?, ?, ?)",
                           {globals_.gs_userid, error.what(), clock_()});
            return;
        }
    } catch (const DatabaseError& second) {
        std::cerr << "stockbook: " << second.what() << '\n';
    }
    std::cerr << "stockbook: " << error.what() << '\n';
}

void AppHost::gf_getdistinct(DataWidget& source, DataWidget& target, std::string_view key) {
    const std::size_t column = source.definition().column_index(key);
    const auto key_of = [&](int row) -> const Value& { return source.cell(row, column); };
    // However the source is sorted, documents are paged by number. The rows where another key begins are found in one
    // reading, each key held against the one before; a list sorted by them, as it comes, gives them in order without
    // holding its keys a second time meanwhile.
    std::vector<int> firsts;
    // Stays true while each new key is greater than the one before. A A B C C gives rows 1, 3 and
    // 4, which can be copied as they come; B A A B gives 1, 2 and 4 and is not sorted, so B would
    // appear twice without the sort and unique below.
    bool sorted = true;
    for (int row = 1; row <= source.rowcount(); ++row) {
        if (row > 1) {
            const std::weak_ordering order = key_of(row) <=> key_of(row - 1);
            if (order == 0) continue;
            sorted = sorted && order > 0;
        }
        firsts.push_back(row);
    }
    target.reset();
    const std::size_t target_column = target.column_number(key);
    const auto add = [&](Value value) { target.set(target.insertrow().number(), target_column, std::move(value)); };
    if (sorted) {
        target.reserve(static_cast<int>(firsts.size()));
        for (const int row : firsts) add(key_of(row));
    } else {
        Record keys;
        keys.reserve(firsts.size());
        for (const int row : firsts) keys.push_back(key_of(row));
        std::ranges::sort(keys);
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        target.reserve(static_cast<int>(keys.size()));
        for (Value& value : keys) add(std::move(value));
    }
    // Puts the target on the key of the source's current row, which is there to be found since
    // every key was added. With no current row, nothing is selected here.
    if (source.getrow() > 0) target.setrow(target.find({{key, source.current()[key]}}));
}

void AppHost::open(std::string_view window, st_parms parms) {
    // A window already open is only brought forward, and the parms passed this time are not used.
    if (Window* present = desktop_.find(window)) return desktop_.bring_to_top(*present);
    std::shared_ptr<Window> made = make_module_window(*this, window, parms);
    if (!made) made = make_dialog(*this, window, parms);
    if (!made) throw std::invalid_argument("cannot open a window named " + std::string(window));
    desktop_.open(made);
}

std::vector<Menu> AppHost::m_showhelp(Window& window) {
    const auto about = [this] {
        desktop_.notice("Stockbook " STOCKBOOK_VERSION "\n入库、出库、调拨和盘点单据", "关于 Stockbook");
    };
    // The menu's actions hold the window by reference and this host by pointer, so they must not
    // be called after either is gone.
    return {{"窗口(&W)", {{"关闭(&C)", [&window] { window.close(); }}}}, {"帮助(&H)", {{"关于(&A)", about}}}};
}

std::optional<std::string> AppHost::input_condition(std::string_view window, const DataWidget& dw) {
    return ask<ConditionDialog>(*this, window, dw.definition());
}

std::optional<SortOrder> AppHost::input_sort(const DataWidget& dw, const SortOrder& present) {
    return ask<SortDialog>(*this, dw.definition(), present);
}

std::optional<std::vector<std::string>> AppHost::input_columns(const DataWidget& dw) {
    return ask<ColumnsDialog>(*this, dw);
}

void AppHost::save_as(const DataWidget& dw) {
    const auto path = desktop_.choose_file({.title = "导出",
                                            .filter = "excel文件(*.xlsx),*.xlsx",
                                            .save_as = std::string(dw.window().look().title) + ".xlsx"});
    if (!path) return;

    const auto& columns = dw.definition().columns;
    const auto& shown = dw.shown_columns();
    std::vector<std::string> headings;
    headings.reserve(shown.size());
    for (const std::size_t column : shown) headings.push_back(columns[column].label);
    // The row comes in counted from 0 while the widget counts from 1, and place is a position
    // among the shown columns, not a column number: row 0, place 2 reads get(1, shown[2]).
    const auto cell = [&](std::size_t row, std::size_t place) {
        const Column& column = columns[shown[place]];
        const Value value = dw.get(static_cast<int>(row) + 1, shown[place]);
        return column.codes ? column.edit_text(value) : value;
    };
    try {
        write_workbook(*path, headings, static_cast<std::size_t>(dw.rowcount()), cell);
        desktop_.status_done("已导出到 " + *path);
    } catch (const WorkbookError& error) {
        desktop_.status(error.what());
        desktop_.notice("导出失败！");
    }
}

void AppHost::open_print_prompt(d_dw_report& report) {
    desktop_.open(std::make_shared<PrintDialog>(*this, "w_print_prompt", report.definition(), report.pages()));
}

Value AppHost::report_format(std::string_view report) {
    return sqlca_.select_value("select syntax from Treport_format where report = ?", {report});
}

// The format is keyed by the report's name alone, not by user, so saving it replaces the one that
// everybody gets.
void AppHost::save_report_format(std::string_view report, const Value& syntax) {
    sqlca_.execute(
        "insert into Treport_format (report, syntax) values (?, ?) "
        "on conflict (report) do update set syntax = excluded.syntax",
        {report, syntax});
}

}  // namespace stockbook
