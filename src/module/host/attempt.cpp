#include "module/host/attempt.h"

namespace stockbook {
namespace {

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
    try {
        action(step);
        return true;
    } catch (const Refusal& refusal) {
        report(host, refusal);
        return false;
    } catch (const StepFailure& failure) {
        report(host, failure);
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

std::optional<Record> look_up(Host& host, std::string_view sql, Arguments arguments) {
    std::optional<Record> found;
    if (!reading(host, [&] { found = host.sqlca().select_row(sql, arguments); })) return {};
    return found;
}

Value default_depot(Host& host) {
    const auto user = look_up(host, "select depot_id from Tuser where userid = ?", {host.globals().gs_userid});
    return user ? user->front() : "";
}

}  // namespace stockbook
