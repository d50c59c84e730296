/*
 * Runs a report's select under a given condition and shows the rows in a print format that the
 * user can change. The format starts from the definition and gives way to one that the host has
 * saved. of_addcondition has to supply the condition before retrieve runs. Changes to the sort
 * order or the columns go into format_ and then through lay_out, which brings the rows and an open
 * preview into line; they stay in this object until of_savereport hands them to the host.
 */
#include "module/host/d_dw_report.h"

namespace stockbook {

d_dw_report::d_dw_report(Window& window, Host& host, std::string_view name, std::string_view dataobject)
    : d_dw_ancestor(window, host, name, dataobject, {.ib_haveserialno = false, .readonly = true}),
      is_orgsql(definition().select_text()),
      format_(ReportFormat::parse(definition().syntax, definition())) {
    // format_ already holds the default here and is assigned only after a successful parse, so an
    // unreadable saved format costs a status message and not the window.
    try {
        const Value saved = host.report_format(definition().name);
        if (!saved.is_null()) format_ = ReportFormat::parse(saved.text(), definition());
    } catch (const std::runtime_error& error) {
        host.desktop().status(std::string("无法读取保存的报表格式，已使用默认格式：") + error.what());
    }
    of_getcolumnlist();
}

void d_dw_report::create(std::string_view syntax) {
    format_ = ReportFormat::parse(syntax, definition());
    ib_usable = true;
    set_preview(false);
    subtotals.clear();
    reset();
}

void d_dw_report::set_compute_group(std::string_view expression) {
    format_.compute_group = ReportFormat::Label::parse(expression, definition());
}

std::string d_dw_report::of_input_condition(std::string_view window) const {
    const auto condition = host().input_condition(window, *this);
    if (!condition) return "";
    return condition->empty() ? " " : *condition;
}

void d_dw_report::retrieve() {
    if (!ib_usable) return host().desktop().status("报表定义有误，请重新选择分组");
    // The rows have to be loaded before lay_out, because the page head takes its values from row
    // 1.
    retrieve_by([this] { load_from(is_orgsql + " where " + where_ + " order by " + definition().order_by); });
    lay_out();
}

void d_dw_report::of_sort() {
    const auto order = host().input_sort(*this, format_.sort);
    if (!order) return;
    format_.sort = *order;
    lay_out();
}

void d_dw_report::of_colset() {
    const auto columns = host().input_columns(*this);
    if (!columns) return;
    format_.columns = *columns;
    lay_out();
}

void d_dw_report::of_savereport() {
    host().save_report_format(definition().name, syntax());
    host().desktop().status_done("报表的打印格式已保存");
}

void d_dw_report::of_restore_report() {
    // Saves NULL, so the next report_format call finds no format of the user's own and the default
    // stands.
    host().save_report_format(definition().name, {});
    format_ = ReportFormat::parse(definition().syntax, definition());
    lay_out();
    host().desktop().status_done("已恢复默认的报表打印格式");
}

void d_dw_report::of_set_headwidth() {
    Printout pages = printout(format_.title);
    for (const std::string& name : format_.head) {
        const Column& column = definition().column(name);
        // A head field shows the first row's value for the whole report, and stays blank when
        // there are no rows.
        pages.fields.push_back({column.label, rowcount() > 0 ? column.display_text(get(1, name)) : ""});
    }
    pages.fields.push_back({"打印时间", host().gd_get_today().text()});
    pages_ = std::make_shared<const Printout>(std::move(pages));
}

void d_dw_report::lay_out() {
    format_.apply_to(*this);
    // preview still points to the earlier Printout after a change. While one is shown, new pages
    // are built first and set_preview then switches to them; without a preview that work is
    // skipped.
    if (!preview) return;
    of_set_headwidth();
    set_preview(true);
}

}  // namespace stockbook
