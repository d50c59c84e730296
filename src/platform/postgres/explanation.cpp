#include "platform/postgres/explanation.h"

#include <array>
#include <utility>

namespace stockbook {
namespace {

constexpr std::string_view password_wanted =
    "服务器要求密码，请把密码写进 ~/.pgpass，每个数据库一行 host:port:database:user:password，"
    "再用 chmod 600 ~/.pgpass 让别人读不到它";

// Libpq says no more than these words when it cannot connect. They are in English until the windows set the C
// library's locale; afterwards, on a machine whose locale libpq has words for, they are passed on as they are.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> connection_failures{{
    {"timeout expired", "服务器没有应答，请检查服务器的地址是否正确、服务器是否在运行、网络能否到达它"},
    {"Connection refused", "服务器拒绝连接，请检查服务器的地址和端口是否正确、服务器是否在运行"},
}};

std::string with_words(std::string_view advice, std::string_view words) {
    return std::string(advice).append("（").append(words).append("）");
}

}  // namespace

std::string explained(const char* sqlstate, bool needs_password, std::string_view words, std::string_view role) {
    if (needs_password) return with_words(password_wanted, words);
    // Insufficient privilege: the role may not read or write a table, or create one.
    if (sqlstate && std::string_view(sqlstate) == "42501") {
        const std::string who = role.empty() ? "登录数据库的角色" : "数据库角色 " + std::string(role) + " ";
        return with_words(who + "没有这项操作的权限，请管理员按 README 所示为它授权", words);
    }
    if (!sqlstate) {
        for (const auto& [failure, advice] : connection_failures) {
            if (words.find(failure) != std::string_view::npos) return with_words(advice, words);
        }
    }
    return std::string(words);
}

}  // namespace stockbook
