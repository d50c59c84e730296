/*
 * Reads the command line, checks that the database and the user will do, and runs the main window
 * until it closes. The start is gone through twice: ask_the_database tries it on a connection that
 * it closes again, and only when a screen is open does run() open the database to work in and sign
 * in anew. Refusals travel as exceptions to main, which prints them to stderr and sets the exit
 * status: 2 for a UsageError, 1 for the others.
 */
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/app_host.h"
#include "app/database.h"
#include "app/main_window.h"
#include "app/sign_in.h"
#include "platform/graphical_screen.h"

namespace stockbook {
namespace {

constexpr std::string_view usage = R"(用法：stockbook [--database 文件或URL] [--user 用户]

  --database  SQLite 文件的路径，或 postgresql:// 地址，或 libpq 的 key=value 写法，
              如 'host=localhost dbname=stockbook user=boss'
              默认为 ~/.local/share/stockbook/stockbook.db，首次启动时自动建立
  --user      使用 SQLite 时登录的用户，默认为 admin；使用 PostgreSQL 时，用户就是登录的角色
  --help      显示本说明
  --version   显示版本
)";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::optional<std::string> database;
    std::optional<std::string> user;
    bool help = false;
    bool version = false;
};

Options parse_options(const std::vector<std::string>& words) {
    Options options;
    for (auto word = words.begin(); word != words.end(); ++word) {
        const std::string name = word->substr(0, word->find('='));
        // Takes what follows the first '=', or else moves on to the next word: --user=boss and
        // --user boss both give boss. Later '=' signs stay in the text, so a key=value address
        // remains whole. An option with nothing after it gets an empty text and is refused.
        const auto value = [&] {
            const bool attached = name != *word;
            std::string text = attached ? word->substr(name.size() + 1) : word + 1 == words.end() ? "" : *++word;
            if (text.empty()) throw UsageError("选项 " + name + " 缺少参数");
            return text;
        };
        if (name == "--database") {
            options.database = value();
        } else if (name == "--user") {
            options.user = value();
        } else if (*word == "--help") {
            // The flags are compared as whole words, so --help=x ends as an unknown option.
            options.help = true;
        } else if (*word == "--version") {
            options.version = true;
        } else {
            // A stray word may be a URL with its password, so only an option is repeated.
            throw UsageError(name.starts_with('-') ? "未知的选项 " + name : "多余的参数");
        }
    }
    return options;
}

std::string default_database() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty XDG_DATA_HOME is ignored, and HOME takes its place.
    const bool has_data_home = data_home && *data_home == '/';
    if (!has_data_home && !home) throw UsageError("找不到用户的数据目录，请用 --database 指定数据库");
    const auto folder = (has_data_home ? data_home : std::filesystem::path(home) / ".local/share") / "stockbook";
    return folder / "stockbook.db";
}

struct Users {
    std::string first;
    std::string signing_in;
};

// Asks all that could refuse the start before an empty database gets its first start, so that a refused start changes
// no file. Writes nothing, and closes the database again: without a display the program ends at once.
Users ask_the_database(const Options& options, const std::string& address) {
    FoundDatabase found = find_database(address, !options.database);
    const auto role = found.sqlca ? found.sqlca->connection().login() : std::nullopt;
    // --user may repeat the role's own name; only a different one is refused.
    if (role && options.user && *options.user != *role) {
        throw UsageError("使用 PostgreSQL 时，用户就是登录的角色，不能用 --user 更改");
    }
    // On SQLite the first user is always admin; on PostgreSQL it is the role.
    Users users{.first = role.value_or("admin"), .signing_in = role.value_or(options.user.value_or("admin"))};
    if (!found.is_empty) {
        // The Globals are dropped here. What counts is that an unknown user or an invalid setting
        // throws now.
        sign_in(*found.sqlca, users.signing_in);
    } else if (users.signing_in != users.first) {
        // An empty database has no users to ask for, so only the first user passes: --user boss on
        // a new SQLite file is refused.
        throw unknown_user(users.signing_in);
    }
    return users;
}

void run(const Options& options) {
    const std::string address = options.database ? *options.database : default_database();
    const Users users = ask_the_database(options, address);
    const auto screen = open_graphical_screen();
    Transaction sqlca = open_database(address, users.first);
    Globals globals = sign_in(sqlca, users.signing_in);
    AppHost host(*screen, sqlca, std::move(globals));
    const auto main_window = std::make_shared<MainWindow>(host);
    host.desktop().open(main_window);
    // Blocks until the main window closes. The locals then go in reverse order, the host before
    // the database and the screen that it was given.
    screen->wait_for(*main_window);
}

}  // namespace
}  // namespace stockbook

int main(int argc, char** argv) {
    using namespace stockbook;
    try {
        const Options options = parse_options({argv + 1, argv + argc});
        if (options.help) {
            std::cout << usage;
        } else if (options.version) {
            std::cout << "stockbook " STOCKBOOK_VERSION "\n";
        } else {
            run(options);
        }
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "stockbook: " << error.what() << "（用法见 --help）\n";
        return 2;
    } catch (const DatabaseError& error) {
        std::cerr << "stockbook: 无法使用数据库：" << error.what() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "stockbook: " << error.what() << '\n';
    }
    return 1;
}
