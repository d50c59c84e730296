/*
 * Lists a depot's stock for printing, filtered and grouped as the clerk chooses. query() turns the
 * depot and the entered condition into is_where, and run_last_query() applies that text to the
 * report and retrieves it. regroup() rebuilds the report from the definition saved in is_syntax,
 * with another column to group and sort by, and then repeats the last query. open() has to fill
 * is_syntax before a grouping can be picked.
 */
#include "module/stocktake/report_window.h"

#include "module/host/attempt.h"

namespace stockbook {
namespace {

// Replaces the text in double quotes that follows the first `marker`.
void replace_quoted(std::string& syntax, std::string_view marker, const std::string& text) {
    // The marker must occur in the text with the opening quote right behind it, which the + 1
    // steps over. With marker by=( and text lname, by=("sname") becomes by=("lname"); the quotes
    // themselves stay.
    const std::size_t start = syntax.find(marker) + marker.size() + 1;
    syntax.replace(start, syntax.find('"', start) - start, text);
}

}  // namespace

ReportWindow::ReportWindow(Host& its_host)
    : HostedWindow(its_host, "w_check_print",
                   {.title = "盘点准备单打印", .width = 4302, .height = 2700, .title_bar = TitleBar::all_boxes}),
      cb_query(*this, "cb_query", {"查询(&Q)", "", "打印报表"}, [this] { query(); }),
      cb_9(*this, "cb_9", {"打印(&P)", "", "打印报表"}, [this] { print(); }),
      cb_8(*this, "cb_8", {"预览(&V)", "", "打印预览"}, [this] { toggle_preview(); }),
      cb_7(*this, "cb_7", {"打印机(&U)", "", "打印机及纸张设置"}, [this] { desktop().screen().printer_setup(); }),
      cb_6(*this, "cb_6", {"排序(&T)", "", "设定排列顺序"}, [this] { dw_1.of_sort(); }),
      cb_5(*this, "cb_5", {"显示列(&L)", "", "报表显示列设置"}, [this] { dw_1.of_colset(); }),
      cb_4(*this, "cb_4", {"保存(&S)", "", "保存报表格式"},
           [this] {
               if (may_change_format("保存报表的打印格式？")) dw_1.of_savereport();
           }),
      cb_3(*this, "cb_3", {"恢复(&R)", "", "恢复报表默认格式"},
           [this] {
               if (may_change_format("恢复默认的报表打印格式？")) dw_1.of_restore_report();
           }),
      cb_2(*this, "cb_2", {"导出(&O)", "", "将数据导出到EXCEL文件"}, [this] { dw_1.of_saveas(); }),
      cb_1(*this, "cb_1", {.text = "退出(&X)", .cancel = true}, [this] { close(); }),
      dw_3(*this, host, "dw_3", "d_report_group"),
      st_2(*this, "st_2", "分组："),
      dw_2(*this, host, "dw_2"),
      dw_1(*this, host, "dw_1", "d_check_print") {
    menus.clear();
    dw_3.itemchanged = [this](const RowRef& /*row*/, std::string_view /*column*/, const Value& data) {
        // A cleared choice is rejected, since regroup() needs a column name to write into the
        // definition.
        if (data.is_null()) return Verdict::reject;
        regroup(data.text());
        return Verdict::accept;
    };
    arrange(Stack{
        Row{dw_2, st_2, dw_3, cb_query, stretch, cb_9, cb_8, cb_7, cb_6, cb_5, cb_4, cb_3, cb_2, cb_1},
        grow(dw_1),
    });
}

void ReportWindow::open() {
    // Each entry pairs the text shown with a column name, so what the handler of dw_3 passes to
    // regroup() is a name such as sname.
    dw_3.set_values("name", CodeTable::parse("小类\tsname/大类\tlname/产品代码\tproduct_id/型号\tmodel/规格\tspecs/"));
    dw_3.ue_insert();
    // Starts the list on the grouping that the report already has, without regrouping it.
    dw_3.current().set("name", dw_1.grouped_by());
    is_syntax = dw_1.syntax();
    dw_2.ue_insert();
    if (const Value depot_id = default_depot(host); !depot_id.is_null()) {
        dw_2.current().set("depot_id", depot_id);
        dw_2.show_flag_of(depot_id);
    }
    dw_2.setfocus();
}

void ReportWindow::query() {
    const std::string depot_id = dw_2.current()["depot_id"].text();
    // The flag n is what ending a stock-take writes, so the sheet can be listed only once the
    // depot's count has been started.
    if (depot_id.empty() || dw_2.current()["check_flag"] == "n") {
        desktop().notice(depot_id.empty() ? "请先选择仓库！" : "请将 " + depot_id + "仓库设为盘点开始！");
        return dw_2.setfocus();
    }
    const std::string condition = dw_1.of_input_condition("w_condition2");
    // An empty result leaves is_where and the listed rows as they were. A single space is
    // different: it runs the query with the depot as the only filter.
    if (condition.empty()) return;

    is_where = " Tbatch_stock.depot_id=" + sql_literal(depot_id);
    // Without the brackets, an OR would list other depots.
    if (condition != " ") is_where += " AND (" + condition + ")";
    run_last_query();
}

void ReportWindow::run_last_query() {
    dw_1.of_addcondition(is_where);
    dw_1.retrieve();
}

void ReportWindow::regroup(const std::string& column) {
    // Works on a copy, so replacements never pile up. Picking lname writes "lname" as the group
    // and "lname A product_id A" as the sort order, which keeps products in order within each
    // group.
    std::string syntax = is_syntax;
    replace_quoted(syntax, "by=(", column);
    replace_quoted(syntax, "sort=", column + " A product_id A");
    try {
        dw_1.create(syntax);
        dw_1.set_compute_group("string(" + column + ")+' 小计'");
    } catch (const SyntaxError& error) {
        desktop().notice(error.what(), "信息提示");
        dw_1.ib_usable = false;
    }
    // The column list and the SELECT text belong to the definition, so both are taken again after
    // create() and before the query is repeated.
    dw_1.of_getcolumnlist();
    dw_1.is_orgsql = dw_1.definition().select_text();
    // Before the first query is_where is empty, and regrouping then changes only the layout and
    // fetches nothing.
    if (!is_where.empty()) run_last_query();
}

void ReportWindow::print() {
    dw_1.of_set_headwidth();
    host.open_print_prompt(dw_1);
}

void ReportWindow::toggle_preview() {
    const bool switch_on = cb_8.look.text == "预览";
    if (switch_on) dw_1.of_set_headwidth();
    dw_1.set_preview(switch_on);
    dw_1.preview_rulers = true;
    cb_8.look.text = switch_on ? "取消" : "预览";
}

bool ReportWindow::may_change_format(std::string question) {
    if (host.gf_is_superuser() != 1) return desktop().confirm(std::move(question));
    desktop().notice("只有超级用户才能修改报表的打印格式！");
    return false;
}

}  // namespace stockbook
