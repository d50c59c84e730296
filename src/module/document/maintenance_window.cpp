#include "module/document/maintenance_window.h"

#include <cassert>

namespace stockbook {

MaintenanceWindow::MaintenanceWindow(Host& its_host, const DocumentKind& its_kind, const st_parms& parms)
    : DocumentWindow(its_host, its_kind, its_kind.maintenance, "dw_product", modify_save), dw_list(parms.dw) {
    assert(dw_list && "a maintenance window is opened on the list that it shows the documents of");
    Layout reversing;
    if (kind.reversible) {
        cb_delete.emplace(*this, "cb_delete", ButtonLook{"删除(&D)", "Custom080!", values.tooltips.cb_delete},
                          [this] { delete_document(); });
        cb_red.emplace(*this, "cb_red", ButtonLook{"反审核(&R)", "Custom043!", values.tooltips.cb_red},
                       [this] { cancel_audit(); });
        reversing = Row{*cb_delete, *cb_red};
    }
    arrange(Stack{
        Row{cb_pre, cb_next, reversing, cb_print, stretch, htb_1},
        dw_master,
        grow(dw_product),
        Row{cb_product, stretch, cb_check, cb_save, cb_exit},
    });
}

void MaintenanceWindow::open() {
    if (dw_list->getrow() < 1) return;
    // First, so that lines which are being left cannot write their total into the next header.
    dw_master.setfocus();
    show_page();
    of_update_rule();
}

void MaintenanceWindow::reopen(const st_parms& parms) {
    desktop().bring_to_top(*this);
    if (!leave_focus() || !closequery()) return;
    dw_list = parms.dw;
    open();
}

void MaintenanceWindow::show_page() {
    show(dw_list->getrow() > 0 ? dw_list->current()[kind.key] : Value());
}

void MaintenanceWindow::show(const Value& number) {
    dw_master.retrieve({number});
    retrieve_lines();
}

void MaintenanceWindow::cancel_audit() {
    constexpr DocumentAction cancelling{
        .right = "red", .logged_as = "取消审核", .success = "取消审核成功！", .failure = "取消审核失败！"};

    // The lines that the window shows afterwards are the stored ones, read again under the lock unless the header or
    // the database shows them to be those on screen.
    perform(cancelling, [&](Step& step) {
        if (document->names_locked_depot()) throw Refusal();
        if (document->header()["stat_flag"] != "1") throw Refusal("只有已审核的单据才能取消审核！");
        confirm_and_revert("取消审核？");

        const std::vector<StockStep> reversal = document->reversal();
        step = reversal.front().step;
        UnitOfWork work(host.sqlca());
        lock_and_load_lines();
        run_steps(reversal, step);

        step = {cancelling.failure};
        document->header().set("stat_flag", "0");
        try {
            dw_master.update(work);
            commit(work);
        } catch (...) {
            dw_master.revert_all();
            throw;
        }
    });
}

void MaintenanceWindow::delete_document() {
    constexpr DocumentAction deleting{.right = "delete", .logged_as = "删除"};
    constexpr Step deleting_lines{"删除失败！"};

    const Value number = document->has_header() ? document->number() : Value();
    bool header_may_be_stale = false;
    const Outcome outcome = perform(deleting, [&](Step& step) {
        if (document->names_locked_depot()) throw Refusal();
        const Value status = document->header()["stat_flag"];
        if (status == "2" || status == "3") throw Refusal("红冲的单据不能删除！");
        confirm_and_revert("删除当前单据？");

        const std::vector<StockStep> reversal = status == "1" ? document->reversal() : std::vector<StockStep>();
        step = reversal.empty() ? deleting_lines : reversal.front().step;
        UnitOfWork work(host.sqlca());
        lock_and_load_lines();
        run_steps(reversal, step);

        step = deleting_lines;
        dw_product.erase(work);
        step = {deleting.failure};
        header_may_be_stale = true;
        dw_master.erase(work);
        header_may_be_stale = false;
        commit(work);
    });
    if (header_may_be_stale) reload_document();
    if (outcome != Outcome::done) return;

    if (const int page = dw_list->find({{kind.key, number}})) dw_list->deleterow(page);
    show_page();
    of_update_rule();
}

// Stock is reversed as it was posted, so by the stored document and never by edits on screen.
void MaintenanceWindow::confirm_and_revert(std::string question) {
    if (!desktop().confirm(std::move(question))) throw Refusal();
    dw_master.revert_all();
    dw_product.revert_all();
}

void MaintenanceWindow::lock_and_load_lines() {
    document->lock_depots();
    // A save takes the header and then the lines. A deletion writes them the other way round, and could deadlock.
    // Where the database reverses the posting over the stored lines itself, the lines on screen are stored as they
    // stand while the header is: every save changes it along with them, and the window reads them after it.
    const bool posts_stored = host.sqlca().connection().dialect().posts_in_database && !lines_missing() &&
                              document->header()["stat_flag"] == "1";
    if (posts_stored && document->lock_header_as_read()) return;
    dw_master.lock_row(dw_master.getrow());
    if (lines_unchanged_since_read()) return;
    dw_product.load({document->number()});
    lines_read();
}

}  // namespace stockbook
