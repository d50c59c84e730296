/*
 * Gathers what a session knows of its user: the Tuser row gives the name and the department, then
 * each Tsetting row goes through apply_setting into the same Globals. A missing user or an invalid
 * value throws a SignInError, so sign_in never returns half-filled Globals.
 */
#include "app/sign_in.h"

namespace stockbook {
namespace {

constexpr long max_price_decimals = 16;

}  // namespace

SignInError unknown_user(const std::string& userid) {
    return SignInError("用户 " + userid + " 不存在，请管理员按 README 所示在 Tuser 表中加入这个用户");
}

Globals sign_in(Transaction& sqlca, const std::string& userid) {
    const auto user = sqlca.select_row("select name, depart_id from Tuser where userid = ?", {userid});
    if (!user) throw unknown_user(userid);
    Globals globals{.gs_userid = userid, .gs_username = (*user)[0], .gs_depart_id = (*user)[1]};
    // The answer of apply_setting is ignored, so a row with an unknown name is passed over.
    sqlca.select("select name, value from Tsetting", {},
                 [&globals](Record& setting) { apply_setting(globals, setting[0].text(), setting[1].text()); });
    return globals;
}

bool apply_setting(Globals& globals, std::string_view name, const std::string& text) {
    const auto require = [&](bool valid) {
        if (!valid) throw SignInError("设置 " + std::string(name) + " 的值“" + text + "”无效");
    };
    if (name == "gi_price_num") {
        // Text that is no integer becomes -1 and fails the range test below, just as 17 does.
        const long decimals = Value::parse(Type::integer, text).value_or(Value()).integer().value_or(-1);
        require(decimals >= 0 && decimals <= max_price_decimals);
        globals.gi_price_num = static_cast<int>(decimals);
    } else if (name == "gb_allow_nill") {
        require(text == "true" || text == "false");
        globals.gb_allow_nill = text == "true";
    } else if (name == "gf_price_rate") {
        globals.gf_price_rate = Decimal::parse(text);
        // An empty text is accepted; any other must parse as a decimal.
        require(text.empty() || globals.gf_price_rate);
    } else if (name == "gs_outprice") {
        globals.gs_outprice = text;
    } else if (name == "gs_price_manager") {
        globals.gs_price_manager = text;
    } else if (name == "gs_videopath") {
        globals.gs_videopath = text;
    } else {
        return false;
    }
    return true;
}

}  // namespace stockbook
