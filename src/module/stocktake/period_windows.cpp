/*
 * Switches a depot's stock-take on and off. A click on the button runs through the shared base
 * window: it reads the depot from the form, settles an earlier change whose COMMIT went
 * unanswered, and then hands over to the subclass's change_period(). Both subclasses check first
 * and ask the clerk, and only then open a unit of work, lock the depot and check again before they
 * write. The form's flag and the success notice follow only when attempt() reports that all of
 * this went through.
 */
#include "module/stocktake/period_windows.h"

#include "platform/text.h"

namespace stockbook {

// Values holds string views and values_ copies only those, so the texts passed in must outlive the
// window. Both subclasses pass literals.
PeriodWindow::PeriodWindow(Host& its_host, const Values& values)
    : HostedWindow(its_host, values.name, {values.title, values.title, 1723}),
      values_(values),
      cb_exit(*this, "cb_exit", exit_button, [this] { close(); }),
      cb_change(*this, values.button, {values.title, "", values.tooltip}, [this] { clicked(); }),
      dw_1(*this, host, "dw_1") {
    arrange(Stack{
        dw_1,
        stretch,
        Row{stretch, cb_change, stretch, cb_exit, stretch},
    });
}

void PeriodWindow::open() {
    dw_1.show_flag_of(dw_1.insertrow()["depot_id"]);
    dw_1.setfocus();
}

void PeriodWindow::clicked() {
    // A depot code of blanks only becomes empty here and is refused below like a missing one.
    const std::string depot_id = trimmed(dw_1.current()["depot_id"].text());
    const bool done = attempt(host, {values_.failure}, [&](Step& /*step*/) {
        if (depot_id.empty()) throw Refusal(std::string(values_.no_depot_notice), {&dw_1, 1, "depot_id"});
        // If the change in doubt took effect for this very depot, the click is already done and
        // ends as a success. If it was for another depot, say A01 while the form now shows B02,
        // A01 is reported in the status line and B02 is then changed as usual.
        if (settle_doubt() == depot_id) return;
        try {
            change_period(depot_id);
        } catch (const CommitInDoubt& commit) {
            // Kept with its depot, so that the next click or the closing of the window can ask how
            // the COMMIT ended. Rethrown so that attempt() still treats this click as failed.
            doubt_.emplace(commit, depot_id);
            throw;
        }
    });
    if (!done) return;
    dw_1.current().set("check_flag", values_.check_flag);
    desktop().notice(values_.success);
}

// A change that was committed after all is not made again: it would draw a second serial for the stock-take.
std::optional<std::string> PeriodWindow::settle_doubt() {
    if (!doubt_) return {};
    // Asked before doubt_ is cleared: if the server cannot answer, the exception leaves doubt_ in
    // place and the next try asks again.
    const bool took_effect = host.sqlca().connection().took_effect(doubt_->first);
    const std::string depot_id = std::exchange(doubt_, std::nullopt)->second;
    if (!took_effect) return {};
    desktop().status("仓库 " + depot_id + " 的" + std::string(values_.title) + "已经生效");
    return depot_id;
}

// Nothing on screen is lost by closing, but the clerk learns how the change ended.
bool PeriodWindow::closequery() {
    if (!doubt_) return true;
    // While the question cannot be answered, attempt() yields false and the window stays open. A
    // change that did not take effect lets it close without a notice.
    return attempt(host, {values_.failure}, [this](Step& /*step*/) {
        if (const auto depot_id = settle_doubt())
            desktop().notice("仓库 " + *depot_id + " 的" + std::string(values_.success));
    });
}

void PeriodWindow::commit(UnitOfWork& work, const std::string& depot_id) {
    commit_logged(host, work, {.module = "check", .action = values_.title, .key = depot_id});
}

Period PeriodWindow::lock(const std::string& depot_id) {
    const auto period = lock_period(host, depot_id);
    if (!period) {
        desktop().status("仓库 " + depot_id + " 不存在");
        throw StepFailure();
    }
    // Set before the caller checks the period, so a refusal that follows leaves the form showing
    // the flag that caused it.
    dw_1.current().set("check_flag", period->check_flag);
    return *period;
}

PeriodStartWindow::PeriodStartWindow(Host& its_host)
    : PeriodWindow(its_host, {
                                 .name = "w_check_start",
                                 .title = "盘点开始",
                                 .button = "cb_start",
                                 .tooltip = "需设定盘点开始后才能进行盘点，且仓库不能进行进出仓操作",
                                 .no_depot_notice = "请先选择仓库！",
                                 .success = "盘点开始成功！",
                                 .failure = "盘点开始失败！",
                                 .check_flag = "y",
                             }) {}

void PeriodStartWindow::change_period(const std::string& depot_id) {
    const auto require_not_running = [&depot_id](const Period& period) {
        if (period.running()) throw Refusal(depot_id + " 仓库已经开始盘点！");
    };
    // This check spares the clerk a pointless question. It is repeated under the lock because
    // somebody else may start the stock-take while the question is open.
    require_not_running(shown());
    if (!desktop().confirm("开始盘点 " + depot_id + "仓库？")) throw Refusal();

    // Opened only after the answer, so that no lock is held while the clerk thinks.
    UnitOfWork work(host.sqlca());
    require_not_running(lock(depot_id));
    // The serial is drawn as the arguments are built, after the second check, so a refused start
    // uses up none.
    host.sqlca().execute("update Tdepot set check_flag = 'y', check_serial = ?, start_date = ? where depot_id = ?",
                         {host.getcheckserial(depot_id), host.gd_get_today(), depot_id});
    commit(work, depot_id);
}

PeriodEndWindow::PeriodEndWindow(Host& its_host)
    : PeriodWindow(its_host, {
                                 .name = "w_check_end",
                                 .title = "盘点结束",
                                 .button = "cb_end",
                                 .tooltip = "所有盘点单必须审核后才能做盘点结束",
                                 .no_depot_notice = "请选择要结束的仓库！",
                                 .success = "盘点结束成功！",
                                 .failure = "盘点结束失败！",
                                 .check_flag = "n",
                             }) {}

void PeriodEndWindow::change_period(const std::string& depot_id) {
    // The form carries only the flag, so the serial is read separately. A depot that is not found
    // gives an empty Period here and is refused later by lock().
    require_finished(depot_id, {shown().check_flag, read_period(host, depot_id).value_or(Period{}).check_serial});
    if (!desktop().confirm("结束 " + depot_id + "仓库盘点？")) throw Refusal();

    UnitOfWork work(host.sqlca());
    // The serial read under the lock is the one that counts: both the second check and the update
    // of the sheets use it, not the one read before the question.
    const Period period = lock(depot_id);
    require_finished(depot_id, period);
    host.sqlca().execute("update Tdepot set check_flag = 'n' where depot_id = ?", {depot_id});
    // Each depot counts its own serials, so another may have the same one.
    host.sqlca().execute("update Tcheck set end_date = ? where depot_id = ? and check_serial = ?",
                         {host.gd_get_today(), depot_id, period.check_serial});
    commit(work, depot_id);
}

void PeriodEndWindow::require_finished(const std::string& depot_id, const Period& period) {
    if (period.ended()) throw Refusal(depot_id + " 仓库盘点已经结束！");
    // One unaudited sheet of this period is enough to refuse. Sheets are saved under the depot's
    // lock too, so in the second call none can be added between this look and the COMMIT.
    if (host.sqlca().select_row("select 1 from Tcheck where depot_id = ? and check_serial = ? and stat_flag = '0'",
                                {depot_id, period.check_serial})) {
        throw Refusal(depot_id + " 仓库还有盘点单未审核！");
    }
}

}  // namespace stockbook
