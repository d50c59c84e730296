// The controls of the frame, and paging, closing and printing.

#include "module/document/document_window.h"

namespace stockbook {

DocumentWindow::DocumentWindow(Host& its_host, const DocumentKind& its_kind, const DocumentWindowValues& its_values,
                               std::string_view lines_name, const DocumentAction& save_action)
    : HostedWindow(its_host, its_values.name, {its_values.title, its_values.tag, 4201, 2600}),
      kind(its_kind),
      values(its_values),
      cb_product(*this, "cb_product", {"产品资料", "", values.tooltips.cb_product},
                 [this] {
                     if (host.gf_check_userright("product", "look")) host.open("w_basew_product");
                 }),
      cb_exit(*this, "cb_exit", exit_button, [this] { close(); }),
      cb_save(*this, "cb_save", {"保存(&S)", "Save!", values.tooltips.cb_save}, [this] { save(); }),
      cb_check(*this, "cb_check", {"审核(&G)", "Custom038!", values.tooltips.cb_check}, [this] { audit(); }),
      cb_print(*this, "cb_print", {"打印(&P)", values.print_picture, values.tooltips.cb_print}, [this] { print(); }),
      cb_next(*this, "cb_next",
              {.text = "下一单", .picture = "VCRnext!", .tooltip = values.tooltips.cb_next, .key = "Ctrl+PgDown"},
              [this] { next(); }),
      cb_pre(*this, "cb_pre",
             {.text = "上一单", .picture = "VCRprior!", .tooltip = values.tooltips.cb_pre, .key = "Ctrl+PgUp"},
             [this] { previous(); }),
      htb_1(*this, "htb_1", [this](int scrollpos) { go_to(scrollpos + 1); }),
      dw_product(*this, host, lines_name, kind.line_object, {.ib_allowrightclick = true, .ib_mutiselected = false}),
      dw_master(*this, host, "dw_master", values.header_object, {.ib_haveserialno = false}),
      document(kind.make_rules({host, kind, values, dw_master, dw_product})),
      save_action_(save_action) {}

void DocumentWindow::retrieve_lines() {
    dw_product.reset();
    lines_missing_ =
        document->has_header() && !dw_product.retrieve({document->number()}) && !dw_master.is_new(dw_master.getrow());
    lines_read();
}

void DocumentWindow::reload_document() {
    dw_master.reselect_row(dw_master.getrow());
    if (!document->has_header()) return dw_product.reset();
    dw_product.load({document->number()});
    lines_missing_ = false;
    lines_read();
}

// Taken after the statement, the mark is that of the content that it read.
void DocumentWindow::lines_read() {
    lines_mark_ = host.sqlca().connection().content_mark();
}

// An equal mark shows that nothing has changed in the database since then; the lines are counted under the lock as
// well, so that a failure to read them fails here as a reading of them would.
bool DocumentWindow::lines_unchanged_since_read() {
    if (lines_missing_ || !lines_mark_ || host.sqlca().connection().content_mark() != lines_mark_) return false;
    const Value stored = host.sqlca().select_value(
        "select count(*) from " + dw_product.definition().table + " where " + std::string(kind.key) + " = ?",
        {document->number()});
    return stored.integer() == dw_product.rowcount();
}

void DocumentWindow::of_update_rule() {
    htb_1.maxposition = pages().rowcount() - 1;
    htb_1.position = pages().getrow() - 1;
}

void DocumentWindow::next() {
    if (pages().getrow() == pages().rowcount()) return desktop().notice("当前已是最后一单！");
    step_to(pages().getrow() + 1);
}

void DocumentWindow::previous() {
    if (pages().getrow() <= 1) return desktop().notice("当前已是第一单！");
    step_to(pages().getrow() - 1);
}

void DocumentWindow::step_to(int page) {
    if (document->has_header() && go_to(page)) of_update_rule();
}

bool DocumentWindow::go_to(int page) {
    const int headers = dw_master.rowcount();
    if (!leave_document()) return false;
    // Lines must never stay under a header that is not theirs, even when the page asked for is the one dropped.
    const bool dropped = dw_master.rowcount() < headers;
    if (!pages().has_row(page) && !dropped) return false;
    pages().setrow(page);
    show_page();
    if (dropped) of_update_rule();
    return true;
}

// Edits that are not stored must not stay behind in the header: the next document's audit would store them.
bool DocumentWindow::leave_document() {
    if (!doubt_settled()) return false;
    const int row = dw_master.getrow();
    if (!dw_master.is_modified(row)) return true;
    if (desktop().confirm(std::string(kind.save_question))) {
        const Outcome outcome = save();
        if (outcome != Outcome::denied) return outcome == Outcome::done;
    }
    if (dw_master.is_new(row)) {
        dw_master.deleterow(row);
    } else {
        dw_master.revert_row(row);
    }
    return true;
}

// Unlike paging, closing goes on only once the edits are stored: a save denied for want of a right would otherwise
// take them with the window.
bool DocumentWindow::closequery() {
    if (!doubt_settled()) return false;
    if (!dw_master.is_modified(dw_master.getrow())) return true;
    const Answer answer = desktop().ask_or_cancel(std::string(kind.save_question));
    return answer == Answer::no || (answer == Answer::yes && save() == Outcome::done);
}

void DocumentWindow::print() {
    if (!host.gf_check_userright(kind.module, "print")) return;
    const bool changed = dw_master.has_changes() || dw_product.has_changes();
    if (changed && desktop().confirm("数据已改变，保存否？") && save() == Outcome::stopped) return;
    if (has_document()) host.open("w_print", {.stringarr = {{1, kind.module}, {2, document->number()}}});
}

// A maintenance window whose last document has been deleted shows none.
bool DocumentWindow::has_document() {
    if (document->has_header()) return true;
    desktop().status("当前没有单据，操作没有执行");
    return false;
}

}  // namespace stockbook
