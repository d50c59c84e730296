/*
 * Makes one line of advice out of what is known of a failed connection or statement, and puts the
 * server's or the library's own words behind it in full-width brackets. `explained` tries the
 * cases from the most telling to the least: a missing password, a code in the table, then what the
 * state of the connection alone can say. Lines are kept with marks in them and pass through
 * `filled_in` before anyone sees them. `code_of_connection_failure` works at the other end: it
 * takes the code out of libpq's message, so that `explained` can be given the two apart.
 */
#include "platform/postgres/explanation.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/connection.h"

namespace stockbook {
namespace {

// Where a line names the role, "$role" stands for it, and "$pooler" for the settings of a pooler that keeps a
// workstation waiting for a server connection, or refuses it.
constexpr std::string_view role_mark = "$role";
constexpr std::string_view pooler_mark = "$pooler";
constexpr std::string_view pooler_settings = "max_client_conn、default_pool_size 和 max_db_connections";
// Holds a mark, so whatever it is appended to must still go through `filled_in`, else the reader
// sees "$pooler" itself.
constexpr std::string_view through_a_pooler = "；经过连接池时，也请管理员按 README 检查连接池的 $pooler";

// libpq compares the host of a line in ~/.pgpass as text, without looking it up. This follows both
// password cases, the password that is missing and the one that is refused.
constexpr std::string_view pgpass_host =
    "；其中 host 要与 --database 的地址写得一样：localhost 与 127.0.0.1 是不同的两行";

constexpr std::string_view shared_session =
    "连接池在语句之间把这个会话交给了别的连接，本程序需要独用一个会话：请管理员把连接池设为 pool_mode = session"
    "（见 README）";
constexpr std::string_view read_only =
    "$role的会话是只读的，本程序不能在其中保存：请管理员取消这个角色或数据库的 default_transaction_read_only 设置"
    "（如 alter role 角色 reset default_transaction_read_only）";

// What each of the server's codes means to a clerk, and what to do about it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> by_code{{
    {"42501", "$role没有这项操作的权限，请管理员按 README 所示为它授权"},
    {"28P01", "$role的密码不对：请改正 ~/.pgpass 中这个数据库那一行的密码"},
    {"55P03", "另一个工作站正在使用这个仓库或这些数据，请稍后再按一次"},
    {"57014",
     "语句超过了$role的时间限制（statement_timeout），或被管理员取消：请管理员检查这个角色的时间限制，再按一次"},
    {"53100", "数据库服务器的磁盘已满：请管理员腾出服务器的磁盘空间，再按一次"},
    {"53300",
     "$role或数据库服务器的连接数已达上限：请管理员提高这个角色的 connection limit 或服务器的 max_connections，"
     "或关闭不用的连接"},
    {"57P01", "数据库服务器的管理员结束了本工作站的连接，或服务器正在关闭：请再按一次，若仍不行，请联系管理员"},
    {"57P02", "数据库服务器出了故障，正在重新启动：请稍后再按一次"},
    {"57P03", "数据库服务器正在启动或关闭，暂时不能连接：请稍后再试"},
    // A pooler tells its own refusals with this code: the server itself uses it only for a broken protocol.
    {"08P01",
     "连接池拒绝了连接：每个工作站要占用连接池的一个客户端连接和一个服务器连接，请管理员按 README 提高连接池的 "
     "$pooler"},
    // A prepared statement that another client's has replaced or taken away.
    {"26000", shared_session},
    {"42P05", shared_session},
    {"25006", read_only},
}};

constexpr std::string_view password_wanted =
    "服务器要求密码，请把密码写进 ~/.pgpass，每个数据库一行 host:port:database:user:password，"
    "再用 chmod 600 ~/.pgpass 让别人读不到它";

// With the role "clerk", "$role的密码不对" becomes "数据库角色 clerk 的密码不对"; with no role known, general
// words take the mark's place.
std::string filled_in(std::string_view line, std::string_view role) {
    std::string text(line);
    const std::string who = role.empty() ? "登录数据库的角色" : "数据库角色 " + std::string(role) + " ";
    for (const auto& [mark, meant] :
         {std::pair{role_mark, std::string_view(who)}, std::pair{pooler_mark, pooler_settings}}) {
        // Only the first of each mark is replaced, so a line may hold each mark once. A line
        // without marks comes back as it was.
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), meant);
    }
    return text;
}

std::string with_words(std::string_view advice, std::string_view words) {
    return std::string(advice).append("（").append(words).append("）");
}

}  // namespace

std::string explained(const Failure& failure) {
    // This binds the fields by position: a field added to `Failure`, or moved in it, must be added
    // or moved here too.
    const auto& [sqlstate, had_connected, lost, needs_password, timed_out, words, role] = failure;
    // Comes before the table, so that a password that libpq never had leads to advice to write the
    // line, not to correct it.
    if (needs_password) return with_words(std::string(password_wanted).append(pgpass_host), words);
    if (const auto known = std::ranges::find(by_code, sqlstate, &std::pair<std::string_view, std::string_view>::first);
        known != by_code.end()) {
        // A known code wins over the state of the connection: 57P01 on a lost connection tells of
        // the administrator, not of the network.
        std::string advice = filled_in(known->second, role);
        if (sqlstate == "28P01") advice.append(pgpass_host);
        return with_words(advice, words);
    }
    if (!had_connected && sqlstate.empty() && timed_out) {
        return with_words(filled_in(std::string("无法连接数据库服务器：服务器没有应答，请检查服务器的地址是否正确、"
                                                "服务器是否在运行、网络能否到达它")
                                        .append(through_a_pooler),
                                    role),
                          words);
    }
    if (!had_connected && sqlstate.empty()) {
        return with_words(
            "无法连接数据库服务器：服务器拒绝连接，或找不到它：请检查服务器的地址和端口是否正确、服务器是否"
            "在运行",
            words);
    }
    // Here the server did send a code, but one that the table lacks, since both cases without a
    // code have returned above.
    if (!had_connected) return "无法连接数据库服务器：" + std::string(words);
    if (lost) return with_words("与数据库服务器的连接断开了：请检查网络，再按一次", words);
    // The connection still stands and the code is not in the table, as with 23505 for a duplicate
    // key: the words go out alone.
    return std::string(words);
}

std::string silence_explained() {
    // No role is passed because the text has no mark for one; the call is there for the pooler's
    // settings.
    return filled_in("数据库服务器 " + std::to_string(reply_patience.count()) +
                         " 秒没有响应，已断开连接：请检查网络和服务器是否在运行，再按一次" +
                         std::string(through_a_pooler),
                     "");
}

std::string shared_session_explained() {
    return std::string(shared_session);
}

std::string standby_explained() {
    return "数据库服务器是只读的备用服务器（hot standby），本程序不能在其中保存：请用 --database 指定主服务器的地址";
}

std::string read_only_explained(std::string_view role) {
    return filled_in(read_only, role);
}

std::string open_schema_explained(std::string_view schema) {
    return "除了表的主人，别的角色也能在模式 " + std::string(schema) +
           " 中建立对象，可以把自己的函数冒充为内置的函数：请管理员按 README 所示执行 revoke create on schema " +
           std::string(schema) + " from public";
}

std::string others_functions_explained(std::string_view schema) {
    return "模式 " + std::string(schema) +
           " 中有表的主人以外的角色建立的函数或运算符，它们可能冒充内置的函数：请管理员用 psql 的 \\df " +
           std::string(schema) + ".* 与 \\do " + std::string(schema) + ".* 找出并删除它们";
}

std::pair<std::string, std::string> code_of_connection_failure(std::string_view message) {
    // The form is "SEVERITY:  CODE: words", whatever the language of the severity.
    for (auto at = message.find(":  "); at != std::string_view::npos; at = message.find(":  ", at + 1)) {
        // In "FATAL:  28P01: no entry" the mark is found at 5, the code lies at 8 to 12, its colon
        // at 13, and the words begin at 15; the result is "28P01" and "FATAL:  no entry".
        const std::string_view code = message.substr(at + 3, 5);
        // The size is tested first: a full five characters prove that `at + 8` is within the
        // message, where `substr` would otherwise throw. The lambda takes an unsigned char because
        // the character tests are undefined for negative values, which bytes of translated words
        // can be.
        const bool is_code =
            code.size() == 5 && message.substr(at + 8, 2) == ": " &&
            std::ranges::all_of(code, [](unsigned char c) { return std::isdigit(c) || std::isupper(c); });
        if (is_code) {
            std::string words(message.substr(0, at + 3));
            return {std::string(code), words.append(message.substr(at + 10))};
        }
    }
    // The empty code sends `explained` on to the cases for a server that could not be reached.
    return {"", std::string(message)};
}

}  // namespace stockbook
