// How the frame writes a document.

#include <cassert>
#include <utility>

#include "module/document/document_window.h"

namespace stockbook {

DocumentWindow::Outcome DocumentWindow::save() {
    return perform(save_action_, [this](Step& /*step*/) {
        validate("单据已审核，不能再做修改！");
        document->forget_line_writes();
        UnitOfWork work(host.sqlca());
        if (document->saves_under_lock()) document->lock_depots();
        document->of_get_tableid();
        document->of_update_batchno();
        stamp_and_commit(work);
    });
}

void DocumentWindow::audit() {
    perform({.right = "update", .logged_as = "审核"}, [this](Step& step) {
        validate("单据已审核！");
        const Step storing = step;
        const std::vector<StockStep> posting = document->posting();

        step = posting.front().step;
        document->confirm_posting();
        UnitOfWork work(host.sqlca());
        document->lock_depots();
        step = storing;
        document->of_get_tableid();
        document->forget_line_writes();
        run_steps(posting, step);

        step = storing;
        document->header().set("stat_flag", "1");
        try {
            stamp_and_commit(work);
        } catch (...) {
            document->header().set("stat_flag", "0");
            throw;
        }
    });
}

void DocumentWindow::validate(std::string_view audited_notice) {
    const Value status = document->header()["stat_flag"];
    if (!status.is_null() && status != "0") throw Refusal(std::string(audited_notice));
    document->checkmaster();
    document->checkdetail();
    // The stored lines would count as audited without having been posted.
    if (lines_missing_) {
        desktop().status("未能读取本单的产品明细，请重新打开本单");
        throw StepFailure();
    }
}

void DocumentWindow::run_steps(const std::vector<StockStep>& steps, Step& step) {
    for (const StockStep& each : steps) {
        step = each.step;
        each.run();
    }
}

// The stamp changes the header, so its guarded statement always runs.
void DocumentWindow::stamp_and_commit(UnitOfWork& work) {
    document->header().set("oper_person", host.globals().gs_username);
    document->header().set("createdate", host.gd_get_today());
    dw_master.update(work);
    document->write_stored_lines();
    dw_product.update(work);
    commit(work);
}

DocumentWindow::Outcome DocumentWindow::perform(const DocumentAction& action,
                                                const std::function<void(Step& step)>& work) {
    bool denied = false;
    const bool done = attempt(host, {action.failure}, [&](Step& step) {
        denied = !action.right.empty() && !host.gf_check_userright(kind.module, action.right);
        if (denied || !has_document()) throw Refusal();
        if (went_through_before(action)) return;
        performing_ = &action;
        try {
            work(step);
        } catch (const CommitInDoubt& commit) {
            doubt_ = Doubt{commit, action.logged_as, document->number(), writes()};
            throw;
        }
    });
    if (!done) return denied ? Outcome::denied : Outcome::stopped;

    desktop().notice(action.success);
    return Outcome::done;
}

void DocumentWindow::commit(UnitOfWork& work) {
    assert(performing_);
    commit_logged(host, work,
                  {.module = kind.module,
                   .action = performing_->logged_as,
                   .key = document->number(),
                   .amt = document->header()["amt"]});
}

// Repeating work that has in fact been committed would store a new document twice, under a second number. Its entry
// in the operation log went with it.
bool DocumentWindow::went_through_before(const DocumentAction& action) {
    if (!doubt_ || doubt_->number != document->number()) return false;
    const bool took_effect = host.sqlca().connection().took_effect(doubt_->commit);
    const bool edited_since = writes() != doubt_->writes;
    if (took_effect) reload_document();
    const std::string_view earlier = std::exchange(doubt_, std::nullopt)->action;
    if (!took_effect) return false;
    if (!edited_since && earlier == action.logged_as) return true;
    if (!edited_since && document->has_header()) return false;
    desktop().status("上一次的" + std::string(earlier) + "已经生效，其后的改动没有保存；现在显示的是库中的单据");
    throw StepFailure();
}

}  // namespace stockbook
