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
        // First, since a press that failed before it would be taken for the failure of the work in doubt.
        if (document->has_header() && went_through_before(action)) return;
        denied = !action.right.empty() && !host.gf_check_userright(kind.module, action.right);
        if (denied || !has_document()) throw Refusal();
        // The action may be a block's local, gone once it is over.
        struct Performing {
            const DocumentAction*& action;
            ~Performing() { action = nullptr; }
        } const performing{performing_ = &action};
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
    assert(performing_ && "work is committed only within the action that `perform` runs");
    commit_logged(host, work,
                  {.module = kind.module,
                   .action = performing_->logged_as,
                   .key = document->number(),
                   .amt = document->header()["amt"]});
}

// Repeating work that has in fact been committed would store a new document twice, under a second number. Its entry
// in the operation log went with it.
bool DocumentWindow::went_through_before(const DocumentAction& action) {
    const auto settled = settle_doubt();
    if (!settled || !settled->took_effect) return false;
    if (!settled->edited_since && settled->action == action.logged_as) return true;
    if (!settled->edited_since && document->has_header()) return false;
    desktop().status(took_effect_notice(*settled));
    throw StepFailure();
}

std::optional<DocumentWindow::Settled> DocumentWindow::settle_doubt() {
    if (!doubt_ || doubt_->number != document->number()) return {};
    const bool took_effect = host.sqlca().connection().took_effect(doubt_->commit);
    const bool edited_since = writes() != doubt_->writes;
    if (took_effect) reload_document();
    return Settled{took_effect, edited_since, std::exchange(doubt_, std::nullopt)->action};
}

// Edits that are let go, by closing or paging, must not be those of a document that was stored after all: the clerk
// would enter it again. So its fate is found out first; while the server stays away nothing is let go.
bool DocumentWindow::doubt_settled() {
    if (!doubt_) return true;
    bool stays = false;
    const bool settled = attempt(host, {"无法查明上一次的操作是否已经生效！"}, [&](Step& /*step*/) {
        const auto fate = settle_doubt();
        if (!fate || !fate->took_effect) return;
        stays = fate->edited_since;
        desktop().notice(took_effect_notice(*fate));
    });
    return settled && !stays;
}

std::string DocumentWindow::took_effect_notice(const Settled& settled) {
    const std::string done = "上一次的" + std::string(settled.action) + "已经生效";
    return settled.edited_since ? done + "，其后的改动没有保存；现在显示的是库中的单据" : done;
}

}  // namespace stockbook
