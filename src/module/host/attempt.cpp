#include "module/host/attempt.h"

namespace stockbook {
namespace {

// How many actions are under way, one inside another where a dialog's answer acts.
int actions_under_way = 0;

void report(Host& host, const Objection& objection) {
    if (!objection.notice.empty()) host.desktop().notice(objection.notice);
    objection.cursor.put();
}

}  // namespace

void Cursor::put() const {
    if (!dw) return;
    dw->setrow(row);
    dw->setcolumn(column);
    dw->setfocus();
}

bool attempt(Host& host, Step first, const std::function<void(Step& step)>& action) {
    Step step = first;
    struct UnderWay {
        UnderWay() { ++actions_under_way; }
        UnderWay(const UnderWay&) = delete;
        UnderWay& operator=(const UnderWay&) = delete;
        ~UnderWay() { --actions_under_way; }
    };
    try {
        const UnderWay under_way;
        action(step);
        return true;
    } catch (const Refusal& refusal) {
        report(host, refusal);
        return false;
    } catch (const StepFailure& failure) {
        report(host, failure);
    } catch (const CommitInDoubt& doubt) {
        // The work may well be stored: a clerk told that it failed would enter it again.
        host.gf_write_sqlerrlog(doubt);
        host.desktop().status(doubt.what());
        host.desktop().notice(std::string(outcome_unknown));
        return false;
    } catch (const DatabaseError& error) {
        host.gf_write_sqlerrlog(error);
        host.desktop().status(error.what());
    }
    host.desktop().notice(step.failure);
    return false;
}

void commit_logged(Host& host, UnitOfWork& work, const LogEntry& entry) {
    host.gf_write_operlog(entry.module, entry.action, entry.key, entry.amt, "");
    work.commit();
}

bool reading(Host& host, const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const DatabaseError& error) {
        host.desktop().status(std::string("数据库错误：") + error.what());
        return false;
    }
}

// What cannot be found for want of the database is not told as missing, and the clerk's typing stays, to be tried
// again.
std::optional<Record> look_up_code(Host& host, std::string_view sql, Arguments arguments) {
    try {
        return host.sqlca().select_row(sql, arguments);
    } catch (const DatabaseUnavailable& error) {
        // An action fails with its step's notice, and no box may show under a lock: the action says why once its
        // work has been rolled back.
        if (actions_under_way > 0 || host.sqlca().in_unit_of_work()) throw;
        host.desktop().status(error.what());
        host.desktop().notice("无法连接数据库，请检查数据库连接后再试一次！");
        throw Interrupted();
    }
}

std::optional<Record> look_up(Host& host, std::string_view sql, Arguments arguments) {
    std::optional<Record> found;
    if (!reading(host, [&] { found = look_up_code(host, sql, arguments); })) return {};
    return found;
}

Value default_depot(Host& host) {
    const auto user = look_up(host, "select depot_id from Tuser where userid = ?", {host.globals().gs_userid});
    return user ? user->front() : "";
}

}  // namespace stockbook
